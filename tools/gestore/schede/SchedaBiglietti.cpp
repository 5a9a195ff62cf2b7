/*
 * Runs the tickets' tab: a form that creates a batch, and a filtered list on which tickets are
 * sold, cancelled, exported and printed. The buttons' slots call BigliettiGestore inside prova(),
 * so a refusal becomes a warning. aggiorna() is the centre: it fills m_righe and the table
 * together, and the selection, the export and the choice of the batch to print all read m_righe
 * afterwards. Actions that change tickets therefore end by calling it.
 */
#include "SchedaBiglietti.h"

#include "Moduli.h"
#include "gestore/archivio/Csv.h"
#include "gestore/archivio/Operazione.h"
#include "gestore/archivio/StampaBiglietti.h"
#include "platform/clock/IClock.h"
#include "platform/messages/IMessaggi.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>

namespace zt::gestore {

namespace {

// The values are the positions of the entries in m_validita (0 to 3), so this order and that of
// addItems must change together.
enum Validita { Nessuna, FinoAl, Ore, Giorni };

} // namespace

SchedaBiglietti::SchedaBiglietti(BigliettiGestore& biglietti, IMessaggi& messaggi,
                                 std::function<QString()> negozio, QWidget* parent,
                                 SceltaFile sceltaFile, Stampante stampante)
    : QWidget(parent), m_biglietti(biglietti), m_messaggi(messaggi), m_negozio(std::move(negozio)),
      m_sceltaFile(std::move(sceltaFile)), m_stampante(std::move(stampante)) {
    // An empty function means the caller passed none, and the real dialog is used. It returns an
    // empty path when the operator cancels, which esporta() and salvaPdf() take as nothing to do;
    // a function passed in has to do the same.
    if (!m_sceltaFile)
        m_sceltaFile = [this](const QString& titolo, const QString& nome, const QString& filtro) {
            return QFileDialog::getSaveFileName(this, titolo, nome, filtro);
        };
    // The contract is that `disegna` runs only once a printer is chosen, and that the result tells
    // whether it ran: stampa() marks the batch as printed on true alone. A4 is set before the
    // dialog opens, as its starting choice.
    if (!m_stampante)
        m_stampante = [this](const std::function<void(QPagedPaintDevice&)>& disegna) {
            QPrinter printer(QPrinter::HighResolution);
            printer.setPageSize(QPageSize(QPageSize::A4));
            QPrintDialog dialogo(&printer, this);
            dialogo.setWindowTitle(QStringLiteral("Stampa dei biglietti"));
            if (dialogo.exec() != QDialog::Accepted)
                return false;
            disegna(printer);
            return true;
        };

    m_quanti = new QSpinBox(this);
    m_quanti->setObjectName(QStringLiteral("quanti"));
    // The form's label states this range as fixed text, "1-500", so a change of massimoLotto has
    // to be made there too.
    m_quanti->setRange(1, massimoLotto);
    m_quanti->setValue(10);
    m_inEuro = new QRadioButton(QStringLiteral("Euro"), this);
    m_inEuro->setObjectName(QStringLiteral("inEuro"));
    m_inEuro->setChecked(true);
    m_inMinuti = new QRadioButton(QStringLiteral("Minuti alla tariffa attuale"), this);
    m_inMinuti->setObjectName(QStringLiteral("inMinuti"));
    m_euro = new QDoubleSpinBox(this);
    m_euro->setObjectName(QStringLiteral("euro"));
    // Starting from one cent, a value of zero cannot be entered.
    m_euro->setRange(0.01, 1000.0);
    m_euro->setDecimals(2);
    m_euro->setValue(3.0);
    m_minuti = new QSpinBox(this);
    m_minuti->setObjectName(QStringLiteral("minuti"));
    m_minuti->setRange(1, 100000);
    m_minuti->setValue(60);
    m_validita = new QComboBox(this);
    m_validita->setObjectName(QStringLiteral("validita"));
    m_validita->addItems({QStringLiteral("Nessuna scadenza"), QStringLiteral("Fino al giorno"),
                          QStringLiteral("Ore dal primo accesso"),
                          QStringLiteral("Giorni dal primo accesso")});
    // One month from the clock's today; a day the next month lacks falls back to its last one, so
    // 31 January proposes the end of February.
    m_finoAl = new QDateEdit(m_biglietti.clock().adesso().date().addMonths(1), this);
    m_finoAl->setObjectName(QStringLiteral("finoAl"));
    m_finoAl->setCalendarPopup(true);
    m_finoAl->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    m_durata = new QSpinBox(this);
    m_durata->setObjectName(QStringLiteral("durata"));
    // One box for hours and days, with the unit given by m_validita. The ceiling is 366 * 24 =
    // 8784.
    m_durata->setRange(1, 366 * 24);
    m_durata->setValue(24);
    m_modello = campo(QStringLiteral("modello"), this);
    m_modello->setPlaceholderText(QStringLiteral("Codice del cliente modello"));
    auto* crea = pulsante(QStringLiteral("Crea lotto"), QStringLiteral("btCrea"), this);

    auto* valore = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{m_inEuro, m_euro, m_inMinuti, m_minuti})
        valore->addWidget(w);
    auto* validita = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{m_validita, m_finoAl, m_durata})
        validita->addWidget(w);
    auto* gruppo = new QGroupBox(QStringLiteral("Nuovo lotto"), this);
    auto* modulo = new QFormLayout(gruppo);
    modulo->addRow(QStringLiteral("Biglietti (1-500)"), m_quanti);
    modulo->addRow(QStringLiteral("Valore"), valore);
    modulo->addRow(QStringLiteral("Validità"), validita);
    modulo->addRow(QStringLiteral("Diritti come il cliente"), m_modello);
    modulo->addRow(QString(), crea);

    m_filtroLotto = campo(QStringLiteral("filtroLotto"), this);
    m_filtroLotto->setPlaceholderText(QStringLiteral("Lotto"));
    m_filtroStato = new QComboBox(this);
    m_filtroStato->setObjectName(QStringLiteral("filtroStato"));
    // aggiorna() treats position 0 as no filter and passes any other entry's text on as the state,
    // so "Tutti" must stay first and the others must remain the statoBiglietto texts.
    m_filtroStato->addItems({QStringLiteral("Tutti"), statoBiglietto::daVendere,
                             statoBiglietto::venduto, statoBiglietto::inUso,
                             statoBiglietto::esaurito, statoBiglietto::scaduto,
                             statoBiglietto::annullato});
    auto* aggiorna = pulsante(QStringLiteral("Aggiorna"), QStringLiteral("btAggiorna"), this);
    auto* vendi = pulsante(QStringLiteral("Segna venduto"), QStringLiteral("btVendi"), this);
    auto* annulla =
        pulsante(QStringLiteral("Annulla biglietto"), QStringLiteral("btAnnulla"), this);
    auto* esporta = pulsante(QStringLiteral("Esporta CSV"), QStringLiteral("btEsporta"), this);
    auto* pdf = pulsante(QStringLiteral("PDF del lotto"), QStringLiteral("btPdf"), this);
    auto* stampa = pulsante(QStringLiteral("Stampa lotto"), QStringLiteral("btStampa"), this);
    m_elenco =
        tabella({QStringLiteral("Lotto"), QStringLiteral("Login"), QStringLiteral("Stato"),
                 QStringLiteral("Valore"), QStringLiteral("Residuo"), QStringLiteral("Validità"),
                 QStringLiteral("Creato"), QStringLiteral("Stampato"),
                 QStringLiteral("Primo accesso"), QStringLiteral("Scadenza")},
                QStringLiteral("elenco"), this);

    auto* filtri = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{m_filtroLotto, m_filtroStato, aggiorna, vendi,
                                                      annulla, esporta, pdf, stampa})
        filtri->addWidget(w);
    auto* tutto = new QVBoxLayout(this);
    tutto->addWidget(gruppo);
    tutto->addLayout(filtri);
    tutto->addWidget(m_elenco, 1);

    connect(crea, &QPushButton::clicked, this, &SchedaBiglietti::crea);
    connect(aggiorna, &QPushButton::clicked, this, &SchedaBiglietti::aggiorna);
    connect(vendi, &QPushButton::clicked, this, &SchedaBiglietti::vendi);
    connect(annulla, &QPushButton::clicked, this, &SchedaBiglietti::annulla);
    connect(esporta, &QPushButton::clicked, this, &SchedaBiglietti::esporta);
    connect(pdf, &QPushButton::clicked, this, &SchedaBiglietti::salvaPdf);
    connect(stampa, &QPushButton::clicked, this, &SchedaBiglietti::stampa);
    connect(m_validita, &QComboBox::currentIndexChanged, this,
            &SchedaBiglietti::aggiornaCampiValidita);
    // The two radio buttons have the same parent, so Qt unchecks one when the other is checked,
    // and the signal of one is enough for both.
    connect(m_inEuro, &QRadioButton::toggled, this, &SchedaBiglietti::aggiornaCampiValidita);
    // The starting values were set before the connections, so no signal has enabled or disabled
    // the fields yet.
    aggiornaCampiValidita();
}

