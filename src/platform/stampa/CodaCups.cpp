/*
 * Speaks IPP to a CUPS server through libcups to list the held jobs of one queue with their page
 * counts, to move a job to another printer and release it, and to cancel a job. Each of these
 * operations opens its own connection with connetti, builds its request with richiesta, sends it
 * with esegui and judges the status of the reply. Connections and replies belong to the unique_ptr
 * aliases, so they are freed on a return and on a throw alike. A failure ends in errore, which
 * reads libcups' last error, so no other cups request may come between the failed one and that
 * call.
 */
#include "platform/stampa/CodaCups.h"

#include <QByteArray>
#include <QTemporaryFile>
#include <cups/cups.h>
#include <memory>

namespace zt {

namespace {

struct ChiudiHttp {
    void operator()(http_t* h) const { httpClose(h); }
};
struct LiberaIpp {
    void operator()(ipp_t* i) const { ippDelete(i); }
};
using Http = std::unique_ptr<http_t, ChiudiHttp>;
using Ipp = std::unique_ptr<ipp_t, LiberaIpp>;

// Must be called right after the failed request: the reason after the colon is the text libcups
// keeps for its latest error.
[[noreturn]] void errore(const char* cosa) {
    throw ErroreStampa(QStringLiteral("%1: %2")
                           .arg(QString::fromUtf8(cosa), QString::fromUtf8(cupsLastErrorString()))
                           .toStdString());
}

// Splits off a port when the text after the last colon is a number above 0: "cassa:6310" has its
// colon at 5, so the port becomes 6310 and the host "cassa". Without such a number the text stays
// whole and the port is libcups' default.
Http connetti(const QString& server) {
    QByteArray host = server.isEmpty() ? QByteArray(cupsServer()) : server.toUtf8();
    int porta = ippPort();
    // "host:port"; a socket path (starting with "/") has no port.
    if (!host.startsWith('/')) {
        const qsizetype dueP = host.lastIndexOf(':');
        bool ok = false;
        const int p = dueP > 0 ? host.mid(dueP + 1).toInt(&ok) : 0;
        if (ok && p > 0) {
            porta = p;
            host.truncate(dueP);
        }
    }
    // The window's clock waits for it: a server that does not answer soon is tried again at
    // the next check.
    Http h(httpConnect2(host.constData(), porta, nullptr, AF_UNSPEC, HTTP_ENCRYPTION_IF_REQUESTED,
                        1, 3000, nullptr));
    // The 3000 ms above limit the connecting alone; this bounds each later wait for data, and with
    // no callback a timeout ends the request as failed.
    if (h)
        httpSetTimeout(h.get(), 10.0, nullptr, nullptr);
    if (!h)
        throw ErroreStampa(
            QStringLiteral("Server di stampa non raggiungibile (%1)").arg(server).toStdString());
    return h;
}

// The host in the URI is a fixed "localhost" whichever server the connection goes to, and port 0
// leaves the port out. The queue is told by the path, "/printers/" and its name.
QByteArray uriStampante(const QString& coda) {
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0,
                     "/printers/%s", coda.toUtf8().constData());
    return QByteArray(uri);
}

// A request on a job of `coda`, as this account.
Ipp richiesta(ipp_op_t operazione, const QString& coda, int idLavoro) {
    // ippNewRequest puts the charset and language in first, as IPP demands; the target URI and
    // then the job id must follow them in this order.
    Ipp r(ippNewRequest(operazione));
    ippAddString(r.get(), IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                 uriStampante(coda).constData());
    // Job ids start at 1, so 0 stands for a request on the queue as a whole, as inAttesa makes.
    if (idLavoro > 0)
        ippAddInteger(r.get(), IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", idLavoro);
    ippAddString(r.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    return r;
}

// cupsDoRequest frees the request itself, hence release(): keeping ownership here would free it
// twice. The reply can be null, so callers test it before reading the status.
Ipp esegui(http_t* http, Ipp r) {
    Ipp risposta(cupsDoRequest(http, r.release(), "/"));
    return risposta;
}

// IPP_TAG_ZERO accepts the attribute whatever its value type; a missing one gives an empty string.
QString testo(ipp_t* i, const char* nome) {
    ipp_attribute_t* a = ippFindAttribute(i, nome, IPP_TAG_ZERO);
    return a ? QString::fromUtf8(ippGetString(a, 0, nullptr)) : QString();
}

int intero(ipp_t* i, const char* nome, int predefinito) {
    ipp_attribute_t* a = ippFindAttribute(i, nome, IPP_TAG_ZERO);
    return a ? ippGetInteger(a, 0) : predefinito;
}

// The queue's name at the end of a printer URI.
QString codaDaUri(const QString& uri) {
    // Without a slash lastIndexOf gives -1, so mid(0) returns the whole text.
    return uri.mid(uri.lastIndexOf(QLatin1Char('/')) + 1);
}

// The job's document, fetched into a temporary file, counted.
std::optional<int> pagineDelLavoro(http_t* http, const QString& coda, int id,
                                   CodaCups::ContaPagine conta) {
    // The file is deleted when this function returns, so the counter must finish with it before
    // then.
    QTemporaryFile file;
    if (!file.open())
        return std::nullopt;
    Ipp r = richiesta(IPP_OP_CUPS_GET_DOCUMENT, coda, id);
    ippAddInteger(r.get(), IPP_TAG_OPERATION, IPP_TAG_INTEGER, "document-number", 1);
    // -1 means there is no file to send; the document that follows the IPP reply is written
    // straight to the temporary file's descriptor.
    Ipp risposta(cupsDoIORequest(http, r.release(), "/", -1, file.handle()));
    if (!risposta || ippGetStatusCode(risposta.get()) > IPP_STATUS_OK_CONFLICTING)
        return std::nullopt;
    file.flush();
    return conta(file.fileName());
}

} // namespace

CodaCups::CodaCups(QString coda, QString server, ContaPagine contaPagine)
    : m_coda(std::move(coda)), m_server(std::move(server)), m_contaPagine(contaPagine) {}

// Asks for all unfinished jobs and picks out the held ones here, by job-state. The reply is one
// flat run of attributes, which the loop folds into a record per job. A job whose document cannot
// be fetched or counted stays in the list with pagine empty.
QList<LavoroStampa> CodaCups::inAttesa() {
    Http http = connetti(m_server);
    Ipp r = richiesta(IPP_OP_GET_JOBS, m_coda, 0);
    ippAddString(r.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr,
                 "not-completed");
    // The server is asked for these attributes by name, so a new branch in the loop below needs
    // its name here too.
    static const char* const campi[] = {"job-id",
                                        "job-state",
                                        "job-name",
                                        "time-at-creation",
                                        "copies",
                                        "print-color-mode",
                                        "job-originating-user-name",
                                        "job-printer-uri"};
    ippAddStrings(r.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  int(std::size(campi)), nullptr, campi);
    Ipp risposta = esegui(http.get(), std::move(r));
    if (!risposta || ippGetStatusCode(risposta.get()) > IPP_STATUS_OK_CONFLICTING) {
        // An empty queue answers "not found" on some servers.
        if (cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND)
            return {};
        errore("Impossibile leggere la coda di stampa");
    }
    QList<LavoroStampa> lavori;
    LavoroStampa l;
    bool trattenuto = false;
    // Ends the job being gathered. With job 7 held and job 8 printing, the separator between them
    // stores 7 and the call after the loop drops 8; an empty reply leaves id at 0 and adds
    // nothing.
    const auto chiudi = [&] {
        if (l.id > 0 && trattenuto)
            lavori << l;
        // Starting afresh keeps a job that lacks an attribute from inheriting the copies or colour
        // of the one before.
        l = LavoroStampa();
        trattenuto = false;
    };
    // One group of job attributes per job.
    for (ipp_attribute_t* a = ippFirstAttribute(risposta.get()); a;
         a = ippNextAttribute(risposta.get())) {
        const char* nome = ippGetName(a);
        // An attribute without a name is the separator libcups puts between two groups of the same
        // kind.
        if (!nome) {
            chiudi();
            continue;
        }
        if (ippGetGroupTag(a) != IPP_TAG_JOB)
            continue;
        const QByteArray n(nome);
        // The attributes may come in any order. Copies below 1 are raised to 1, and only the exact
        // word "color" sets colore; any other mode leaves it false.
        if (n == "job-id")
            l.id = ippGetInteger(a, 0);
        else if (n == "job-state")
            trattenuto = ippGetInteger(a, 0) == IPP_JSTATE_HELD;
        else if (n == "job-name")
            l.titolo = QString::fromUtf8(ippGetString(a, 0, nullptr));
        else if (n == "time-at-creation")
            l.creato = ippGetInteger(a, 0);
        else if (n == "copies")
            l.copie = qMax(1, ippGetInteger(a, 0));
        else if (n == "print-color-mode")
            l.colore = QByteArray(ippGetString(a, 0, nullptr)) == "color";
        else if (n == "job-originating-user-name")
            l.utente = QString::fromUtf8(ippGetString(a, 0, nullptr));
        else if (n == "job-printer-uri")
            l.coda = codaDaUri(QString::fromUtf8(ippGetString(a, 0, nullptr)));
    }
    // No separator follows the last job, so it is closed here.
    chiudi();
    // Only the held queue's own jobs (a server may answer with every queue's).
    QList<LavoroStampa> nostri;
    for (LavoroStampa& j : lavori) {
        if (j.coda.isEmpty())
            j.coda = m_coda;
        // Tested before the count, so that documents of other queues are not downloaded.
        if (j.coda != m_coda)
            continue;
        j.pagine = pagineDelLavoro(http.get(), m_coda, j.id, m_contaPagine);
        nostri << j;
    }
    std::sort(nostri.begin(), nostri.end(),
              [](const LavoroStampa& a, const LavoroStampa& b) { return a.id < b.id; });
    return nostri;
}

// Reads the job's present state first, since the caller's copy may be old, and acts only on a job
// that is still held.
ICodaStampa::Rilascio CodaCups::rilascia(const LavoroStampa& lavoro, const QString& stampante) {
    Http http = connetti(m_server);
    Ipp r = richiesta(IPP_OP_GET_JOB_ATTRIBUTES, m_coda, lavoro.id);
    static const char* const campi[] = {"job-state", "job-printer-uri", "time-at-creation"};
    ippAddStrings(r.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  int(std::size(campi)), nullptr, campi);
    Ipp stato = esegui(http.get(), std::move(r));
    if (!stato || ippGetStatusCode(stato.get()) > IPP_STATUS_OK_CONFLICTING) {
        // An id the server no longer knows is an answer for the caller, not an error.
        if (cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND)
            return Rilascio::Perso;
        errore("Impossibile leggere il lavoro di stampa");
    }
    // Another job under a reused number is not this one.
    if (intero(stato.get(), "time-at-creation", 0) != lavoro.creato)
        return Rilascio::Perso;
    const int s = intero(stato.get(), "job-state", 0);
    if (s == IPP_JSTATE_CANCELED || s == IPP_JSTATE_ABORTED)
        return Rilascio::Perso;
    if (s != IPP_JSTATE_HELD)
        return Rilascio::GiaRilasciato;
    // First to the shop's printer, still held; then let go. Stopped between the two, the job
    // waits held on the shop's printer and the next attempt only lets it go.
    if (codaDaUri(testo(stato.get(), "job-printer-uri")) != stampante) {
        // The operation group names the queue and the job to move; the destination goes in the job
        // group.
        Ipp sposta = richiesta(IPP_OP_CUPS_MOVE_JOB, m_coda, lavoro.id);
        ippAddString(sposta.get(), IPP_TAG_JOB, IPP_TAG_URI, "job-printer-uri", nullptr,
                     uriStampante(stampante).constData());
        Ipp esito = esegui(http.get(), std::move(sposta));
        if (!esito || ippGetStatusCode(esito.get()) > IPP_STATUS_OK_CONFLICTING)
            errore("Impossibile inviare la stampa alla stampante del negozio");
    }
    // Addressed to `stampante`, because the job is there by now, whether moved above or by an
    // earlier attempt.
    Ipp libera = esegui(http.get(), richiesta(IPP_OP_RELEASE_JOB, stampante, lavoro.id));
    if (!libera || ippGetStatusCode(libera.get()) > IPP_STATUS_OK_CONFLICTING)
        errore("Impossibile avviare la stampa");
    return Rilascio::Rilasciato;
}

void CodaCups::annulla(const LavoroStampa& lavoro) {
    Http http = connetti(m_server);
    Ipp esito = esegui(http.get(), richiesta(IPP_OP_CANCEL_JOB, m_coda, lavoro.id));
    if (esito && ippGetStatusCode(esito.get()) <= IPP_STATUS_OK_CONFLICTING)
        return;
    // The failure is judged by its code: the two below count as success, and the rest reach errore
    // with the same last error still in place.
    const ipp_status_t e = cupsLastError();
    // Already gone or already finished: nothing left to cancel.
    if (e == IPP_STATUS_ERROR_NOT_FOUND || e == IPP_STATUS_ERROR_NOT_POSSIBLE)
        return;
    errore("Impossibile annullare la stampa");
}

} // namespace zt
