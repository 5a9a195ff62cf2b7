/*
 * Runs the tests of a derived class once per engine: SQLite, PostgreSQL and, if asked for,
 * PostgreSQL behind PgBouncer. The cluster and its database are made once and shared; init gives
 * each test a new folder and ends with preparaCaso.
 */
#include "DueMotori.h"

#include "archive/Archivio.h"
#include "archive/Schema.h"

#include <QTest>

namespace zt::test {

void DueMotori::initTestCase_data() {
    QTest::addColumn<TipoMotore>("motore");
    QTest::addColumn<bool>("pooler");
    QTest::newRow("sqlite") << TipoMotore::SQLite << false;
    QTest::newRow("postgresql") << TipoMotore::PostgreSQL << false;
    if (m_conPooler)
        QTest::newRow("postgresql con pgbouncer") << TipoMotore::PostgreSQL << true;
}

void DueMotori::initTestCase() {
    m_cluster = std::make_unique<ClusterPostgres>();
    m_database = m_cluster->creaDatabase(m_nomeDatabase);
    // Two server connections for up to fifty clients, so clients have to share them.
    if (m_conPooler)
        m_cluster->avviaPooler(2, 50);
}

void DueMotori::cleanupTestCase() {
    m_cluster.reset();
}

void DueMotori::init() {
    QFETCH_GLOBAL(TipoMotore, motore);
    QFETCH_GLOBAL(bool, pooler);
    m_motore = motore;
    m_pooler = pooler;
    m_dir = std::make_unique<QTemporaryDir>();
    preparaCaso();
}

IndirizzoArchivio DueMotori::indirizzoVuoto(const QString& sottocartella) {
    if (server()) {
        // The server has one database for all tests, so a second call wipes what the first address
        // held; `sottocartella` matters only for SQLite.
        m_cluster->svuota(m_database);
        return m_pooler ? m_cluster->attraversoPooler(m_database) : m_database;
    }
    const QString nome = QString::fromLatin1(Archivio::nomeFile);
    return IndirizzoArchivio::sqlite(
        m_dir->filePath(sottocartella.isEmpty() ? nome : sottocartella + QLatin1Char('/') + nome));
}

IndirizzoArchivio DueMotori::nuovoArchivio() {
    const IndirizzoArchivio indirizzo = indirizzoVuoto();
    // Made as the archive tool makes it, on the server itself.
    creaArchivioNuovo(server() ? m_database : indirizzo);
    return indirizzo;
}

} // namespace zt::test