// At most one of m_finoAl and m_durata is enabled, and neither with "Nessuna scadenza"; of the
// euro and minutes boxes exactly one is.
void SchedaBiglietti::aggiornaCampiValidita() {
    m_finoAl->setEnabled(m_validita->currentIndex() == FinoAl);
    m_durata->setEnabled(m_validita->currentIndex() == Ore || m_validita->currentIndex() == Giorni);
    m_euro->setEnabled(m_inEuro->isChecked());
    m_minuti->setEnabled(!m_inEuro->isChecked());
}

// All in one guarded action: an exception at any step skips the rest, and the form keeps its
// values for another try. Disabled fields are copied as well; inMinuti, regola and inGiorni tell
// which values were chosen.
void SchedaBiglietti::crea() {
    prova(m_messaggi, [this] {
        DatiLotto d;
        d.quanti = m_quanti->value();
        d.inMinuti = m_inMinuti->isChecked();
        d.euro = m_euro->value();
        d.minuti = m_minuti->value();
        const int v = m_validita->currentIndex();
        // Hours and days share one rule and differ only by inGiorni: "Giorni dal primo accesso"
        // with 3 gives DopoPrimoAccesso, durata 3, inGiorni true.
        d.regola = v == Nessuna  ? RegolaValidita::Nessuna
                   : v == FinoAl ? RegolaValidita::FinoAl
                                 : RegolaValidita::DopoPrimoAccesso;
        d.finoAl = m_finoAl->date();
        d.durata = m_durata->value();
        d.inGiorni = v == Giorni;
        bool ok = false;
        d.idModello = m_modello->text().trimmed().toInt(&ok);
        // Empty or non-numeric text stops here, before crea() is called, so no batch is made.
        if (!ok)
            throw ErroreDati(QStringLiteral("Indicare il codice del cliente modello."));
        const LottoCreato lotto = m_biglietti.crea(d);
        // The filters are moved to the new batch, in any state, so that the list shows it and
        // "Stampa lotto" finds its number even with no row selected.
        m_filtroLotto->setText(QString::number(lotto.Lotto));
        m_filtroStato->setCurrentIndex(0);
        // It has a prova() of its own, so a failed reload is told separately and the message about
        // the created batch still follows.
        aggiorna();
        m_messaggi.MostraMessaggio(QStringLiteral("Creato il lotto %1: %2 biglietti. Stamparlo "
                                                  "con \"Stampa lotto\" o \"PDF del lotto\".")
                                       .arg(lotto.Lotto)
                                       .arg(lotto.biglietti.size()),
                                   mtInformation, mbOK);
    });
}

