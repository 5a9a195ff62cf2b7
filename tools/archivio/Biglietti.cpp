/*
 * Turns the words of a "biglietti" command into calls on the ticket archive and prints the result
 * as plain, mostly tab-separated text. comandoBiglietti picks the action; creating and listing
 * first pass their words through opzioniDa, which yields a map of checked option names. Bad input
 * leaves through errore as an exception, and a batch is created only after its options have been
 * checked here. Passwords are printed at creation and are not part of the listing.
 */
#include "Biglietti.h"

#include "archive/Biglietti.h"

#include <QDateTime>
#include <QLocale>
#include <QMap>
#include <QSysInfo>
#include <stdexcept>

namespace zt::archivio {

// A constant at namespace scope is private to its source file by default. The extern declaration
// in the included header is what lets Comandi.cpp print this text.
const char* const aiutoBiglietti =
    "  biglietti crea CARTELLA --quanti N --valore EURO --modello IDUTENTE\n"
    "         [--fino-al AAAA-MM-GG | --ore N | --giorni N]\n"
    "      crea un lotto di biglietti prepagati (da 1 a 500) con i diritti del cliente\n"
    "      modello; scrive il numero del lotto e, una riga per biglietto, login e password\n"
    "      separati da una tabulazione. Senza validità il biglietto non scade; --fino-al vale\n"
    "      fino alla fine di quel giorno; --ore e --giorni contano dal primo accesso.\n"
    "  biglietti elenco CARTELLA [--lotto N] [--stato STATO]\n"
    "      elenca i biglietti (senza password) con stato e credito residuo; STATO è uno di\n"
    "      \"da vendere\", \"venduto\", \"in uso\", \"esaurito\", \"scaduto\", \"annullato\".\n"
    "  biglietti annulla CARTELLA LOGIN\n"
    "      annulla un biglietto: non potrà più accedere.\n";

namespace {

// Being noreturn, it lets callers use a value right after the check without a return of their own.
// The message travels as UTF-8.
[[noreturn]] void errore(const QString& testo) {
    throw std::runtime_error(testo.toStdString());
}

// "--nome valore" pairs; every option once, none unknown.
QMap<QString, QString> opzioniDa(const QStringList& argomenti, const QStringList& ammesse) {
    QMap<QString, QString> valori;
    // Steps over name and value together, so a value is never checked as a name: "--ore --giorni"
    // stores "--giorni" as the value of --ore, and intero then refuses it. With "--quanti 5
    // --valore", i is 2 at --valore, 3 is past the end, and the missing value is reported.
    for (qsizetype i = 0; i < argomenti.size(); i += 2) {
        const QString& nome = argomenti[i];
        if (!ammesse.contains(nome))
            errore(QStringLiteral("Opzione sconosciuta: %1").arg(nome));
        if (i + 1 >= argomenti.size())
            errore(QStringLiteral("Manca il valore di %1").arg(nome));
        if (valori.contains(nome))
            errore(QStringLiteral("%1 indicato due volte").arg(nome));
        valori[nome] = argomenti[i + 1];
    }
    return valori;
}

// Refuses empty text, fractions and numbers beyond 32 bits, since toInt fails on them. The name
// serves only the message.
qint32 intero(const QString& testo, const QString& nome) {
    bool ok = false;
    const qint32 n = testo.toInt(&ok);
    if (!ok)
        errore(QStringLiteral("%1 vuole un numero intero, non \"%2\"").arg(nome, testo));
    return n;
}

// A date that isn't set becomes "-", so the column is never empty.
QString testoData(const QDateTime& d) {
    return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QStringLiteral("-");
}

void crea(QSqlDatabase& db, const QStringList& argomenti, QTextStream& out) {
    const auto o = opzioniDa(argomenti, {QStringLiteral("--quanti"), QStringLiteral("--valore"),
                                         QStringLiteral("--modello"), QStringLiteral("--fino-al"),
                                         QStringLiteral("--ore"), QStringLiteral("--giorni")});
    for (const char* richiesta : {"--quanti", "--valore", "--modello"})
        if (!o.contains(QString::fromLatin1(richiesta)))
            errore(QStringLiteral("Manca %1").arg(QLatin1String(richiesta)));
    RichiestaLotto r;
    r.quanti = intero(o[QStringLiteral("--quanti")], QStringLiteral("--quanti"));
    r.idModello = intero(o[QStringLiteral("--modello")], QStringLiteral("--modello"));
    // A copy, because replace changes it in place and the message below must quote what was typed.
    // "12,50" becomes 12.5, while "1.234,50" turns into "1.234.50" and is refused.
    QString valore = o[QStringLiteral("--valore")];
    bool ok = false;
    r.valore = valore.replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    if (!ok)
        errore(QStringLiteral("--valore vuole un importo in euro, non \"%1\"")
                   .arg(o[QStringLiteral("--valore")]));
    // Counts the validity options given. With none, the rule in r keeps its initial value.
    int regole = 0;
    if (o.contains(QStringLiteral("--fino-al"))) {
        ++regole;
        const QDate giorno = QDate::fromString(o[QStringLiteral("--fino-al")], Qt::ISODate);
        if (!giorno.isValid())
            errore(QStringLiteral("--fino-al vuole una data AAAA-MM-GG"));
        r.regola = RegolaValidita::FinoAl;
        // For 2030-05-31 this gives the first moment of 2030-06-01, local time.
        r.scadenza = giorno.addDays(1).startOfDay(); // valid through that whole day
    }
    // Each option is paired with the hours in its unit, so both end up as hours: "--giorni 3"
    // stores 3 * 24 = 72.
    for (const auto& [opzione, ore] : {std::pair{"--ore", 1}, std::pair{"--giorni", 24}}) {
        if (!o.contains(QString::fromLatin1(opzione)))
            continue;
        ++regole;
        const qint32 n = intero(o[QString::fromLatin1(opzione)], QString::fromLatin1(opzione));
        // The limit is 366 days in either unit: 366 * 24 / 1 = 8784 for --ore and 366 * 24 / 24 =
        // 366 for --giorni. The product below therefore stays small.
        if (n < 1 || n > 366 * 24 / ore)
            errore(QStringLiteral("%1 fuori dai limiti").arg(QLatin1String(opzione)));
        r.regola = RegolaValidita::DopoPrimoAccesso;
        r.oreValidita = n * ore;
    }
    // Each rule found has already overwritten r, so this check must come before the batch is
    // created.
    if (regole > 1)
        errore(QStringLiteral("Indicare una sola validità: --fino-al, --ore o --giorni"));
    r.postazione = QSysInfo::machineHostName().toUpper();
    const LottoCreato lotto = creaLotto(db, r, QDateTime::currentDateTime());
    out << "Lotto " << lotto.Lotto << ": " << lotto.biglietti.size() << " biglietti\n";
    for (const BigliettoCreato& b : lotto.biglietti)
        out << b.Login << '\t' << b.Password << '\n';
}

void elenco(QSqlDatabase& db, const QStringList& argomenti, QTextStream& out) {
    const auto o = opzioniDa(argomenti, {QStringLiteral("--lotto"), QStringLiteral("--stato")});
    // 0 stands for no batch given, so an explicit "--lotto 0" has the same effect as leaving the
    // option out.
    const qint32 lotto = o.contains(QStringLiteral("--lotto"))
                             ? intero(o[QStringLiteral("--lotto")], QStringLiteral("--lotto"))
                             : 0;
    // One instant serves both the query and statoEffettivo below, so a ticket that expires
    // meanwhile isn't selected in one state and printed in another.
    const QDateTime adesso = QDateTime::currentDateTime();
    const auto righe = elencoBiglietti(db, adesso, lotto, o.value(QStringLiteral("--stato")));
    if (righe.isEmpty()) {
        out << "Nessun biglietto.\n";
        return;
    }
    out << "Lotto\tLogin\tStato\tResiduo\tValore\tCreato\tStampato\tPrimoAccesso\tScadenza\n";
    // Keeps the decimal point whatever the system's language, so scripts can read the amounts:
    // 12.5 is printed as 12.50.
    const QLocale c = QLocale::c();
    for (const RigaBiglietto& b : righe)
        out << b.Lotto << '\t' << b.Login << '\t' << statoEffettivo(b, adesso) << '\t'
            << c.toString(b.Saldo, 'f', 2) << '\t' << c.toString(b.Valore, 'f', 2) << '\t'
            << testoData(b.Creato) << '\t' << testoData(b.Stampato) << '\t'
            << testoData(b.PrimoAccesso) << '\t' << testoData(b.Scadenza) << '\n';
}

} // namespace

// The caller has already taken the action and the folder out of opzioni, so for "annulla" just the
// login is left.
void comandoBiglietti(const QString& azione, QSqlDatabase& db, const QStringList& opzioni,
                      QTextStream& out) {
    if (azione == QLatin1String("crea")) {
        crea(db, opzioni, out);
    } else if (azione == QLatin1String("elenco")) {
        elenco(db, opzioni, out);
    } else if (azione == QLatin1String("annulla")) {
        if (opzioni.size() != 1)
            errore(QStringLiteral("Uso: biglietti annulla CARTELLA LOGIN"));
        // The login is looked up in lower case, so the case typed doesn't matter; the error quotes
        // it as typed.
        if (!annullaBiglietto(db, opzioni[0].toLower()))
            errore(QStringLiteral("Nessun biglietto con login %1").arg(opzioni[0]));
        out << "Biglietto " << opzioni[0].toLower() << " annullato.\n";
    } else {
        errore(QStringLiteral("Azione sconosciuta per biglietti: %1 (crea, elenco, annulla)")
                   .arg(azione));
    }
}

} // namespace zt::archivio
