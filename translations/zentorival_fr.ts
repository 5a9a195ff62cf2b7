<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr" sourcelanguage="it">
<context>
    <name>Cliente</name>
    <message>
        <source>Digitare Nome Utente e Password o inserire la Smart Card</source>
        <translation>Saisissez nom d&apos;utilisateur et mot de passe ou insérez la carte à puce</translation>
    </message>
    <message>
        <source>POSTAZIONE FUORI SERVIZIO</source>
        <translation>POSTE HORS SERVICE</translation>
    </message>
    <message>
        <source>Nome Utente</source>
        <translation>Utilisateur</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Mot de passe</translation>
    </message>
    <message>
        <source>Accedi</source>
        <translation>Connexion</translation>
    </message>
    <message>
        <source>Uscita</source>
        <translation>Sortie</translation>
    </message>
    <message>
        <source>Programmi</source>
        <translation>Programmes</translation>
    </message>
    <message>
        <source>Autenticazione</source>
        <translation>Connexion</translation>
    </message>
    <message>
        <source>Lingua</source>
        <translation>Langue</translation>
    </message>
    <message>
        <source>Il biglietto è scaduto.</source>
        <translation>Le ticket a expiré.</translation>
    </message>
    <message>
        <source>Il biglietto è stato annullato.</source>
        <translation>Le ticket a été annulé.</translation>
    </message>
    <message>
        <source>L&apos;accesso alla pagina &quot;%1&quot; è stato negato a causa delle restrizioni impostate sull&apos;account.</source>
        <translation>L&apos;accès à la page « %1 » a été refusé en raison des restrictions définies sur le compte.</translation>
    </message>
    <message>
        <source>Impossibile aprire la pagina.</source>
        <translation>Impossible d&apos;ouvrir la page.</translation>
    </message>
    <message>
        <source>%1 non è installato su questo computer.</source>
        <translation>%1 n&apos;est pas installé sur cet ordinateur.</translation>
    </message>
    <message>
        <source>Errore durante l&apos;avvio di Internet Explorer.</source>
        <translation>Erreur lors du démarrage du navigateur.</translation>
    </message>
    <message>
        <source>Credito in esaurimento</source>
        <translation>Crédit presque épuisé</translation>
    </message>
    <message>
        <source>Restano circa %1 minuti di connessione.</source>
        <translation>Il reste environ %1 minutes de connexion.</translation>
    </message>
    <message>
        <source> Tempo : </source>
        <translation> Temps : </translation>
    </message>
    <message>
        <source>Errore durante la connessione agli archivi. Controllare lo stato della rete locale.</source>
        <translation>Erreur lors de la connexion aux archives. Vérifiez l&apos;état du réseau local.</translation>
    </message>
    <message>
        <source>Impossibile accedere, Nome Utente o Password non validi !</source>
        <translation>Connexion impossible : nom d&apos;utilisateur ou mot de passe non valide !</translation>
    </message>
    <message>
        <source>La Smart Card non è stata riconosciuta !</source>
        <translation>La carte à puce n&apos;a pas été reconnue !</translation>
    </message>
    <message>
        <source>Questo utente risulta già connesso. Contattare l&apos;amministratore per chiudere eventuali sessioni rimaste attive.</source>
        <translation>Cet utilisateur est déjà connecté. Contactez l&apos;administrateur pour fermer les sessions restées ouvertes.</translation>
    </message>
    <message>
        <source>Impossibile accedere, il credito prepagato è insufficiente.</source>
        <translation>Connexion impossible : le crédit prépayé est insuffisant.</translation>
    </message>
    <message>
        <source>Credito esaurito, la sessione è stata disconnessa.</source>
        <translation>Crédit épuisé : la session a été déconnectée.</translation>
    </message>
    <message>
        <source>La sessione corrente è stata terminata manualmente dall&apos;amministratore.</source>
        <translation>La session en cours a été terminée manuellement par l&apos;administrateur.</translation>
    </message>
    <message>
        <source>L&apos;utente della sessione non è più presente negli archivi. La sessione è stata chiusa.</source>
        <translation>L&apos;utilisateur de la session n&apos;est plus dans les archives. La session a été fermée.</translation>
    </message>
    <message>
        <source>Il biglietto è scaduto, la sessione è stata disconnessa.</source>
        <translation>Le ticket a expiré : la session a été déconnectée.</translation>
    </message>
    <message>
        <source>Archivi non raggiungibili: la chiusura della sessione sarà registrata appena possibile.</source>
        <translation>Archives inaccessibles : la fin de la session sera enregistrée dès que possible.</translation>
    </message>
    <message>
        <source>Postazione fuori servizio: gli accessi sono sospesi. Rivolgersi al banco.</source>
        <translation>Poste hors service : les connexions sont suspendues. Adressez-vous au comptoir.</translation>
    </message>
    <message>
        <source>Attenzione</source>
        <translation>Attention</translation>
    </message>
    <message>
        <source>Errore</source>
        <translation>Erreur</translation>
    </message>
    <message>
        <source>Informazione</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>Conferma</source>
        <translation>Confirmation</translation>
    </message>
    <message>
        <source>Stampa di %1 pagine: € %2. Confermare?</source>
        <translation>Impression de %1 pages : %2 €. Confirmer ?</translation>
    </message>
    <message>
        <source>Stampa annullata: non è stato addebitato nulla.</source>
        <translation>Impression annulée : rien n&apos;a été débité.</translation>
    </message>
    <message>
        <source>Il credito prepagato è insufficiente per questa stampa: la stampa è stata annullata e non è stato addebitato nulla.</source>
        <translation>Le crédit prépayé est insuffisant pour cette impression : l&apos;impression a été annulée et rien n&apos;a été débité.</translation>
    </message>
    <message>
        <source>Impossibile contare le pagine del documento: la stampa è stata annullata e non è stato addebitato nulla.</source>
        <translation>Impossible de compter les pages du document : l&apos;impression a été annulée et rien n&apos;a été débité.</translation>
    </message>
    <message>
        <source>La stampa non è disponibile su questa postazione: la stampa è stata annullata e non è stato addebitato nulla.</source>
        <translation>L&apos;impression n&apos;est pas disponible sur ce poste : l&apos;impression a été annulée et rien n&apos;a été débité.</translation>
    </message>
    <message>
        <source>Archivi non raggiungibili: la stampa è stata annullata e non è stato addebitato nulla.</source>
        <translation>Archives inaccessibles : l&apos;impression a été annulée et rien n&apos;a été débité.</translation>
    </message>
    <message>
        <source>La stampa è stata pagata e sarà inviata alla stampante appena possibile.</source>
        <translation>L&apos;impression a été payée et sera envoyée à l&apos;imprimante dès que possible.</translation>
    </message>
</context>
</TS>
