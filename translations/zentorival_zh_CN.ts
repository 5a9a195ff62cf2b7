<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="it">
<context>
    <name>Cliente</name>
    <message>
        <source>Digitare Nome Utente e Password o inserire la Smart Card</source>
        <translation>请输入用户名和密码，或插入智能卡</translation>
    </message>
    <message>
        <source>POSTAZIONE FUORI SERVIZIO</source>
        <translation>本机暂停服务</translation>
    </message>
    <message>
        <source>Nome Utente</source>
        <translation>用户名</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>密码</translation>
    </message>
    <message>
        <source>Accedi</source>
        <translation>登录</translation>
    </message>
    <message>
        <source>Uscita</source>
        <translation>退出</translation>
    </message>
    <message>
        <source>Programmi</source>
        <translation>程序</translation>
    </message>
    <message>
        <source>Autenticazione</source>
        <translation>登录</translation>
    </message>
    <message>
        <source>Lingua</source>
        <translation>语言</translation>
    </message>
    <message>
        <source>Il biglietto è scaduto.</source>
        <translation>票券已过期。</translation>
    </message>
    <message>
        <source>Il biglietto è stato annullato.</source>
        <translation>票券已作废。</translation>
    </message>
    <message>
        <source>L&apos;accesso alla pagina &quot;%1&quot; è stato negato a causa delle restrizioni impostate sull&apos;account.</source>
        <translation>由于账户设置的限制，已拒绝访问页面“%1”。</translation>
    </message>
    <message>
        <source>Impossibile aprire la pagina.</source>
        <translation>无法打开该页面。</translation>
    </message>
    <message>
        <source>%1 non è installato su questo computer.</source>
        <translation>此计算机上未安装 %1。</translation>
    </message>
    <message>
        <source>Errore durante l&apos;avvio di Internet Explorer.</source>
        <translation>启动浏览器时出错。</translation>
    </message>
    <message>
        <source>Credito in esaurimento</source>
        <translation>余额即将用完</translation>
    </message>
    <message>
        <source>Restano circa %1 minuti di connessione.</source>
        <translation>剩余连接时间约 %1 分钟。</translation>
    </message>
    <message>
        <source> Tempo : </source>
        <translation> 时间：</translation>
    </message>
    <message>
        <source>Errore durante la connessione agli archivi. Controllare lo stato della rete locale.</source>
        <translation>连接档案时出错。请检查本地网络状态。</translation>
    </message>
    <message>
        <source>Impossibile accedere, Nome Utente o Password non validi !</source>
        <translation>无法登录：用户名或密码无效！</translation>
    </message>
    <message>
        <source>La Smart Card non è stata riconosciuta !</source>
        <translation>无法识别智能卡！</translation>
    </message>
    <message>
        <source>Questo utente risulta già connesso. Contattare l&apos;amministratore per chiudere eventuali sessioni rimaste attive.</source>
        <translation>该用户已登录。请联系管理员关闭仍在进行的会话。</translation>
    </message>
    <message>
        <source>Impossibile accedere, il credito prepagato è insufficiente.</source>
        <translation>无法登录：预付余额不足。</translation>
    </message>
    <message>
        <source>Credito esaurito, la sessione è stata disconnessa.</source>
        <translation>余额已用完，会话已断开。</translation>
    </message>
    <message>
        <source>La sessione corrente è stata terminata manualmente dall&apos;amministratore.</source>
        <translation>当前会话已被管理员手动结束。</translation>
    </message>
    <message>
        <source>L&apos;utente della sessione non è più presente negli archivi. La sessione è stata chiusa.</source>
        <translation>该会话的用户已不在档案中。会话已关闭。</translation>
    </message>
    <message>
        <source>Il biglietto è scaduto, la sessione è stata disconnessa.</source>
        <translation>票券已过期，会话已断开。</translation>
    </message>
    <message>
        <source>Archivi non raggiungibili: la chiusura della sessione sarà registrata appena possibile.</source>
        <translation>无法访问档案：会话结束将尽快记录。</translation>
    </message>
    <message>
        <source>Postazione fuori servizio: gli accessi sono sospesi. Rivolgersi al banco.</source>
        <translation>本机暂停服务：登录已暂停。请到服务台咨询。</translation>
    </message>
    <message>
        <source>Attenzione</source>
        <translation>注意</translation>
    </message>
    <message>
        <source>Errore</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>Informazione</source>
        <translation>信息</translation>
    </message>
    <message>
        <source>Conferma</source>
        <translation>确认</translation>
    </message>
    <message>
        <source>Stampa di %1 pagine: € %2. Confermare?</source>
        <translation>打印 %1 页：€ %2。确认吗？</translation>
    </message>
    <message>
        <source>Stampa annullata: non è stato addebitato nulla.</source>
        <translation>打印已取消：未扣除任何费用。</translation>
    </message>
    <message>
        <source>Il credito prepagato è insufficiente per questa stampa: la stampa è stata annullata e non è stato addebitato nulla.</source>
        <translation>预付余额不足以支付此次打印：打印已取消，未扣除任何费用。</translation>
    </message>
    <message>
        <source>Impossibile contare le pagine del documento: la stampa è stata annullata e non è stato addebitato nulla.</source>
        <translation>无法统计文档的页数：打印已取消，未扣除任何费用。</translation>
    </message>
    <message>
        <source>La stampa non è disponibile su questa postazione: la stampa è stata annullata e non è stato addebitato nulla.</source>
        <translation>此工作站无法打印：打印已取消，未扣除任何费用。</translation>
    </message>
    <message>
        <source>Archivi non raggiungibili: la stampa è stata annullata e non è stato addebitato nulla.</source>
        <translation>无法访问档案：打印已取消，未扣除任何费用。</translation>
    </message>
    <message>
        <source>La stampa è stata pagata e sarà inviata alla stampante appena possibile.</source>
        <translation>打印已付费，将尽快发送到打印机。</translation>
    </message>
</context>
</TS>
