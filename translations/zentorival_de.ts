<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de" sourcelanguage="it">
<context>
    <name>Cliente</name>
    <message>
        <source>Digitare Nome Utente e Password o inserire la Smart Card</source>
        <translation>Benutzername und Passwort eingeben oder Chipkarte einstecken</translation>
    </message>
    <message>
        <source>POSTAZIONE FUORI SERVIZIO</source>
        <translation>ARBEITSPLATZ AUSSER BETRIEB</translation>
    </message>
    <message>
        <source>Nome Utente</source>
        <translation>Benutzername</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Passwort</translation>
    </message>
    <message>
        <source>Accedi</source>
        <translation>Anmelden</translation>
    </message>
    <message>
        <source>Uscita</source>
        <translation>Ende</translation>
    </message>
    <message>
        <source>Programmi</source>
        <translation>Programme</translation>
    </message>
    <message>
        <source>Autenticazione</source>
        <translation>Anmeldung</translation>
    </message>
    <message>
        <source>Lingua</source>
        <translation>Sprache</translation>
    </message>
    <message>
        <source>Il biglietto è scaduto.</source>
        <translation>Das Ticket ist abgelaufen.</translation>
    </message>
    <message>
        <source>Il biglietto è stato annullato.</source>
        <translation>Das Ticket wurde storniert.</translation>
    </message>
    <message>
        <source>L&apos;accesso alla pagina &quot;%1&quot; è stato negato a causa delle restrizioni impostate sull&apos;account.</source>
        <translation>Der Zugriff auf die Seite „%1“ wurde wegen der für das Konto festgelegten Einschränkungen verweigert.</translation>
    </message>
    <message>
        <source>Impossibile aprire la pagina.</source>
        <translation>Die Seite kann nicht geöffnet werden.</translation>
    </message>
    <message>
        <source>%1 non è installato su questo computer.</source>
        <translation>%1 ist auf diesem Computer nicht installiert.</translation>
    </message>
    <message>
        <source>Errore durante l&apos;avvio di Internet Explorer.</source>
        <translation>Fehler beim Starten des Browsers.</translation>
    </message>
    <message>
        <source>Credito in esaurimento</source>
        <translation>Guthaben fast aufgebraucht</translation>
    </message>
    <message>
        <source>Restano circa %1 minuti di connessione.</source>
        <translation>Es bleiben etwa %1 Minuten Verbindung.</translation>
    </message>
    <message>
        <source> Tempo : </source>
        <translation> Zeit: </translation>
    </message>
    <message>
        <source>Errore durante la connessione agli archivi. Controllare lo stato della rete locale.</source>
        <translation>Fehler beim Verbinden mit den Archiven. Bitte den Zustand des lokalen Netzwerks prüfen.</translation>
    </message>
    <message>
        <source>Impossibile accedere, Nome Utente o Password non validi !</source>
        <translation>Anmeldung nicht möglich: Benutzername oder Passwort ungültig!</translation>
    </message>
    <message>
        <source>La Smart Card non è stata riconosciuta !</source>
        <translation>Die Chipkarte wurde nicht erkannt!</translation>
    </message>
    <message>
        <source>Questo utente risulta già connesso. Contattare l&apos;amministratore per chiudere eventuali sessioni rimaste attive.</source>
        <translation>Dieser Benutzer ist bereits angemeldet. Bitte den Administrator bitten, offen gebliebene Sitzungen zu schließen.</translation>
    </message>
    <message>
        <source>Impossibile accedere, il credito prepagato è insufficiente.</source>
        <translation>Anmeldung nicht möglich: Das Prepaid-Guthaben reicht nicht aus.</translation>
    </message>
    <message>
        <source>Credito esaurito, la sessione è stata disconnessa.</source>
        <translation>Guthaben aufgebraucht: Die Sitzung wurde getrennt.</translation>
    </message>
    <message>
        <source>La sessione corrente è stata terminata manualmente dall&apos;amministratore.</source>
        <translation>Die aktuelle Sitzung wurde vom Administrator manuell beendet.</translation>
    </message>
    <message>
        <source>L&apos;utente della sessione non è più presente negli archivi. La sessione è stata chiusa.</source>
        <translation>Der Benutzer der Sitzung ist nicht mehr in den Archiven vorhanden. Die Sitzung wurde geschlossen.</translation>
    </message>
    <message>
        <source>Il biglietto è scaduto, la sessione è stata disconnessa.</source>
        <translation>Das Ticket ist abgelaufen: Die Sitzung wurde getrennt.</translation>
    </message>
    <message>
        <source>Archivi non raggiungibili: la chiusura della sessione sarà registrata appena possibile.</source>
        <translation>Archive nicht erreichbar: Das Ende der Sitzung wird so bald wie möglich erfasst.</translation>
    </message>
    <message>
        <source>Postazione fuori servizio: gli accessi sono sospesi. Rivolgersi al banco.</source>
        <translation>Arbeitsplatz außer Betrieb: Anmeldungen sind ausgesetzt. Bitte wenden Sie sich an den Schalter.</translation>
    </message>
    <message>
        <source>Attenzione</source>
        <translation>Achtung</translation>
    </message>
    <message>
        <source>Errore</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>Informazione</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>Conferma</source>
        <translation>Bestätigung</translation>
    </message>
    <message>
        <source>Stampa di %1 pagine: € %2. Confermare?</source>
        <translation>Druck von %1 Seiten: %2 €. Bestätigen?</translation>
    </message>
    <message>
        <source>Stampa annullata: non è stato addebitato nulla.</source>
        <translation>Druck abgebrochen: es wurde nichts berechnet.</translation>
    </message>
    <message>
        <source>Il credito prepagato è insufficiente per questa stampa: la stampa è stata annullata e non è stato addebitato nulla.</source>
        <translation>Das Prepaid-Guthaben reicht für diesen Druck nicht aus: der Druck wurde abgebrochen und es wurde nichts berechnet.</translation>
    </message>
    <message>
        <source>Impossibile contare le pagine del documento: la stampa è stata annullata e non è stato addebitato nulla.</source>
        <translation>Die Seiten des Dokuments können nicht gezählt werden: der Druck wurde abgebrochen und es wurde nichts berechnet.</translation>
    </message>
    <message>
        <source>La stampa non è disponibile su questa postazione: la stampa è stata annullata e non è stato addebitato nulla.</source>
        <translation>Drucken ist an diesem Arbeitsplatz nicht verfügbar: der Druck wurde abgebrochen und es wurde nichts berechnet.</translation>
    </message>
    <message>
        <source>Archivi non raggiungibili: la stampa è stata annullata e non è stato addebitato nulla.</source>
        <translation>Archive nicht erreichbar: der Druck wurde abgebrochen und es wurde nichts berechnet.</translation>
    </message>
    <message>
        <source>La stampa è stata pagata e sarà inviata alla stampante appena possibile.</source>
        <translation>Der Druck wurde bezahlt und wird so bald wie möglich an den Drucker gesendet.</translation>
    </message>
</context>
</TS>
