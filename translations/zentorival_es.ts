<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es" sourcelanguage="it">
<context>
    <name>Cliente</name>
    <message>
        <source>Digitare Nome Utente e Password o inserire la Smart Card</source>
        <translation>Escriba usuario y contraseña o inserte la tarjeta inteligente</translation>
    </message>
    <message>
        <source>POSTAZIONE FUORI SERVIZIO</source>
        <translation>PUESTO FUERA DE SERVICIO</translation>
    </message>
    <message>
        <source>Nome Utente</source>
        <translation>Usuario</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Contraseña</translation>
    </message>
    <message>
        <source>Accedi</source>
        <translation>Acceder</translation>
    </message>
    <message>
        <source>Uscita</source>
        <translation>Salir</translation>
    </message>
    <message>
        <source>Programmi</source>
        <translation>Programas</translation>
    </message>
    <message>
        <source>Autenticazione</source>
        <translation>Acceso</translation>
    </message>
    <message>
        <source>Lingua</source>
        <translation>Idioma</translation>
    </message>
    <message>
        <source>Il biglietto è scaduto.</source>
        <translation>El tique ha caducado.</translation>
    </message>
    <message>
        <source>Il biglietto è stato annullato.</source>
        <translation>El tique ha sido anulado.</translation>
    </message>
    <message>
        <source>L&apos;accesso alla pagina &quot;%1&quot; è stato negato a causa delle restrizioni impostate sull&apos;account.</source>
        <translation>Se ha denegado el acceso a la página &quot;%1&quot; por las restricciones establecidas en la cuenta.</translation>
    </message>
    <message>
        <source>Impossibile aprire la pagina.</source>
        <translation>No se puede abrir la página.</translation>
    </message>
    <message>
        <source>%1 non è installato su questo computer.</source>
        <translation>%1 no está instalado en este equipo.</translation>
    </message>
    <message>
        <source>Errore durante l&apos;avvio di Internet Explorer.</source>
        <translation>Error al iniciar el navegador.</translation>
    </message>
    <message>
        <source>Credito in esaurimento</source>
        <translation>Crédito a punto de agotarse</translation>
    </message>
    <message>
        <source>Restano circa %1 minuti di connessione.</source>
        <translation>Quedan unos %1 minutos de conexión.</translation>
    </message>
    <message>
        <source> Tempo : </source>
        <translation> Tiempo: </translation>
    </message>
    <message>
        <source>Errore durante la connessione agli archivi. Controllare lo stato della rete locale.</source>
        <translation>Error al conectar con los archivos. Compruebe el estado de la red local.</translation>
    </message>
    <message>
        <source>Impossibile accedere, Nome Utente o Password non validi !</source>
        <translation>No se puede acceder: nombre de usuario o contraseña no válidos.</translation>
    </message>
    <message>
        <source>La Smart Card non è stata riconosciuta !</source>
        <translation>La tarjeta inteligente no ha sido reconocida.</translation>
    </message>
    <message>
        <source>Questo utente risulta già connesso. Contattare l&apos;amministratore per chiudere eventuali sessioni rimaste attive.</source>
        <translation>Este usuario ya está conectado. Contacte con el administrador para cerrar las sesiones que hayan quedado abiertas.</translation>
    </message>
    <message>
        <source>Impossibile accedere, il credito prepagato è insufficiente.</source>
        <translation>No se puede acceder: el crédito prepago es insuficiente.</translation>
    </message>
    <message>
        <source>Credito esaurito, la sessione è stata disconnessa.</source>
        <translation>Crédito agotado: la sesión se ha desconectado.</translation>
    </message>
    <message>
        <source>La sessione corrente è stata terminata manualmente dall&apos;amministratore.</source>
        <translation>El administrador ha terminado manualmente la sesión actual.</translation>
    </message>
    <message>
        <source>L&apos;utente della sessione non è più presente negli archivi. La sessione è stata chiusa.</source>
        <translation>El usuario de la sesión ya no está en los archivos. La sesión se ha cerrado.</translation>
    </message>
    <message>
        <source>Il biglietto è scaduto, la sessione è stata disconnessa.</source>
        <translation>El tique ha caducado: la sesión se ha desconectado.</translation>
    </message>
    <message>
        <source>Archivi non raggiungibili: la chiusura della sessione sarà registrata appena possibile.</source>
        <translation>Archivos no accesibles: el cierre de la sesión se registrará lo antes posible.</translation>
    </message>
    <message>
        <source>Postazione fuori servizio: gli accessi sono sospesi. Rivolgersi al banco.</source>
        <translation>Puesto fuera de servicio: los accesos están suspendidos. Diríjase al mostrador.</translation>
    </message>
    <message>
        <source>Attenzione</source>
        <translation>Atención</translation>
    </message>
    <message>
        <source>Errore</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Informazione</source>
        <translation>Información</translation>
    </message>
    <message>
        <source>Conferma</source>
        <translation>Confirmación</translation>
    </message>
    <message>
        <source>Stampa di %1 pagine: € %2. Confermare?</source>
        <translation>Imprimir %1 páginas: %2 €. ¿Confirmar?</translation>
    </message>
    <message>
        <source>Stampa annullata: non è stato addebitato nulla.</source>
        <translation>Impresión cancelada: no se ha cobrado nada.</translation>
    </message>
    <message>
        <source>Il credito prepagato è insufficiente per questa stampa: la stampa è stata annullata e non è stato addebitato nulla.</source>
        <translation>El crédito prepago no es suficiente para esta impresión: la impresión se ha cancelado y no se ha cobrado nada.</translation>
    </message>
    <message>
        <source>Impossibile contare le pagine del documento: la stampa è stata annullata e non è stato addebitato nulla.</source>
        <translation>No se pueden contar las páginas del documento: la impresión se ha cancelado y no se ha cobrado nada.</translation>
    </message>
    <message>
        <source>La stampa non è disponibile su questa postazione: la stampa è stata annullata e non è stato addebitato nulla.</source>
        <translation>La impresión no está disponible en este puesto: la impresión se ha cancelado y no se ha cobrado nada.</translation>
    </message>
    <message>
        <source>Archivi non raggiungibili: la stampa è stata annullata e non è stato addebitato nulla.</source>
        <translation>Archivos no accesibles: la impresión se ha cancelado y no se ha cobrado nada.</translation>
    </message>
    <message>
        <source>La stampa è stata pagata e sarà inviata alla stampante appena possibile.</source>
        <translation>La impresión se ha pagado y se enviará a la impresora lo antes posible.</translation>
    </message>
</context>
</TS>
