<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ar" sourcelanguage="it">
<context>
    <name>Cliente</name>
    <message>
        <source>Digitare Nome Utente e Password o inserire la Smart Card</source>
        <translation>اكتب اسم المستخدم وكلمة المرور أو أدخل البطاقة الذكية</translation>
    </message>
    <message>
        <source>POSTAZIONE FUORI SERVIZIO</source>
        <translation>الجهاز خارج الخدمة</translation>
    </message>
    <message>
        <source>Nome Utente</source>
        <translation>اسم المستخدم</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>كلمة المرور</translation>
    </message>
    <message>
        <source>Accedi</source>
        <translation>دخول</translation>
    </message>
    <message>
        <source>Uscita</source>
        <translation>خروج</translation>
    </message>
    <message>
        <source>Programmi</source>
        <translation>البرامج</translation>
    </message>
    <message>
        <source>Autenticazione</source>
        <translation>تسجيل الدخول</translation>
    </message>
    <message>
        <source>Lingua</source>
        <translation>اللغة</translation>
    </message>
    <message>
        <source>Il biglietto è scaduto.</source>
        <translation>انتهت صلاحية التذكرة.</translation>
    </message>
    <message>
        <source>Il biglietto è stato annullato.</source>
        <translation>تم إلغاء التذكرة.</translation>
    </message>
    <message>
        <source>L&apos;accesso alla pagina &quot;%1&quot; è stato negato a causa delle restrizioni impostate sull&apos;account.</source>
        <translation>تم رفض الوصول إلى الصفحة &quot;%1&quot; بسبب القيود المفروضة على الحساب.</translation>
    </message>
    <message>
        <source>Impossibile aprire la pagina.</source>
        <translation>تعذّر فتح الصفحة.</translation>
    </message>
    <message>
        <source>%1 non è installato su questo computer.</source>
        <translation>البرنامج %1 غير مثبّت على هذا الحاسوب.</translation>
    </message>
    <message>
        <source>Errore durante l&apos;avvio di Internet Explorer.</source>
        <translation>حدث خطأ أثناء تشغيل المتصفح.</translation>
    </message>
    <message>
        <source>Credito in esaurimento</source>
        <translation>الرصيد على وشك النفاد</translation>
    </message>
    <message>
        <source>Restano circa %1 minuti di connessione.</source>
        <translation>تبقّى نحو %1 دقيقة من الاتصال.</translation>
    </message>
    <message>
        <source> Tempo : </source>
        <translation> الوقت: </translation>
    </message>
    <message>
        <source>Errore durante la connessione agli archivi. Controllare lo stato della rete locale.</source>
        <translation>حدث خطأ أثناء الاتصال بالأرشيف. تحقق من حالة الشبكة المحلية.</translation>
    </message>
    <message>
        <source>Impossibile accedere, Nome Utente o Password non validi !</source>
        <translation>تعذّر تسجيل الدخول: اسم المستخدم أو كلمة المرور غير صالحة!</translation>
    </message>
    <message>
        <source>La Smart Card non è stata riconosciuta !</source>
        <translation>لم يتم التعرّف على البطاقة الذكية!</translation>
    </message>
    <message>
        <source>Questo utente risulta già connesso. Contattare l&apos;amministratore per chiudere eventuali sessioni rimaste attive.</source>
        <translation>هذا المستخدم متصل بالفعل. اتصل بالمسؤول لإغلاق أي جلسات بقيت مفتوحة.</translation>
    </message>
    <message>
        <source>Impossibile accedere, il credito prepagato è insufficiente.</source>
        <translation>تعذّر تسجيل الدخول: الرصيد المدفوع مسبقًا غير كافٍ.</translation>
    </message>
    <message>
        <source>Credito esaurito, la sessione è stata disconnessa.</source>
        <translation>نفد الرصيد، وتم قطع الجلسة.</translation>
    </message>
    <message>
        <source>La sessione corrente è stata terminata manualmente dall&apos;amministratore.</source>
        <translation>أنهى المسؤول الجلسة الحالية يدويًا.</translation>
    </message>
    <message>
        <source>L&apos;utente della sessione non è più presente negli archivi. La sessione è stata chiusa.</source>
        <translation>مستخدم الجلسة لم يعد موجودًا في الأرشيف. تم إغلاق الجلسة.</translation>
    </message>
    <message>
        <source>Il biglietto è scaduto, la sessione è stata disconnessa.</source>
        <translation>انتهت صلاحية التذكرة، وتم قطع الجلسة.</translation>
    </message>
    <message>
        <source>Archivi non raggiungibili: la chiusura della sessione sarà registrata appena possibile.</source>
        <translation>تعذّر الوصول إلى الأرشيف: سيتم تسجيل إغلاق الجلسة في أقرب وقت ممكن.</translation>
    </message>
    <message>
        <source>Postazione fuori servizio: gli accessi sono sospesi. Rivolgersi al banco.</source>
        <translation>الجهاز خارج الخدمة: تم تعليق تسجيل الدخول. يرجى مراجعة المكتب.</translation>
    </message>
    <message>
        <source>Attenzione</source>
        <translation>تنبيه</translation>
    </message>
    <message>
        <source>Errore</source>
        <translation>خطأ</translation>
    </message>
    <message>
        <source>Informazione</source>
        <translation>معلومات</translation>
    </message>
    <message>
        <source>Conferma</source>
        <translation>تأكيد</translation>
    </message>
    <message>
        <source>Stampa di %1 pagine: € %2. Confermare?</source>
        <translation>طباعة %1 صفحات: %2 €. تأكيد؟</translation>
    </message>
    <message>
        <source>Stampa annullata: non è stato addebitato nulla.</source>
        <translation>أُلغيت الطباعة: لم يُخصم أي مبلغ.</translation>
    </message>
    <message>
        <source>Il credito prepagato è insufficiente per questa stampa: la stampa è stata annullata e non è stato addebitato nulla.</source>
        <translation>الرصيد المدفوع مسبقًا غير كافٍ لهذه الطباعة: أُلغيت الطباعة ولم يُخصم أي مبلغ.</translation>
    </message>
    <message>
        <source>Impossibile contare le pagine del documento: la stampa è stata annullata e non è stato addebitato nulla.</source>
        <translation>تعذّر عدّ صفحات المستند: أُلغيت الطباعة ولم يُخصم أي مبلغ.</translation>
    </message>
    <message>
        <source>La stampa non è disponibile su questa postazione: la stampa è stata annullata e non è stato addebitato nulla.</source>
        <translation>الطباعة غير متاحة في هذه المحطة: أُلغيت الطباعة ولم يُخصم أي مبلغ.</translation>
    </message>
    <message>
        <source>Archivi non raggiungibili: la stampa è stata annullata e non è stato addebitato nulla.</source>
        <translation>لا يمكن الوصول إلى الأرشيف: أُلغيت الطباعة ولم يُخصم أي مبلغ.</translation>
    </message>
    <message>
        <source>La stampa è stata pagata e sarà inviata alla stampante appena possibile.</source>
        <translation>تم دفع ثمن الطباعة وستُرسل إلى الطابعة في أقرب وقت ممكن.</translation>
    </message>
</context>
</TS>