// Keeps row r of the table equal to m_righe[r], which loginScelto() and lottoScelto() depend on;
// sorting the table by itself would break that. A bad filter or a failed read throws before
// m_righe is assigned, so the old list stays whole.
void SchedaBiglietti::aggiorna() {
    prova(m_messaggi, [this] {
        qint32 lotto = 0;
        if (!m_filtroLotto->text().trimmed().isEmpty()) {
            bool ok = false;
            lotto = m_filtroLotto->text().trimmed().toInt(&ok);
            // A typed 0 is refused like a negative number or a word, so a 0 passed to elenco() can
            // only come from an empty field.
            if (!ok || lotto <= 0)
                throw ErroreDati(
                    QStringLiteral("Lotto non valido: \"%1\".").arg(m_filtroLotto->text()));
        }
        const QString stato =
            m_filtroStato->currentIndex() == 0 ? QString() : m_filtroStato->currentText();
        m_righe = m_biglietti.elenco(lotto, stato);
        // Taken once, so that every row's state is judged at the same instant.
        const QDateTime adesso = m_biglietti.clock().adesso();
        const QString formato = QStringLiteral("dd/MM/yyyy HH:mm");
        // Has to precede riempiRiga(), which writes only into existing rows; it also drops the
        // rows left over from a longer list.
        m_elenco->setRowCount(int(m_righe.size()));
        for (int r = 0; r < m_righe.size(); ++r) {
            const RigaBiglietto& b = m_righe[r];
            // The state shown is the one worked out for this instant by statoEffettivo(). A date
            // not set yet is an invalid QDateTime and gives an empty cell.
            riempiRiga(m_elenco, r,
                       {QString::number(b.Lotto), b.Login, statoEffettivo(b, adesso),
                        euro(b.Valore), euro(b.Saldo), BigliettiGestore::testoValidita(b),
                        b.Creato.toString(formato), b.Stampato.toString(formato),
                        b.PrimoAccesso.toString(formato), b.Scadenza.toString(formato)});
        }
        m_elenco->resizeColumnsToContents();
    });
}

// Empty when no row is selected, which the callers check for. value() returns a default row if the
// index is outside m_righe.
QString SchedaBiglietti::loginScelto() const {
    const auto scelte = m_elenco->selectedItems();
    return scelte.isEmpty() ? QString() : m_righe.value(scelte.first()->row()).Login;
}

