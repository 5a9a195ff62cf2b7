/*
 * Finds the folder of the archives for a workstation at start-up, then brings the archive up to
 * date, loads the configuration, opens the customers' connection and prepares the card reader. The
 * folder in m_client.PercorsoArchivi is the state everything hangs on: the search changes it, and
 * file paths and the SQLite address are worked out from it at each call. For that reason the
 * search comes first and the connection's address is set again after it.
 */
#include "archive/TdmDatiStile.h"

#include "archive/Aggiornamento.h"
#include "config/Installazione.h"
#include "config/TClientConfig.h"
#include "config/TConfig.h"
#include "platform/messages/IMessaggi.h"
#include "platform/network/IVicinatoRete.h"
#include "platform/smartcard/ILettoreCarte.h"

#include <QFileInfo>

namespace zt {

// Tried in this order, and the first folder holding the expected file wins. Each one is appended
// directly to the computer's name, hence the leading slash.
const QStringList TdmDatiStile::finaliCandidati = {
    QStringLiteral("/Archivi Zentorival Explorer"),
    QStringLiteral("/c/programmi/zentorival/shared/Archivi Zentorival Explorer"),
    QStringLiteral("/Archivi Z"),
    QStringLiteral("/Archivi"),
    QStringLiteral("/Archivi Zentorival"),
    QStringLiteral("/ArchiviZentorival"),
};

namespace {

// Changes only a-z, one character for one, so positions found in the original text stay valid in
// the result; NomeComputerDaVoce depends on it. A full upper-casing could lengthen the text, as
// with ß, which becomes SS.
QString maiuscoleAscii(const QString& testo) {
    QString u = testo;
    for (QChar& c : u)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    return u;
}

// A name from the network must stay one folder name under RadiceRete.
bool nomeComputerUtilizzabile(const QString& nome) {
    return !nome.isEmpty() && nome != QLatin1String(".") && nome != QLatin1String("..") &&
           !nome.contains(QLatin1Char('/')) && !nome.contains(QChar(0));
}

// Sets the hourglass for the life of the object, also when the search fails.
class CursoreAttesa {
public:
    explicit CursoreAttesa(const std::function<void(bool)>& cursore) : m_cursore(cursore) {
        if (m_cursore)
            m_cursore(true);
    }
    ~CursoreAttesa() {
        if (m_cursore)
            m_cursore(false);
    }
    // A copy would switch the hourglass off a second time when destroyed.
    CursoreAttesa(const CursoreAttesa&) = delete;
    CursoreAttesa& operator=(const CursoreAttesa&) = delete;

private:
    // A reference, so the function must outlive this object.
    const std::function<void(bool)>& m_cursore;
};

} // namespace

// m_cnUtenti is built from indirizzoArchivio(), which reads m_client and m_installazione: both
// must be declared before it in the class.
TdmDatiStile::TdmDatiStile(TClientConfig& client, TConfig& config,
                           const Installazione& installazione, Servizi servizi)
    : m_client(client), m_config(config), m_installazione(installazione),
      m_servizi(std::move(servizi)), m_cnUtenti(indirizzoArchivio()) {}

QString TdmDatiStile::percorsoDatabase() const {
    return m_client.PercorsoArchivi + QLatin1Char('/') + QString::fromLatin1(Archivio::nomeFile);
}

// With PostgreSQL the shared folder holds no database file, so the configuration file is what
// shows that a folder is the right one.
QString TdmDatiStile::fileDellArchivio(const QString& cartella) const {
    const bool server = m_installazione.archivio.motore == TipoMotore::PostgreSQL;
    return cartella + QLatin1Char('/') +
           QString::fromLatin1(server ? TConfig::nomeFile : Archivio::nomeFile);
}

IndirizzoArchivio TdmDatiStile::indirizzoArchivio() const {
    if (m_installazione.archivio.motore == TipoMotore::PostgreSQL)
        return IndirizzoArchivio::postazione(m_installazione.archivio,
                                             m_installazione.passwordArchivio);
    return IndirizzoArchivio::sqlite(percorsoDatabase());
}

void TdmDatiStile::DataModuleCreate() {
    try {
        avvio();
    } catch (const std::exception& e) {
        m_servizi.messaggi.erroreGenerale(QString::fromUtf8(e.what()));
    }
}

void TdmDatiStile::avvio() {
    // When the operator gives up the search nothing else is started: no connection is opened and
    // the card reader is not prepared.
    if (!cercaFinoAllArchivio())
        return;
    VerificaPresenzaCampi();
    m_config.CartellaArchivi = m_client.PercorsoArchivi;
    m_config.Carica();
    // The address given at construction may come from the folder in use before the search.
    m_cnUtenti.impostaIndirizzo(indirizzoArchivio());
    try {
        m_cnUtenti.apri();
        // Left open until the main window's first show: the others need not wait for that.
        m_cnUtenti.lasciaIlTurno();
    } catch (const ErroreArchivio&) {
        // A failed opening is reported here and start-up goes on to the card reader; other errors
        // end in DataModuleCreate.
        m_servizi.messaggi.messageBox(
            QStringLiteral("Impossibile stabilire la connessione con il database ") +
            m_cnUtenti.indirizzo().descrizione() +
            QStringLiteral(", Controllare che il percorso sia corretto. "));
    }
    m_servizi.pcsc.prepara();
    m_servizi.pcsc.UseReaderNum(0);
}

// Ends with true only once the expected file exists, and with false only when the manual search is
// declined. A folder found on the network or set in the dialog is therefore tested again by the
// loop.
bool TdmDatiStile::cercaFinoAllArchivio() {
    while (!QFileInfo::exists(fileDellArchivio(m_client.PercorsoArchivi))) {
        m_servizi.messaggi.messageBox(
            QStringLiteral("Questa postazione deve essere configurata. Premere OK per avviare la "
                           "ricerca automatica del server."));
        if (CercaArchiviInRete()) {
            m_servizi.messaggi.messageBox(QStringLiteral("Gli archivi sono stati rilevati in : ") +
                                          m_client.PercorsoArchivi);
            continue;
        }
        const int risposta = m_servizi.messaggi.MostraMessaggio(
            QStringLiteral("Non è stato possibile individuare automaticamente il server. "
                           "Procedere alla ricerca manuale degli archivi sul server ? "),
            mtConfirmation, mbYes | mbNo, 0);
        if (risposta != mrYes)
            return false;
        if (m_servizi.dialogoConfigurazione)
            m_servizi.dialogoConfigurazione();
    }
    return true;
}

bool TdmDatiStile::CercaArchiviInRete() {
    const CursoreAttesa attesa(m_servizi.cursoreAttesa);
    const QStringList voci = m_servizi.rete.elencaComputer();
    QString cartella;
    for (const QString& voce : voci) {
        cartella = CartellaArchiviSuComputer(NomeComputerDaVoce(voce));
        if (!cartella.isEmpty())
            break;
    }
    if (cartella.isEmpty())
        return false;
    // Saved at once, so the next start finds the folder without searching. When no computer has
    // the archives the old path is left as it was.
    m_client.PercorsoArchivi = cartella;
    m_client.Salva();
    return true;
}

QString TdmDatiStile::CartellaArchiviSuComputer(const QString& nomeComputer) const {
    if (!nomeComputerUtilizzabile(nomeComputer))
        return {};
    QString radice = m_installazione.radiceRete;
    // "/mnt/rete//" becomes "/mnt/rete", while a bare "/" is kept.
    while (radice.size() > 1 && radice.endsWith(QLatin1Char('/')))
        radice.chop(1);
    for (const QString& finale : finaliCandidati) {
        const QString candidato = radice + QLatin1Char('/') + nomeComputer + finale;
        if (QFileInfo::exists(fileDellArchivio(candidato)))
            return candidato;
    }
    return {};
}

QString TdmDatiStile::NomeComputerDaVoce(const QString& voce) {
    const QString u = maiuscoleAscii(voce);
    // Positions count from 1; 0 when absent.
    const qsizetype p = voce.indexOf(QLatin1Char('(')) + 1;
    const qsizetype q = voce.indexOf(QLatin1Char(')')) + 1;
    // "Cassa (server)" gives p = 7 and q = 14, so 6 characters from index 7: "SERVER". Without
    // brackets p + q is 0 and the whole entry is the name: "pc1" gives "PC1". "()" or an unclosed
    // "(pc" gives an empty name, which CartellaArchiviSuComputer turns down, so the search moves
    // to the next entry.
    if (p + q >= 2) {
        const qsizetype lunghezza = q - p - 1;
        return lunghezza > 0 ? u.mid(p, lunghezza) : QString();
    }
    return u;
}

void TdmDatiStile::VerificaPresenzaCampi() {
    AggiornamentoArchivio(indirizzoArchivio()).VerificaPresenzaCampi();
}

} // namespace zt
