#include "platform/stampa/CodaStampaPigra.h"

#include "platform/stampa/ModuliStampa.h"

#include <QLibrary>

namespace zt {

namespace {

using CreaCoda = ICodaStampa* (*)(const QString*, const QString*,
                                  std::optional<int> (*)(const QString&));
using ContaPagine = bool (*)(const QString*, int*);

// The folder of the modules, set once by the queue (one installation per process).
QString& cartellaModuli() {
    static QString cartella;
    return cartella;
}

// A module's function, by absolute path only (never a search of the library path).
QFunctionPointer funzione(const char* modulo, const char* nome) {
    QLibrary libreria(cartellaModuli() + QStringLiteral("/lib") + QString::fromLatin1(modulo) +
                      QStringLiteral(".so"));
    if (!libreria.load())
        throw ErroreStampa(QStringLiteral("Modulo di stampa non caricato: %1")
                               .arg(libreria.errorString())
                               .toStdString());
    // Kept loaded for the life of the program: its code is in use from now on.
    const QFunctionPointer f = libreria.resolve(nome);
    if (!f)
        throw ErroreStampa(QStringLiteral("Modulo di stampa non valido: %1")
                               .arg(libreria.errorString())
                               .toStdString());
    return f;
}

// The counter CodaCups calls for each new job; a module that cannot be loaded counts nothing,
// so the job is refused, never charged at a guess.
std::optional<int> pagineDalModulo(const QString& percorso) {
    static ContaPagine conta = nullptr;
    if (!conta) {
        try {
            conta =
                reinterpret_cast<ContaPagine>(funzione(moduli::pagine, moduli::pagineDocumento));
        } catch (const ErroreStampa&) {
            return std::nullopt;
        }
    }
    int pagine = 0;
    return conta(&percorso, &pagine) ? std::optional<int>(pagine) : std::nullopt;
}

} // namespace

CodaStampaPigra::CodaStampaPigra(QString cartella, QString coda, QString server)
    : m_cartella(std::move(cartella)), m_nomeCoda(std::move(coda)), m_server(std::move(server)) {
    cartellaModuli() = m_cartella;
}

CodaStampaPigra::~CodaStampaPigra() = default;

ICodaStampa& CodaStampaPigra::coda() {
    if (!m_coda) {
        const auto crea = reinterpret_cast<CreaCoda>(funzione(moduli::cups, moduli::creaCodaCups));
        m_coda.reset(crea(&m_nomeCoda, &m_server, &pagineDalModulo));
    }
    return *m_coda;
}

QList<LavoroStampa> CodaStampaPigra::inAttesa() {
    return coda().inAttesa();
}

ICodaStampa::Rilascio CodaStampaPigra::rilascia(const LavoroStampa& lavoro,
                                                const QString& stampante) {
    return coda().rilascia(lavoro, stampante);
}

void CodaStampaPigra::annulla(const LavoroStampa& lavoro) {
    coda().annulla(lavoro);
}

} // namespace zt
