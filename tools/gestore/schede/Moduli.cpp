/*
 * Makes the widgets the archive tabs have in common and runs their actions. prova() is where
 * exceptions turn into messages, and esportaCsv() relies on it. Each widget made here gets a
 * parent, which deletes it.
 */
#include "Moduli.h"

#include "gestore/archivio/Csv.h"

#include "platform/messages/IMessaggi.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <exception>

namespace zt::gestore {

// Only std::exception is caught, and its text is read as UTF-8, so messages thrown must be in that
// encoding.
bool prova(IMessaggi& messaggi, const std::function<void()>& azione) {
    try {
        azione();
        return true;
    } catch (const std::exception& e) {
        messaggi.MostraMessaggio(QString::fromUtf8(e.what()), mtWarning, mbOK);
        return false;
    }
}

void esportaCsv(IMessaggi& messaggi, const QString& percorso, const std::function<QString()>& testo,
                const QString& riuscita) {
    if (percorso.isEmpty())
        return;
    // testo() runs inside the guarded action: a failure while building the text is told like one
    // while writing, and the success message needs both to work.
    if (prova(messaggi, [&] { salvaCsv(percorso, testo()); }))
        messaggi.MostraMessaggio(riuscita, mtInformation, mbOK);
}

void impaginaConTotali(QWidget* scheda, const QList<QWidget*>& filtri, QTableWidget* elenco,
                       QTableWidget* totali) {
    auto* riga = new QHBoxLayout;
    for (QWidget* w : filtri)
        riga->addWidget(w);
    auto* tutto = new QVBoxLayout(scheda);
    tutto->addLayout(riga);
    // Stretch 3 against 1: the list takes about three quarters of the height the two tables share.
    tutto->addWidget(elenco, 3);
    tutto->addWidget(new QLabel(QStringLiteral("Totali per giorno"), scheda));
    tutto->addWidget(totali, 1);
}

bool conferma(IMessaggi& messaggi, const QString& domanda) {
    return messaggi.MostraMessaggio(domanda, mtConfirmation, mbYes | mbNo) == mrYes;
}

QPushButton* pulsante(const QString& testo, const QString& nome, QWidget* padre) {
    auto* p = new QPushButton(testo, padre);
    p->setObjectName(nome);
    return p;
}

QLineEdit* campo(const QString& nome, QWidget* padre) {
    auto* c = new QLineEdit(padre);
    c->setObjectName(nome);
    return c;
}

QTableWidget* tabella(const QStringList& titoli, const QString& nome, QWidget* padre) {
    auto* t = new QTableWidget(0, int(titoli.size()), padre);
    t->setObjectName(nome);
    t->setHorizontalHeaderLabels(titoli);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->verticalHeader()->hide();
    t->horizontalHeader()->setStretchLastSection(true);
    return t;
}

// The row must exist already, so callers set the row count first. The table owns the items and
// deletes those they replace.
void riempiRiga(QTableWidget* t, int riga, const QStringList& testi) {
    for (int c = 0; c < testi.size(); ++c)
        t->setItem(riga, c, new QTableWidgetItem(testi[c]));
}

QString euro(double importo) {
    // On a system with a decimal comma, 3.5 becomes "€ 3,50".
    return QStringLiteral("€ ") + QLocale::system().toString(importo, 'f', 2);
}

} // namespace zt::gestore
