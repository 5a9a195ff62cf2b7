#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QTranslator>
#include <memory>

namespace zt {

// The context of every text a customer reads: its Italian source is looked up there
// (QCoreApplication::translate("Cliente", ...)), so that the language chosen at the login window
// speaks it. Operator texts have none and stay Italian.
inline constexpr const char* contestoCliente = "Cliente";

// A language the customer may choose: its code (the translation file's suffix, the locale's
// name), its own name as the chooser shows it, and whether it is written right to left.
struct LinguaCliente {
    QString codice;
    QString nome;
    bool destraSinistra = false;
};

// Italian first: the source texts, with no translation to load.
const QList<LinguaCliente>& lingueCliente();
// The language of that code; nullptr when it is none of them.
const LinguaCliente* linguaCliente(const QString& codice);

// The customer's language for the program: the translation of the texts in "Cliente" installed
// in the application (QCoreApplication::installTranslator, which sends every widget a
// LanguageChange). One per program, made in main() after the application.
class LinguaSessione final : public QObject {
    Q_OBJECT
public:
    // `predefinita` is the installation's default (Italian when empty or unknown); it is applied
    // at once.
    explicit LinguaSessione(const QString& predefinita = QString(), QObject* parent = nullptr);
    ~LinguaSessione() override;

    // Installs the language of that code; false (nothing changed) when it is unknown or its
    // translation cannot be loaded.
    bool imposta(const QString& codice);
    // Back to the workstation's default: the logout's language.
    void ripristina() { imposta(m_predefinita); }

    const QString& corrente() const { return m_corrente; }
    const QString& predefinita() const { return m_predefinita; }
    bool destraSinistra() const;

    // The embedded translation of a language (":/lingue/zentorival_<codice>.qm").
    static QString fileTraduzione(const QString& codice);

signals:
    void cambiata(const QString& codice);

private:
    QString m_predefinita;
    QString m_corrente;
    std::unique_ptr<QTranslator> m_traduttore; // none for Italian
};

} // namespace zt
