/*
 * Holds the list of customer languages and switches the application's translator between them.
 * Requests go through imposta, which checks the code against the list, loads the translation,
 * swaps it in and then announces the change.
 */
#include "core/Lingue.h"

#include <QCoreApplication>

namespace zt {

namespace {
const QString italiano = QStringLiteral("it");
} // namespace

// Built at the first call and constant afterwards, so the pointers linguaCliente returns into it
// stay valid.
const QList<LinguaCliente>& lingueCliente() {
    static const QList<LinguaCliente> lingue{
        {italiano, QStringLiteral("Italiano")},
        {QStringLiteral("en"), QStringLiteral("English")},
        {QStringLiteral("fr"), QStringLiteral("Français")},
        {QStringLiteral("es"), QStringLiteral("Español")},
        {QStringLiteral("de"), QStringLiteral("Deutsch")},
        {QStringLiteral("ro"), QStringLiteral("Română")},
        {QStringLiteral("ar"), QStringLiteral("العربية"), true},
        {QStringLiteral("zh_CN"), QStringLiteral("简体中文")},
    };
    return lingue;
}

const LinguaCliente* linguaCliente(const QString& codice) {
    for (const LinguaCliente& l : lingueCliente())
        if (l.codice == codice)
            return &l;
    return nullptr;
}

// Starting from Italian makes an Italian default return early, with no signal. If another default
// fails to load, the current language remains Italian.
LinguaSessione::LinguaSessione(const QString& predefinita, QObject* parent)
    : QObject(parent), m_predefinita(linguaCliente(predefinita) ? predefinita : italiano),
      m_corrente(italiano) {
    imposta(m_predefinita);
}

LinguaSessione::~LinguaSessione() {
    if (m_traduttore)
        QCoreApplication::removeTranslator(m_traduttore.get());
}

QString LinguaSessione::fileTraduzione(const QString& codice) {
    return QStringLiteral(":/lingue/zentorival_%1.qm").arg(codice);
}

bool LinguaSessione::imposta(const QString& codice) {
    if (!linguaCliente(codice))
        return false;
    if (codice == m_corrente)
        return true;
    // Italian is the source text: no translation. Another is loaded before the one in use is
    // removed, so a failed load changes nothing.
    std::unique_ptr<QTranslator> nuovo;
    if (codice != italiano) {
        nuovo = std::make_unique<QTranslator>();
        if (!nuovo->load(fileTraduzione(codice)))
            return false;
    }
    // The old translator leaves the application before the assignment below destroys it.
    if (m_traduttore)
        QCoreApplication::removeTranslator(m_traduttore.get());
    m_traduttore = std::move(nuovo);
    if (m_traduttore)
        QCoreApplication::installTranslator(m_traduttore.get());
    m_corrente = codice;
    // Emitted last, so a slot that calls corrente() or destraSinistra() already gets the new
    // language.
    emit cambiata(codice);
    return true;
}

bool LinguaSessione::destraSinistra() const {
    const LinguaCliente* l = linguaCliente(m_corrente);
    return l && l->destraSinistra;
}

} // namespace zt
