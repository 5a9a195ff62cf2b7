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
// With `conPooler` the cases run a third time, on the server through PgBouncer pooling by
// transaction over two server connections, as workstations of a large shop reach it.
class DueMotori : public QObject {
    Q_OBJECT
public:
    // `nomeDatabase`: the cluster's database the server rows use.
    explicit DueMotori(const QString& nomeDatabase, bool conPooler = false)
        : m_nomeDatabase(nomeDatabase), m_conPooler(conPooler) {}

protected:
    // The case's own set-up, after its engine and folder (QVERIFY may end it).
    virtual void preparaCaso() {}

    TipoMotore motore() const { return m_motore; }
    bool server() const { return m_motore == TipoMotore::PostgreSQL; }
    bool pooler() const { return m_pooler; }
    QTemporaryDir& cartellaCaso() { return *m_dir; }
    ClusterPostgres& cluster() { return *m_cluster; }
    const IndirizzoArchivio& database() const { return m_database; }

    // Where the case's archive goes on the current engine, with nothing there yet: the archive
    // file in the folder `sottocartella` of the case's folder, or the cluster's database emptied
    // (through the pooler on its row).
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
    bool m_conPooler = false;
    bool m_pooler = false;
    std::unique_ptr<ClusterPostgres> m_cluster;
    IndirizzoArchivio m_database;
    std::unique_ptr<QTemporaryDir> m_dir;
    TipoMotore m_motore = TipoMotore::SQLite;
};

} // namespace zt::test
