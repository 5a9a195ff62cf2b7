/*
 * Lets the user pick a folder from a tree of the whole file system. ScegliCartella is the way in:
 * it settles a valid starting folder, runs the dialog and turns its answer into a path. The dialog
 * leaves that answer in CartellaScelta, where an empty string means that nothing was chosen.
 */
#include "ui/TfrmCercaCartella.h"

#include <QApplication>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QPushButton>
#include <QTreeView>

namespace zt {

TfrmCercaCartella::TfrmCercaCartella(const QString& cartellaIniziale, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("frmCercaCartella"));
    setWindowTitle(QStringLiteral("Cerca cartella"));
    setFixedSize(392, 375);

    m_modello = new QFileSystemModel(this);
    // Directories alone are listed, without the "." and ".." entries.
    m_modello->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    m_modello->setOption(QFileSystemModel::DontWatchForChanges);
    m_modello->setRootPath(QStringLiteral("/"));
    m_albero = new QTreeView(this);
    m_albero->setObjectName(QStringLiteral("STVCercaCartella"));
    m_albero->setModel(m_modello);
    m_albero->setHeaderHidden(true);
    // Column 0 holds the name; the size, type and date columns are hidden.
    for (int c = 1; c < m_modello->columnCount(); ++c)
        m_albero->hideColumn(c);
    m_albero->setRootIsDecorated(false);
    m_albero->setGeometry(8, 8, 376, 326);
    // The root itself is the first item, so "/" can be chosen like any other folder.
    m_albero->setRootIndex(m_modello->index(QStringLiteral("/")).parent());
    // A path that does not exist would give an invalid index and no selection, hence the check in
    // cartellaInizioAlbero beforehand.
    const QModelIndex inizio = m_modello->index(cartellaIniziale);
    m_albero->setCurrentIndex(inizio);
    m_albero->scrollTo(inizio);
    m_albero->expand(inizio);

    auto* conferma = new QPushButton(QStringLiteral("Conferma"), this);
    conferma->setObjectName(QStringLiteral("btConferma"));
    conferma->setGeometry(228, 342, 75, 25);
    auto* annulla = new QPushButton(QStringLiteral("Annulla"), this);
    annulla->setObjectName(QStringLiteral("btAnnulla"));
    annulla->setGeometry(309, 342, 75, 25);
    connect(conferma, &QPushButton::clicked, this, &TfrmCercaCartella::btConfermaClick);
    connect(annulla, &QPushButton::clicked, this, &TfrmCercaCartella::btAnnullaClick);
}

void TfrmCercaCartella::btConfermaClick() {
    const QModelIndex scelta = m_albero->currentIndex();
    CartellaScelta = scelta.isValid() ? m_modello->filePath(scelta) : QString();
    accept();
}

void TfrmCercaCartella::btAnnullaClick() {
    CartellaScelta.clear();
    reject();
}

// An empty, missing or non-directory path falls back to "/".
QString cartellaInizioAlbero(const QString& cartellaIniziale) {
    return !cartellaIniziale.isEmpty() && QFileInfo(cartellaIniziale).isDir() ? cartellaIniziale
                                                                              : QStringLiteral("/");
}

QString ScegliCartella(const QString& cartellaIniziale, QWidget* parent) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto* dialogo = new TfrmCercaCartella(cartellaInizioAlbero(cartellaIniziale), parent);
    // The wait cursor covers building the tree; left in place, it would also cover the modal
    // dialog.
    QApplication::restoreOverrideCursor();
    dialogo->exec();
    const QString scelta = dialogo->CartellaScelta;
    dialogo->deleteLater();
    // Cancelling returns the caller's own path, not the fallback: with a missing "/mnt/vecchio"
    // the tree opens at "/", yet "/mnt/vecchio" comes back.
    return scelta.isEmpty() ? cartellaIniziale : scelta;
}

} // namespace zt
