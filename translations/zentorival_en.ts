<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="it">
<context>
    <name>Cliente</name>
    <message>
        <source>Digitare Nome Utente e Password o inserire la Smart Card</source>
        <translation>Type user name and password or insert the smart card</translation>
    </message>
    <message>
        <source>POSTAZIONE FUORI SERVIZIO</source>
        <translation>WORKSTATION OUT OF SERVICE</translation>
    </message>
    <message>
        <source>Nome Utente</source>
        <translation>User name</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>Accedi</source>
        <translation>Log in</translation>
    </message>
    <message>
        <source>Uscita</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>Programmi</source>
        <translation>Programs</translation>
    </message>
    <message>
        <source>Autenticazione</source>
        <translation>Log in</translation>
    </message>
    <message>
        <source>Lingua</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>Il biglietto è scaduto.</source>
        <translation>The ticket has expired.</translation>
    </message>
    <message>
        <source>Il biglietto è stato annullato.</source>
        <translation>The ticket has been cancelled.</translation>
    </message>
    <message>
        <source>L&apos;accesso alla pagina &quot;%1&quot; è stato negato a causa delle restrizioni impostate sull&apos;account.</source>
        <translation>Access to the page &quot;%1&quot; was denied because of the restrictions set on the account.</translation>
    </message>
    <message>
        <source>Impossibile aprire la pagina.</source>
        <translation>The page cannot be opened.</translation>
    </message>
    <message>
        <source>%1 non è installato su questo computer.</source>
        <translation>%1 is not installed on this computer.</translation>
    </message>
    <message>
        <source>Errore durante l&apos;avvio di Internet Explorer.</source>
        <translation>Error while starting the browser.</translation>
    </message>
    <message>
        <source>Credito in esaurimento</source>
        <translation>Credit running out</translation>
    </message>
    <message>
        <source>Restano circa %1 minuti di connessione.</source>
        <translation>About %1 minutes of connection left.</translation>
    </message>
    <message>
        <source> Tempo : </source>
        <translation> Time: </translation>
    </message>
    <message>
        <source>Errore durante la connessione agli archivi. Controllare lo stato della rete locale.</source>
        <translation>Error while connecting to the archives. Check the state of the local network.</translation>
    </message>
    <message>
        <source>Impossibile accedere, Nome Utente o Password non validi !</source>
        <translation>Cannot log in: user name or password not valid!</translation>
    </message>
    <message>
        <source>La Smart Card non è stata riconosciuta !</source>
        <translation>The smart card was not recognised!</translation>
    </message>
    <message>
        <source>Questo utente risulta già connesso. Contattare l&apos;amministratore per chiudere eventuali sessioni rimaste attive.</source>
        <translation>This user is already logged in. Ask the administrator to close any session left open.</translation>
    </message>
    <message>
        <source>Impossibile accedere, il credito prepagato è insufficiente.</source>
        <translation>Cannot log in: the prepaid credit is not enough.</translation>
    </message>
    <message>
        <source>Credito esaurito, la sessione è stata disconnessa.</source>
        <translation>Credit used up: the session has been disconnected.</translation>
    </message>
    <message>
        <source>La sessione corrente è stata terminata manualmente dall&apos;amministratore.</source>
        <translation>The current session was ended by the administrator.</translation>
    </message>
    <message>
        <source>L&apos;utente della sessione non è più presente negli archivi. La sessione è stata chiusa.</source>
        <translation>The session&apos;s user is no longer in the archives. The session has been closed.</translation>
    </message>
    <message>
        <source>Il biglietto è scaduto, la sessione è stata disconnessa.</source>
        <translation>The ticket has expired: the session has been disconnected.</translation>
    </message>
    <message>
        <source>Archivi non raggiungibili: la chiusura della sessione sarà registrata appena possibile.</source>
        <translation>Archives not reachable: the end of the session will be recorded as soon as possible.</translation>
    </message>
    <message>
        <source>Postazione fuori servizio: gli accessi sono sospesi. Rivolgersi al banco.</source>
        <translation>Workstation out of service: logins are suspended. Please ask at the desk.</translation>
    </message>
    <message>
        <source>Attenzione</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>Errore</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Informazione</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>Conferma</source>
        <translation>Confirm</translation>
    </message>
    <message>
        <source>Stampa di %1 pagine: € %2. Confermare?</source>
        <translation>Print %1 pages: € %2. Confirm?</translation>
    </message>
    <message>
        <source>Stampa annullata: non è stato addebitato nulla.</source>
        <translation>Print cancelled: nothing has been charged.</translation>
    </message>
    <message>
        <source>Il credito prepagato è insufficiente per questa stampa: la stampa è stata annullata e non è stato addebitato nulla.</source>
        <translation>The prepaid credit is not enough for this print: the print has been cancelled and nothing has been charged.</translation>
    </message>
    <message>
        <source>Impossibile contare le pagine del documento: la stampa è stata annullata e non è stato addebitato nulla.</source>
        <translation>The pages of the document cannot be counted: the print has been cancelled and nothing has been charged.</translation>
    </message>
    <message>
        <source>La stampa non è disponibile su questa postazione: la stampa è stata annullata e non è stato addebitato nulla.</source>
        <translation>Printing is not available at this workstation: the print has been cancelled and nothing has been charged.</translation>
    </message>
    <message>
        <source>Archivi non raggiungibili: la stampa è stata annullata e non è stato addebitato nulla.</source>
        <translation>Archives not reachable: the print has been cancelled and nothing has been charged.</translation>
    </message>
    <message>
        <source>La stampa è stata pagata e sarà inviata alla stampante appena possibile.</source>
        <translation>The print has been paid and will be sent to the printer as soon as possible.</translation>
    </message>
</context>
</TS>
