// zentorival-manager: a console manager station for the workstations' link.
#include "tools/console-postazioni/ConsolePostazioni.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTextStream>
#include <cstdio>
#include <unistd.h>

// One thread serves both the link and the typed commands: the event loop started at the end wakes
// for either. The status is 2 for bad options, 1 when listening fails and 0 after "esci".
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zentorival-manager"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ZT_VERSIONE));
    QCommandLineParser opzioni;
    opzioni.setApplicationDescription(QStringLiteral(
        "Stazione del gestore: mostra login e logout delle postazioni, chiude sessioni e "
        "aggiunge credito. I comandi si scrivono sullo standard input."));
    opzioni.addHelpOption();
    opzioni.addVersionOption();
    const QCommandLineOption porta(QStringList{QStringLiteral("p"), QStringLiteral("porta")},
                                   QStringLiteral("Porta di ascolto (predefinita 9393)."),
                                   QStringLiteral("porta"), QStringLiteral("9393"));
    const QCommandLineOption indirizzo(QStringLiteral("indirizzo"),
                                       QStringLiteral("Indirizzo di ascolto (predefinito: tutti)."),
                                       QStringLiteral("indirizzo"));
    const QCommandLineOption separatore(
        QStringLiteral("separatore"),
        QStringLiteral("Separatore decimale delle postazioni (predefinito \",\")."),
        QStringLiteral("carattere"), QStringLiteral(","));
    const QCommandLineOption codePage(QStringLiteral("codepage"),
                                      QStringLiteral("Code page del collegamento."),
                                      QStringLiteral("nome"), QStringLiteral("windows-1252"));
    opzioni.addOptions({porta, indirizzo, separatore, codePage});
    opzioni.process(app);

    QTextStream uscita(stdout);
    bool ok = false;
    // An unsigned int holds more than a port, so the range is tested separately: "70000" converts
    // but is refused below. The single-character test on sep must also come before sep.front(),
    // which needs a non-empty string.
    const uint numero = opzioni.value(porta).toUInt(&ok);
    const QString sep = opzioni.value(separatore);
    if (!ok || numero > 65535 || sep.size() != 1 ||
        !zt::CodePage::valido(opzioni.value(codePage))) {
        QTextStream(stderr) << "Opzioni non valide: porta 0-65535, separatore di un carattere, "
                               "code page conosciuta.\n";
        return 2;
    }
    const QHostAddress dove = opzioni.isSet(indirizzo) ? QHostAddress(opzioni.value(indirizzo))
                                                       : QHostAddress(QHostAddress::Any);
    zt::ConsolePostazioni console(uscita, sep.front(), zt::CodePage(opzioni.value(codePage)));
    if (!console.ascolta(dove, static_cast<quint16>(numero)))
        return 1;

    // Commands from standard input; at its end the console keeps listening.
    QSocketNotifier ingresso(STDIN_FILENO, QSocketNotifier::Read);
    // Holds bytes not yet ended by a newline, since one read may bring part of a line or several.
    // The lambda uses it by reference, so it must outlive the event loop.
    QByteArray parziale;
    QObject::connect(&ingresso, &QSocketNotifier::activated, &app, [&] {
        char buffer[4096];
        const ssize_t letti = ::read(STDIN_FILENO, buffer, sizeof buffer);
        // At end of input the descriptor stays readable, so an enabled notifier would fire without
        // pause.
        if (letti <= 0) {
            ingresso.setEnabled(false);
            return;
        }
        parziale.append(buffer, letti);
        qsizetype fine;
        // With "list\nclose 1\ncl" two commands run and "cl" waits for the next read. Decoding
        // whole lines only keeps a multi-byte character split between two reads intact.
        while ((fine = parziale.indexOf('\n')) >= 0) {
            const QString riga = QString::fromLocal8Bit(parziale.left(fine));
            parziale.remove(0, fine + 1);
            // Lines already read after "esci" are not run.
            if (!console.comando(riga)) {
                app.quit();
                return;
            }
        }
        // Limits what input without a newline can accumulate: a remainder of 4096 bytes is kept,
        // one of 4097 is discarded.
        if (parziale.size() > 4096)
            parziale.clear();
    });
    return app.exec();
}
