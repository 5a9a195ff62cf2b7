#include "link/Protocollo.h"

#include "config/Conversioni.h"
#include "platform/codepage/CodePage.h"

namespace zt::collegamento {

namespace {

constexpr qint32 tipoLogin = 1;
constexpr qint32 tipoLogout = 2;
constexpr qint32 tipoChiusura = 3;
constexpr qint32 tipoCredito = 6;

// Blanks and control characters removed at both ends.
QString rifila(QStringView testo) {
    qsizetype inizio = 0;
    qsizetype fine = testo.size();
    while (inizio < fine && testo.at(inizio).unicode() <= 0x20)
        ++inizio;
    while (fine > inizio && testo.at(fine - 1).unicode() <= 0x20)
        --fine;
    return testo.mid(inizio, fine - inizio).toString();
}

Lettura errore(const char* forma, const QString& testo) {
    return {std::nullopt, QString::fromUtf8(forma).arg(testo)};
}

QString riga(QStringView nome, const QString& valore) {
    return nome.toString() + QLatin1Char('=') + valore;
}

// At least two decimals, at most four, no exponent.
QString importoInTesto(double importo, QChar separatoreDecimale) {
    QString testo = QString::number(importo, 'f', 4);
    const qsizetype punto = testo.indexOf(QLatin1Char('.'));
    if (punto < 0) // not finite: no number the other side could read, but no crash either
        return testo;
    while (testo.size() - punto > 3 && testo.endsWith(QLatin1Char('0')))
        testo.chop(1);
    testo.replace(punto, 1, separatoreDecimale);
    return testo;
}

struct Tipo {
    qint32 operator()(const Login&) const { return tipoLogin; }
    qint32 operator()(const Logout&) const { return tipoLogout; }
    qint32 operator()(const ChiusuraSessione&) const { return tipoChiusura; }
    qint32 operator()(const Credito&) const { return tipoCredito; }
    qint32 operator()(const AltroTipo& m) const { return m.tipo; }
};

} // namespace

bool haNome(const QString& riga, QStringView nome) {
    const qsizetype uguale = riga.indexOf(QLatin1Char('='));
    return uguale >= 0 && QStringView(riga).left(uguale).compare(nome, Qt::CaseInsensitive) == 0;
}

std::optional<QString> valore(const QStringList& righe, QStringView nome) {
    for (const QString& r : righe) {
        if (haNome(r, nome))
            return rifila(QStringView(r).mid(r.indexOf(QLatin1Char('=')) + 1));
    }
    return std::nullopt;
}

Lettura leggiRichiesta(const QStringList& righe, QChar separatoreDecimale) {
    const auto tipo = valore(righe, nomeTipo);
    if (!tipo || tipo->isEmpty())
        return {};
    const auto numero = testoInIntero(*tipo);
    if (!numero)
        return errore("'%1' non è un valore intero valido", *tipo);
    switch (*numero) {
    case tipoLogin:
        return {Login{}, {}};
    case tipoLogout:
        return {Logout{}, {}};
    case tipoChiusura:
        return {ChiusuraSessione{}, {}};
    case tipoCredito: {
        const QString testo = valore(righe, nomeValore).value_or(QString());
        const auto importo = testoInDecimale(testo, separatoreDecimale);
        if (!importo)
            return errore("'%1' non è un valore decimale valido", testo);
        return {Credito{*importo}, {}};
    }
    default:
        return {AltroTipo{*numero}, {}};
    }
}

QStringList righe(const Messaggio& messaggio, QChar separatoreDecimale) {
    QStringList esito{riga(nomeTipo, QString::number(std::visit(Tipo{}, messaggio)))};
    if (const auto* credito = std::get_if<Credito>(&messaggio))
        esito << riga(nomeValore, importoInTesto(credito->importo, separatoreDecimale));
    return esito;
}

QByteArray codificaRighe(const QStringList& righe, const CodePage& codePage) {
    QByteArray byte;
    for (const QString& r : righe)
        byte += codePage.codifica(r) + "\r\n";
    return byte;
}

QByteArray codifica(const Messaggio& messaggio, QChar separatoreDecimale,
                    const CodePage& codePage) {
    return codificaRighe(righe(messaggio, separatoreDecimale), codePage);
}

} // namespace zt::collegamento
