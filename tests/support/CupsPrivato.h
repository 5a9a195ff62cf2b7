#pragma once

#include "support/ProcessoLegato.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <stdexcept>

namespace zt::test {

inline const QString kCodaAttesa = QStringLiteral("Attesa");
inline const QString kCodaNegozio = QStringLiteral("Negozio");

// A CUPS server of the test's own: its configuration and spool in a temporary folder, on a
// loopback port, in the foreground, stopped with the test. Two raw queues: `Attesa`, where every
// job is held (as the package installs it), and `Negozio`, whose file device collects what is
// printed.
class CupsPrivato {
public:
    CupsPrivato() {
        if (!m_dir.isValid())
            throw std::runtime_error("cartella temporanea non creata");
        // The printing processes run as CUPS' own account: they pass through the folder to the
        // file device's output.
        QFile::setPermissions(m_dir.path(), QFileDevice::Permissions(0x7755));
        for (const char* c : {"etc/ppd", "spool/tmp", "cache", "state/certs", "log", "uscita"})
            QDir().mkpath(percorso(QLatin1String(c)));
        QFile::setPermissions(percorso(QStringLiteral("uscita")), QFileDevice::Permissions(0x7777));
        QTcpServer libera;
        if (!libera.listen(QHostAddress::LocalHost, 0))
            throw std::runtime_error("nessuna porta libera su 127.0.0.1");
        m_porta = libera.serverPort();
        libera.close();
        scrivi(QStringLiteral("etc/cups-files.conf"),
               QStringLiteral("ServerRoot %1/etc\nRequestRoot %1/spool\nTempDir %1/spool/tmp\n"
                              "CacheDir %1/cache\nStateDir %1/state\nErrorLog %1/log/error_log\n"
                              "AccessLog %1/log/access_log\nPageLog %1/log/page_log\n"
                              "FileDevice Yes\nSystemGroup root\n")
                   .arg(m_dir.path()));
        scrivi(QStringLiteral("etc/cupsd.conf"),
               QStringLiteral("Listen 127.0.0.1:%1\nLogLevel info\nBrowsing No\nWebInterface No\n"
                              "DefaultAuthType None\n<Location />\n  Order allow,deny\n"
                              "  Allow localhost\n</Location>\n<Policy default>\n"
                              "  JobPrivateAccess all\n  JobPrivateValues none\n"
                              "  SubscriptionPrivateAccess all\n  SubscriptionPrivateValues none\n"
                              "  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n")
                   .arg(m_porta));
        legaAlTest(m_cupsd, SIGTERM);
        m_cupsd.setProcessChannelMode(QProcess::MergedChannels);
        m_cupsd.start(QStringLiteral("/usr/sbin/cupsd"),
                      {QStringLiteral("-f"), QStringLiteral("-c"), percorso("etc/cupsd.conf"),
                       QStringLiteral("-s"), percorso("etc/cups-files.conf")});
        if (!m_cupsd.waitForStarted())
            throw std::runtime_error("cupsd non avviato (pacchetto cups-daemon)");
    }
    ~CupsPrivato() {
        m_cupsd.terminate();
        if (!m_cupsd.waitForFinished(30000))
            m_cupsd.kill();
        m_cupsd.waitForFinished();
    }
    // True once the server answers on its port.
    bool pronto() {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, m_porta);
        return s.waitForConnected(1000);
    }
    QString server() const { return QStringLiteral("127.0.0.1:%1").arg(m_porta); }
    QString percorso(const QString& relativo) const { return m_dir.filePath(relativo); }
    QString uscita() const { return percorso(QStringLiteral("uscita/negozio.prn")); }

    // A CUPS command against this server; its output, or an exception with it.
    QString comando(const QString& programma, QStringList argomenti) {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        argomenti.prepend(server());
        argomenti.prepend(QStringLiteral("-h"));
        p.start(programma, argomenti);
        if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit ||
            p.exitCode() != 0)
            throw std::runtime_error((programma + QLatin1Char(' ') + argomenti.join(' ') + ": " +
                                      QString::fromLocal8Bit(p.readAll()))
                                         .toStdString());
        return QString::fromLocal8Bit(p.readAll());
    }
    void preparaCode() {
        comando(QStringLiteral("lpadmin"),
                {QStringLiteral("-p"), kCodaAttesa, QStringLiteral("-E"), QStringLiteral("-v"),
                 QStringLiteral("file:///dev/null"), QStringLiteral("-o"),
                 QStringLiteral("job-hold-until-default=indefinite")});
        comando(QStringLiteral("lpadmin"),
                {QStringLiteral("-p"), kCodaNegozio, QStringLiteral("-E"), QStringLiteral("-v"),
                 QStringLiteral("file://") + uscita()});
        // As a shop sets it up: the customers cannot print to the shop's queue themselves; only
        // the jobs moved there once paid reach it.
        comando(QStringLiteral("lpadmin"),
                {QStringLiteral("-p"), kCodaNegozio, QStringLiteral("-u"),
                 QStringLiteral("deny:zentorival-clienti")});
    }
    // A document printed as `utente` on the held queue, as a program of the customers prints
    // it; the job's id.
    int stampa(const QString& utente, const QByteArray& documento, int copie) {
        const QString file = percorso(QStringLiteral("documento-%1").arg(++m_documenti));
        scrivi(file, documento);
        const QString risposta = comando(
            QStringLiteral("lp"), {QStringLiteral("-d"), kCodaAttesa, QStringLiteral("-U"), utente,
                                   QStringLiteral("-n"), QString::number(copie),
                                   QStringLiteral("-t"), QStringLiteral("carta d'imbarco"), file});
        // "request id is Attesa-7 (1 file(s))"
        const QString id = risposta.section(QLatin1Char('-'), 1).section(QLatin1Char(' '), 0, 0);
        return id.toInt();
    }
    // The jobs the shop's printer has finished.
    int completateAlNegozio() {
        const QString elenco =
            comando(QStringLiteral("lpstat"), {QStringLiteral("-W"), QStringLiteral("completed"),
                                               QStringLiteral("-o"), kCodaNegozio});
        return int(elenco.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size());
    }

    // What the server's page log says was printed: "queue account" per job.
    QStringList registroPagine() {
        QFile f(percorso(QStringLiteral("log/page_log")));
        QStringList righe;
        if (!f.open(QIODevice::ReadOnly))
            return righe;
        for (const QByteArray& r : f.readAll().split('\n'))
            if (!r.isEmpty())
                righe << QString::fromUtf8(r).section(QLatin1Char(' '), 0, 1);
        return righe;
    }

private:
    void scrivi(const QString& relativo, const QString& testo) { scrivi(relativo, testo.toUtf8()); }
    void scrivi(const QString& file, const QByteArray& dati) {
        QFile f(QDir::isAbsolutePath(file) ? file : percorso(file));
        if (!f.open(QIODevice::WriteOnly) || f.write(dati) != dati.size())
            throw std::runtime_error("file di prova non scritto");
    }

    QTemporaryDir m_dir;
    QProcess m_cupsd;
    quint16 m_porta = 0;
    int m_documenti = 0;
};

} // namespace zt::test