// The selected ticket wins over the filter: with a ticket of batch 7 selected and 9 typed, the
// result is 7. With no selection, empty or non-numeric text gives 0, and the callers refuse
// anything not above 0.
qint32 SchedaBiglietti::lottoScelto() const {
    const auto scelte = m_elenco->selectedItems();
    if (!scelte.isEmpty())
        return m_righe.value(scelte.first()->row()).Lotto;
    return m_filtroLotto->text().trimmed().toInt();
}

void SchedaBiglietti::annulla() {
    const QString login = loginScelto();
    if (login.isEmpty()) {
        m_messaggi.MostraMessaggio(QStringLiteral("Selezionare il biglietto da annullare."),
                                   mtWarning, mbOK);
        return;
    }
    if (!conferma(m_messaggi, QStringLiteral("Annullare il biglietto %1? Non potrà più accedere; "
                                             "una sessione in corso finisce normalmente.")
                                  .arg(login)))
        return;
    // The list is reloaded only after a success; after a refusal the table and the selection stay
    // as they were.
    if (prova(m_messaggi, [&] { m_biglietti.annulla(login); }))
        aggiorna();
}

// Unlike annulla(), it asks for no confirmation.
void SchedaBiglietti::vendi() {
    const QString login = loginScelto();
    if (login.isEmpty()) {
        m_messaggi.MostraMessaggio(QStringLiteral("Selezionare il biglietto venduto."), mtWarning,
                                   mbOK);
        return;
    }
    if (prova(m_messaggi, [&] { m_biglietti.vendi(login); }))
        aggiorna();
}

// Exports the rows as last loaded, not a new reading: a filter typed without pressing "Aggiorna"
// does not count. The states are worked out at the time of the export, so one may differ from the
// table's.
void SchedaBiglietti::esporta() {
    const QString percorso =
        m_sceltaFile(QStringLiteral("Esporta i biglietti"), QStringLiteral("biglietti.csv"),
                     QStringLiteral("File CSV (*.csv)"));
    if (percorso.isEmpty())
        return;
    if (prova(m_messaggi, [&] {
            salvaCsv(percorso, BigliettiGestore::csv(m_righe, m_biglietti.clock().adesso()));
        }))
        m_messaggi.MostraMessaggio(
            QStringLiteral("Esportati %1 biglietti in %2").arg(m_righe.size()).arg(percorso),
            mtInformation, mbOK);
}

void SchedaBiglietti::salvaPdf() {
    const qint32 lotto = lottoScelto();
    if (lotto <= 0) {
        m_messaggi.MostraMessaggio(QStringLiteral("Selezionare un biglietto del lotto o "
                                                  "indicare il lotto."),
                                   mtWarning, mbOK);
        return;
    }
    const QString percorso = m_sceltaFile(QStringLiteral("PDF dei biglietti"),
                                          QStringLiteral("biglietti-lotto-%1.pdf").arg(lotto),
                                          QStringLiteral("File PDF (*.pdf)"));
    if (percorso.isEmpty())
        return;
    if (prova(m_messaggi, [&] {
            // The order matters: if reading the tickets or writing the file throws,
            // segnaStampato() is not reached and the batch is not marked.
            salvaPdfBiglietti(percorso, m_biglietti.perStampa(lotto), m_negozio());
            m_biglietti.segnaStampato(lotto);
        }))
        aggiorna();
}

void SchedaBiglietti::stampa() {
    const qint32 lotto = lottoScelto();
    if (lotto <= 0) {
        m_messaggi.MostraMessaggio(QStringLiteral("Selezionare un biglietto del lotto o "
                                                  "indicare il lotto."),
                                   mtWarning, mbOK);
        return;
    }
    if (prova(m_messaggi, [&] {
            // Read before the dialog opens, so an archive failure is told before the operator
            // picks a printer.
            const auto biglietti = m_biglietti.perStampa(lotto);
            // Cancelling the dialog gives false: the batch stays unmarked, but prova() still
            // succeeds, so the list is reloaded anyway.
            if (m_stampante(
                    [&](QPagedPaintDevice& d) { disegnaBiglietti(d, biglietti, m_negozio()); }))
                m_biglietti.segnaStampato(lotto);
        }))
        aggiorna();
}

// The first reading waits until the tab is shown, so building the window does not query the
// tickets. The flag is set before aggiorna(), so a failed reading is not repeated at each return
// to the tab; "Aggiorna" tries again.
void SchedaBiglietti::showEvent(QShowEvent* evento) {
    QWidget::showEvent(evento);
    if (!m_caricato) {
        m_caricato = true;
        aggiorna();
    }
}

} // namespace zt::gestore
