<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ro" sourcelanguage="it">
<context>
    <name>Cliente</name>
    <message>
        <source>Digitare Nome Utente e Password o inserire la Smart Card</source>
        <translation>Introduceți numele de utilizator și parola sau cardul inteligent</translation>
    </message>
    <message>
        <source>POSTAZIONE FUORI SERVIZIO</source>
        <translation>STAȚIE SCOASĂ DIN FUNCȚIUNE</translation>
    </message>
    <message>
        <source>Nome Utente</source>
        <translation>Utilizator</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Parolă</translation>
    </message>
    <message>
        <source>Accedi</source>
        <translation>Intrare</translation>
    </message>
    <message>
        <source>Uscita</source>
        <translation>Ieșire</translation>
    </message>
    <message>
        <source>Programmi</source>
        <translation>Programe</translation>
    </message>
    <message>
        <source>Autenticazione</source>
        <translation>Autentificare</translation>
    </message>
    <message>
        <source>Lingua</source>
        <translation>Limbă</translation>
    </message>
    <message>
        <source>Il biglietto è scaduto.</source>
        <translation>Tichetul a expirat.</translation>
    </message>
    <message>
        <source>Il biglietto è stato annullato.</source>
        <translation>Tichetul a fost anulat.</translation>
    </message>
    <message>
        <source>L&apos;accesso alla pagina &quot;%1&quot; è stato negato a causa delle restrizioni impostate sull&apos;account.</source>
        <translation>Accesul la pagina „%1” a fost refuzat din cauza restricțiilor setate pe cont.</translation>
    </message>
    <message>
        <source>Impossibile aprire la pagina.</source>
        <translation>Pagina nu poate fi deschisă.</translation>
    </message>
    <message>
        <source>%1 non è installato su questo computer.</source>
        <translation>%1 nu este instalat pe acest calculator.</translation>
    </message>
    <message>
        <source>Errore durante l&apos;avvio di Internet Explorer.</source>
        <translation>Eroare la pornirea browserului.</translation>
    </message>
    <message>
        <source>Credito in esaurimento</source>
        <translation>Credit pe terminate</translation>
    </message>
    <message>
        <source>Restano circa %1 minuti di connessione.</source>
        <translation>Au mai rămas aproximativ %1 minute de conexiune.</translation>
    </message>
    <message>
        <source> Tempo : </source>
        <translation> Timp: </translation>
    </message>
    <message>
        <source>Errore durante la connessione agli archivi. Controllare lo stato della rete locale.</source>
        <translation>Eroare la conectarea la arhive. Verificați starea rețelei locale.</translation>
    </message>
    <message>
        <source>Impossibile accedere, Nome Utente o Password non validi !</source>
        <translation>Autentificare imposibilă: nume de utilizator sau parolă nevalide!</translation>
    </message>
    <message>
        <source>La Smart Card non è stata riconosciuta !</source>
        <translation>Cardul inteligent nu a fost recunoscut!</translation>
    </message>
    <message>
        <source>Questo utente risulta già connesso. Contattare l&apos;amministratore per chiudere eventuali sessioni rimaste attive.</source>
        <translation>Acest utilizator este deja conectat. Contactați administratorul pentru a închide sesiunile rămase active.</translation>
    </message>
    <message>
        <source>Impossibile accedere, il credito prepagato è insufficiente.</source>
        <translation>Autentificare imposibilă: creditul preplătit este insuficient.</translation>
    </message>
    <message>
        <source>Credito esaurito, la sessione è stata disconnessa.</source>
        <translation>Credit epuizat: sesiunea a fost deconectată.</translation>
    </message>
    <message>
        <source>La sessione corrente è stata terminata manualmente dall&apos;amministratore.</source>
        <translation>Sesiunea curentă a fost încheiată manual de administrator.</translation>
    </message>
    <message>
        <source>L&apos;utente della sessione non è più presente negli archivi. La sessione è stata chiusa.</source>
        <translation>Utilizatorul sesiunii nu mai există în arhive. Sesiunea a fost închisă.</translation>
    </message>
    <message>
        <source>Il biglietto è scaduto, la sessione è stata disconnessa.</source>
        <translation>Tichetul a expirat: sesiunea a fost deconectată.</translation>
    </message>
    <message>
        <source>Archivi non raggiungibili: la chiusura della sessione sarà registrata appena possibile.</source>
        <translation>Arhivele nu sunt accesibile: închiderea sesiunii va fi înregistrată cât mai curând posibil.</translation>
    </message>
    <message>
        <source>Postazione fuori servizio: gli accessi sono sospesi. Rivolgersi al banco.</source>
        <translation>Stație scoasă din funcțiune: autentificările sunt suspendate. Adresați-vă la ghișeu.</translation>
    </message>
    <message>
        <source>Attenzione</source>
        <translation>Atenție</translation>
    </message>
    <message>
        <source>Errore</source>
        <translation>Eroare</translation>
    </message>
    <message>
        <source>Informazione</source>
        <translation>Informație</translation>
    </message>
    <message>
        <source>Conferma</source>
        <translation>Confirmare</translation>
    </message>
    <message>
        <source>Stampa di %1 pagine: € %2. Confermare?</source>
        <translation>Tipărire %1 pagini: %2 €. Confirmați?</translation>
    </message>
    <message>
        <source>Stampa annullata: non è stato addebitato nulla.</source>
        <translation>Tipărire anulată: nu s-a taxat nimic.</translation>
    </message>
    <message>
        <source>Il credito prepagato è insufficiente per questa stampa: la stampa è stata annullata e non è stato addebitato nulla.</source>
        <translation>Creditul preplătit nu este suficient pentru această tipărire: tipărirea a fost anulată și nu s-a taxat nimic.</translation>
    </message>
    <message>
        <source>Impossibile contare le pagine del documento: la stampa è stata annullata e non è stato addebitato nulla.</source>
        <translation>Paginile documentului nu pot fi numărate: tipărirea a fost anulată și nu s-a taxat nimic.</translation>
    </message>
    <message>
        <source>La stampa non è disponibile su questa postazione: la stampa è stata annullata e non è stato addebitato nulla.</source>
        <translation>Tipărirea nu este disponibilă la această stație: tipărirea a fost anulată și nu s-a taxat nimic.</translation>
    </message>
    <message>
        <source>Archivi non raggiungibili: la stampa è stata annullata e non è stato addebitato nulla.</source>
        <translation>Arhivele nu sunt accesibile: tipărirea a fost anulată și nu s-a taxat nimic.</translation>
    </message>
    <message>
        <source>La stampa è stata pagata e sarà inviata alla stampante appena possibile.</source>
        <translation>Tipărirea a fost plătită și va fi trimisă la imprimantă cât mai curând posibil.</translation>
    </message>
</context>
</TS>
