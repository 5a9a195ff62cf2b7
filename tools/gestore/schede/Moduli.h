#pragma once

#include <QList>
#include <QString>
#include <functional>

class QLineEdit;
class QPushButton;
class QTableWidget;
class QWidget;

namespace zt {
class IMessaggi;
}

namespace zt::gestore {

// Small pieces the archive tabs share.

// Runs an operator's action; a refusal or an archive failure becomes a warning with its
// Italian text, and the fields keep what the operator typed. True when the action succeeded.
bool prova(IMessaggi& messaggi, const std::function<void()>& azione);
// Writes the CSV `testo()` to `percorso` (empty: the operator cancelled, nothing done) and
// tells the operator `riuscita`; a failure is told as prova() tells it.
void esportaCsv(IMessaggi& messaggi, const QString& percorso, const std::function<QString()>& testo,
                const QString& riuscita);
// Asks a yes/no question; true on Yes.
bool conferma(IMessaggi& messaggi, const QString& domanda);
// A push button with an object name (tests find the widgets by name).
QPushButton* pulsante(const QString& testo, const QString& nome, QWidget* padre);
QLineEdit* campo(const QString& nome, QWidget* padre);
// A read-only table with whole-row selection.
QTableWidget* tabella(const QStringList& titoli, const QString& nome, QWidget* padre);
// Fills row `riga` of the table with the texts, one per column.
void riempiRiga(QTableWidget* tabella, int riga, const QStringList& testi);
// Lays `scheda` out as the history tabs are: a row of filters (the widgets in order), the list,
// and below it "Totali per giorno" with the totals.
void impaginaConTotali(QWidget* scheda, const QList<QWidget*>& filtri, QTableWidget* elenco,
                       QTableWidget* totali);
// Euro with two decimals in the system's format, after "€ ".
QString euro(double importo);

} // namespace zt::gestore
