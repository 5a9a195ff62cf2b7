#pragma once

#include "ClusterPostgres.h"
#include "archive/Motore.h"

#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace zt::test {

// The base of a test class whose every case runs once per archive engine: the engine is the
// column "motore" of the global data, a private PostgreSQL cluster serves the server rows, and
// every case gets a folder of its own. What a case needs beyond that goes in preparaCaso().
class DueMotori : public QObject {
    Q_OBJECT
public:
    // `nomeDatabase`: the cluster's database the server rows use.
    explicit DueMotori(const QString& nomeDatabase) : m_nomeDatabase(nomeDatabase) {}

protected:
    // The case's own set-up, after its engine and folder (QVERIFY may end it).
    virtual void preparaCaso() {}

    TipoMotore motore() const { return m_motore; }
    bool server() const { return m_motore == TipoMotore::PostgreSQL; }
    QTemporaryDir& cartellaCaso() { return *m_dir; }
    ClusterPostgres& cluster() { return *m_cluster; }
    const IndirizzoArchivio& database() const { return m_database; }

    // Where the case's archive goes on the current engine, with nothing there yet: the archive
    // file in the folder `sottocartella` of the case's folder, or the cluster's database emptied.
    IndirizzoArchivio indirizzoVuoto(const QString& sottocartella = {});
    // The same place with a new empty archive made there.
    IndirizzoArchivio nuovoArchivio();

private slots:
    void initTestCase_data();
    void initTestCase();
    void cleanupTestCase();
    void init();

private:
    QString m_nomeDatabase;
    std::unique_ptr<ClusterPostgres> m_cluster;
    IndirizzoArchivio m_database;
    std::unique_ptr<QTemporaryDir> m_dir;
    TipoMotore m_motore = TipoMotore::SQLite;
};

} // namespace zt::test
