#pragma once

#include "ClusterPostgres.h"
#include "archive/Motore.h"

#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace zt::test {

// What a test class needs to run every case once per archive engine: the engine is the column
// "motore" of the global data, a private PostgreSQL cluster serves the server rows, and every
// case gets a folder of its own. The test class calls it from its own initTestCase_data(),
// initTestCase(), cleanupTestCase() and init().
class DueMotori {
public:
    // The column and its two rows, "sqlite" and "postgresql".
    static void righe();
    // Starts the cluster with an empty database `nomeDatabase` for the server rows.
    void avvia(const QString& nomeDatabase);
    // Stops the cluster.
    void ferma();
    // The current row's engine and a new empty folder for the case.
    void prepara();

    TipoMotore motore() const { return m_motore; }
    bool server() const { return m_motore == TipoMotore::PostgreSQL; }
    QTemporaryDir& cartella() { return *m_dir; }
    ClusterPostgres& cluster() { return *m_cluster; }
    const IndirizzoArchivio& database() const { return m_database; }

    // Where the case's archive goes on the current engine, with nothing there yet: the archive
    // file in the folder `sottocartella` of the case's folder, or the cluster's database emptied.
    IndirizzoArchivio indirizzoVuoto(const QString& sottocartella = {});
    // The same place with a new empty archive made there.
    IndirizzoArchivio nuovoArchivio();

private:
    std::unique_ptr<ClusterPostgres> m_cluster;
    IndirizzoArchivio m_database;
    std::unique_ptr<QTemporaryDir> m_dir;
    TipoMotore m_motore = TipoMotore::SQLite;
};

} // namespace zt::test
