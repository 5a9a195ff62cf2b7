// zentorival-cardemu: a virtual smart card in the vpcd virtual reader, for demos and manual
// checks. Each line read from standard input pulls the card out or puts it back; end of input
// removes it and ends the program.
#include "EmulatoreVpcd.h"
#include "platform/codepage/CodePage.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <iostream>
#include <string>

// Gives exit status 2 for options it cannot use, 1 when the first insertion fails and 0 at the end
// of input. Nothing calls app.exec(), and getline blocks this thread while it waits, so the card
// emulation cannot count on an event loop running here.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zentorival-cardemu"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ZT_VERSIONE));
    QCommandLineParser opzioni;
    opzioni.setApplicationDescription(
        QStringLiteral("Smart card virtuale nel lettore vpcd (127.0.0.1)."));
    opzioni.addHelpOption();
    opzioni.addVersionOption();
    const QCommandLineOption id(QStringLiteral("id"), QStringLiteral("IDUtente."),
                                QStringLiteral("numero"));
    const QCommandLineOption nome(QStringLiteral("nome"), QStringLiteral("Nome."),
                                  QStringLiteral("testo"));
    const QCommandLineOption cognome(QStringLiteral("cognome"), QStringLiteral("Cognome."),
                                     QStringLiteral("testo"));
    const QCommandLineOption codice(QStringLiteral("codice"),
                                    QStringLiteral("Codice di accesso (tre byte esadecimali)."),
                                    QStringLiteral("esadecimale"), QStringLiteral("A5C3E1"));
    const QCommandLineOption porta(QStringLiteral("porta"),
                                   QStringLiteral("Porta del lettore vpcd."),
                                   QStringLiteral("porta"), QStringLiteral("35963"));
    const QCommandLineOption codePage(QStringLiteral("code-page"),
                                      QStringLiteral("Code page dei campi."),
                                      QStringLiteral("nome"), QStringLiteral("windows-1252"));
    opzioni.addOptions({id, nome, cognome, codice, porta, codePage});
    // For --help, --version or an unknown option, process() ends the program itself, so the code
    // below sees only options that parsed.
    opzioni.process(app);

    bool portaValida = false;
    // The conversion clears portaValida for text that is not a number and for values above 65535;
    // 0 still passes.
    const auto numeroPorta = opzioni.value(porta).toUShort(&portaValida);
    // fromHex skips characters that are not hexadecimal digits, so the length is checked on the
    // decoded bytes: "A5C3E1" gives three and passes, "A5C3" gives two and is refused.
    const QByteArray codiceAccesso = QByteArray::fromHex(opzioni.value(codice).toLatin1());
    if (!portaValida || codiceAccesso.size() != 3 ||
        !zt::CodePage::valido(opzioni.value(codePage))) {
        std::cerr << "Parametri non validi.\n";
        return 2;
    }
    // Built only after valido() has accepted the name. The three fields are then encoded with it;
    // an option left out goes in as an empty field.
    const zt::CodePage cp(opzioni.value(codePage));
    zt::cardemu::ImpostazioniCarta carta;
    carta.codiceAccesso = codiceAccesso;
    carta.memoria =
        zt::cardemu::memoriaUtente(cp.codifica(opzioni.value(id)), cp.codifica(opzioni.value(nome)),
                                   cp.codifica(opzioni.value(cognome)));

    zt::cardemu::EmulatoreVpcd emulatore(numeroPorta);
    if (!emulatore.inserisci(carta)) {
        std::cerr << "Lettore vpcd non raggiungibile sulla porta " << numeroPorta << ".\n";
        return 1;
    }
    std::cout << "Carta inserita. Invio: estrai/inserisci; fine dell'input: esci." << std::endl;
    // The text of the line is ignored. The emulator's own state decides between extraction and
    // insertion, and the same unchanged carta is used each time. A failed insertion here is only
    // reported, unlike the first one, and the next line can try again.
    for (std::string riga; std::getline(std::cin, riga);) {
        if (emulatore.inserita()) {
            emulatore.rimuovi();
            std::cout << "Carta estratta." << std::endl;
        } else if (emulatore.inserisci(carta)) {
            std::cout << "Carta inserita." << std::endl;
        } else {
            std::cerr << "Lettore vpcd non raggiungibile." << std::endl;
        }
    }
    return 0;
}
