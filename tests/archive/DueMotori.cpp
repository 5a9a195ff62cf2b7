#include "DueMotori.h"

#include "archive/Archivio.h"
#include "archive/Schema.h"

#include <QTest>

namespace zt::test {

void DueMotori::initTestCase_data() {
    QTest::addColumn<TipoMotore>("motore");
    QTest::newRow("sqlite") << TipoMotore::SQLite;
    QTest::newRow("postgresql") << TipoMotore::PostgreSQL;
}

void DueMotori::initTestCase() {
    m_cluster = std::make_unique<ClusterPostgres>();
    m_database = m_cluster->creaDatabase(m_nomeDatabase);
}

void DueMotori::cleanupTestCase() {
    m_cluster.reset();
}

void DueMotori::init() {
    QFETCH_GLOBAL(TipoMotore, motore);
    m_motore = motore;
    m_dir = std::make_unique<QTemporaryDir>();
    preparaCaso();
}

IndirizzoArchivio DueMotori::indirizzoVuoto(const QString& sottocartella) {
    if (server()) {
        m_cluster->svuota(m_database);
        return m_database;
    }
    const QString nome = QString::fromLatin1(Archivio::nomeFile);
    return IndirizzoArchivio::sqlite(
        m_dir->filePath(sottocartella.isEmpty() ? nome : sottocartella + QLatin1Char('/') + nome));
}

IndirizzoArchivio DueMotori::nuovoArchivio() {
    const IndirizzoArchivio indirizzo = indirizzoVuoto();
    creaArchivioNuovo(indirizzo);
    return indirizzo;
}

} // namespace zt::test
