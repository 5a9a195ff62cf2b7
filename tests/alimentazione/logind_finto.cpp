// A stand-in for logind on a private D-Bus bus: owns org.freedesktop.login1 and answers
// PowerOff and Reboot of org.freedesktop.login1.Manager, writing each call ("PowerOff false") on
// its standard output. With "rifiuta" it refuses them as polkit refuses an account it does not
// allow. Usage: logind_finto <bus address> [rifiuta]
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QObject>
#include <cstdio>

namespace {

class GestoreFinto : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    explicit GestoreFinto(bool rifiuta) : m_rifiuta(rifiuta) {}

public slots:
    void PowerOff(bool interattivo) { chiamata("PowerOff", interattivo); }
    void Reboot(bool interattivo) { chiamata("Reboot", interattivo); }

private:
    void chiamata(const char* metodo, bool interattivo) {
        std::printf("%s %s\n", metodo, interattivo ? "true" : "false");
        std::fflush(stdout);
        if (m_rifiuta)
            sendErrorReply(
                QStringLiteral("org.freedesktop.DBus.Error.InteractiveAuthorizationRequired"),
                QStringLiteral("Interactive authentication required."));
    }

    bool m_rifiuta;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    QDBusConnection bus =
        QDBusConnection::connectToBus(QString::fromLocal8Bit(argv[1]), QStringLiteral("finto"));
    GestoreFinto gestore(argc > 2 && qstrcmp(argv[2], "rifiuta") == 0);
    if (!bus.isConnected() ||
        !bus.registerObject(QStringLiteral("/org/freedesktop/login1"), &gestore,
                            QDBusConnection::ExportAllSlots) ||
        !bus.registerService(QStringLiteral("org.freedesktop.login1"))) {
        std::fprintf(stderr, "logind_finto: bus non disponibile\n");
        return 1;
    }
    std::printf("pronto\n");
    std::fflush(stdout);
    return app.exec();
}

#include "logind_finto.moc"
