/*
 * Builds message dialogs from a type and a bit set of buttons. CreaFinestraMessaggio measures the
 * texts in the form's font, hands the measures to calcolaLayoutMessaggio and places the widgets at
 * the rectangles it returns; MostraMessaggioPos then moves the dialog and runs it modally. The
 * button table is indexed by bit number and drives captions, object names and results. Caption
 * widths are shared by all dialogs through one static cache.
 */
#include "ui/FinestraMessaggio.h"

#include "ui/MessaggiQt.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <memory>

namespace zt {
namespace {

constexpr const char* kRisultato = "zt_risultato";
// Property set to true on the one button that Esc presses; keyPressEvent looks for it.
constexpr const char* kAnnulla = "zt_annulla";

// `nome` becomes the button's object name. In `didascalia` an & marks the shortcut letter and is
// not shown. `risultato` is what the dialog returns when the button is clicked.
struct Pulsante {
    const char* nome;
    const char* didascalia;
    int risultato;
};

// Bit order of the button set.
constexpr Pulsante kPulsanti[numeroTipiPulsante] = {{"Yes", "&Si", mrYes},
                                                    {"No", "&No", mrNo},
                                                    {"OK", "OK", mrOk},
                                                    {"Cancel", "Annulla", mrCancel},
                                                    {"Abort", "&Annulla", mrAbort},
                                                    {"Retry", "&Riprova", mrRetry},
                                                    {"Ignore", "&Ignora", mrIgnore},
                                                    {"All", "&Tutti", mrAll},
                                                    {"NoToAll", "N&o a tutti", mrNoToAll},
                                                    {"YesToAll", "Si a tutti", mrYesToAll},
                                                    {"Help", "&Aiuto", mrNone}};

// Starts as all zeros, and zero means not yet measured. CreaFinestraMessaggio fills it;
// cacheDidascalie exposes it read-only.
std::array<int, numeroTipiPulsante>& cache() {
    static std::array<int, numeroTipiPulsante> valori{};
    return valori;
}

QStyle::StandardPixmap iconaTipo(int tipo) {
    switch (tipo) {
    case mtWarning:
        return QStyle::SP_MessageBoxWarning;
    case mtError:
        return QStyle::SP_MessageBoxCritical;
    case mtInformation:
        return QStyle::SP_MessageBoxInformation;
    case mtConfirmation:
        return QStyle::SP_MessageBoxQuestion;
    // Stands for no icon; the builder asks for an icon only for the four types above.
    default:
        return QStyle::SP_CustomBase;
    }
}

// Returns the first bit of the preference list that is in the set, so the order of the list is the
// priority; -1 when none is there.
int bitPresente(unsigned pulsanti, std::initializer_list<int> preferiti) {
    for (int bit : preferiti)
        if (pulsanti & (1u << bit))
            return bit;
    return -1;
}

// A frame like the one the window manager gives the other windows, when one is known.
QMargins corniceStimata() {
    // The first visible top-level window serves as the model. A frame starting at (100, 100)
    // around a client area at (104, 130) gives a left margin of 4 and a top margin of 30. With no
    // visible window the margins are zero.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->isWindow()) {
            const QRect f = w->frameGeometry();
            const QRect g = w->geometry();
            return QMargins(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(),
                            f.bottom() - g.bottom());
        }
    }
    return {};
}

} // namespace

// CustomizeWindowHint switches off the default decorations, leaving just the title and close box
// listed here. The font is the one the application uses for QMessageBox, and the measuring later
// relies on it.
TMessageForm::TMessageForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint) {
    setObjectName(QStringLiteral("TMessageForm"));
    setFont(QApplication::font("QMessageBox"));
}

void TMessageForm::reject() {
    // QDialog's own reject would end with 0, which is also the value of mrNone and would not tell
    // a closing from no answer.
    done(mrCancel);
}

void TMessageForm::keyPressEvent(QKeyEvent* evento) {
    if (evento->key() == Qt::Key_Escape && evento->modifiers() == Qt::NoModifier) {
        // Esc answers only through the cancel button; without one it does nothing.
        for (auto* b : findChildren<QPushButton*>()) {
            if (b->property(kAnnulla).toBool()) {
                b->click();
                return;
            }
        }
        // Accepted without passing it on, because QDialog's handler would close the dialog on Esc.
        evento->accept();
        return;
    }
    QDialog::keyPressEvent(evento);
}

// The caption a customer reads too: in the language chosen at the login window.
QString titoloMessaggio(int tipo) {
    switch (tipo) {
    case mtWarning:
        return QCoreApplication::translate("Cliente", "Attenzione");
    case mtError:
        return QCoreApplication::translate("Cliente", "Errore");
    case mtInformation:
        return QCoreApplication::translate("Cliente", "Informazione");
    case mtConfirmation:
        return QCoreApplication::translate("Cliente", "Conferma");
    default:
        return titoloApplicazione();
    }
}

// `bit` is a position in the table, 0 to numeroTipiPulsante - 1, and not a mask; it is not checked
// here or in the two functions below.
QString didascaliaPulsante(int bit) {
    return QString::fromUtf8(kPulsanti[bit].didascalia);
}
QString nomePulsante(int bit) {
    return QString::fromLatin1(kPulsanti[bit].nome);
}
int risultatoPulsante(int bit) {
    return kPulsanti[bit].risultato;
}
const std::array<int, numeroTipiPulsante>& cacheDidascalie() {
    return cache();
}

TMessageForm* CreaFinestraMessaggio(const QString& messaggio, int tipo, unsigned pulsanti) {
    // Owned by the smart pointer until the end, so an exception while building frees the form and
    // the children made so far.
    auto form = std::make_unique<TMessageForm>();
    form->setLayoutDirection(QGuiApplication::layoutDirection());
    const QFontMetrics fm(form->font());
    const bool destraSinistra = QGuiApplication::layoutDirection() == Qt::RightToLeft;
    const int direzione = destraSinistra ? Qt::AlignRight : Qt::AlignLeft;

    const QString alfabeto = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    MisureMessaggio m;
    // Average letter width over the 52 letters of both cases.
    m.larghezzaMedia = fm.horizontalAdvance(alfabeto) / 52;
    m.altezzaMedia = fm.height();
    for (int bit = 0; bit < numeroTipiPulsante; ++bit) {
        // Each caption is measured once per run, and only when a dialog first needs it.
        // TextShowMnemonic keeps the & out of the width, so a caption 20 pixels wide is stored as
        // 28.
        if ((pulsanti & (1u << bit)) && cache()[bit] == 0) {
            const QRect r =
                fm.boundingRect(QRect(), Qt::TextSingleLine | Qt::TextShowMnemonic | direzione,
                                didascaliaPulsante(bit));
            cache()[bit] = r.width() + 8;
        }
    }
    // Copied after the loop, so the widths just measured are included.
    m.didascalie = cache();
    const QScreen* schermo = QGuiApplication::primaryScreen();
    // The fixed size keeps the layout computable when Qt reports no screen.
    m.schermo = schermo ? schermo->geometry().size() : QSize(1024, 768);
    // The message wraps at half the screen width, for example at 960 pixels on a 1920-pixel
    // screen; the height is left open and follows from the text.
    const QRect testo =
        fm.boundingRect(QRect(0, 0, m.schermo.width() / 2, 0),
                        Qt::TextWordWrap | Qt::TextExpandTabs | direzione, messaggio);
    m.testo = testo.size();
    // The range test relies on the four types with an icon having consecutive values.
    m.icona = tipo >= mtWarning && tipo <= mtConfirmation;
    m.pulsanti = pulsanti;
    m.cornice = corniceStimata();
    m.destraSinistra = destraSinistra;
    const LayoutMessaggio l = calcolaLayoutMessaggio(m);

    form->setWindowTitle(titoloMessaggio(tipo));
    form->setFixedSize(l.client);
    form->move(l.finestra.topLeft());

    if (m.icona) {
        auto* immagine = new QLabel(form.get());
        immagine->setObjectName(QStringLiteral("Image"));
        immagine->setGeometry(l.icona);
        immagine->setPixmap(form->style()->standardIcon(iconaTipo(tipo)).pixmap(32, 32));
    }
    auto* etichetta = new QLabel(form.get());
    etichetta->setObjectName(QStringLiteral("Message"));
    etichetta->setWordWrap(true);
    // Plain text shows any markup in the message literally, and matches the way it was measured.
    etichetta->setTextFormat(Qt::PlainText);
    etichetta->setMargin(0);
    etichetta->setIndent(0);
    etichetta->setAlignment(Qt::AlignTop | (destraSinistra ? Qt::AlignRight : Qt::AlignLeft));
    etichetta->setText(messaggio);
    etichetta->setGeometry(l.messaggio);

    // Preference for the default is OK, Yes, Retry; for Esc it is Cancel, No, OK. With Yes and No
    // (bits 0 and 1, set value 3) Enter starts on Yes and Esc presses No. With OK alone one button
    // plays both parts. With none of these the value is -1, which matches no button.
    const int predefinito = bitPresente(pulsanti, {2, 0, 5});
    const int annulla = bitPresente(pulsanti, {3, 1, 2});
    QPushButton* daFocalizzare = nullptr;
    for (const PosizionePulsante& p : l.pulsanti) {
        auto* b = new QPushButton(didascaliaPulsante(p.bit), form.get());
        b->setObjectName(nomePulsante(p.bit));
        b->setGeometry(p.rettangolo);
        b->setProperty(kRisultato, risultatoPulsante(p.bit));
        b->setProperty(kAnnulla, p.bit == annulla);
        b->setDefault(p.bit == predefinito);
        if (p.bit == predefinito)
            daFocalizzare = b;
        // The raw pointer is valid in the click handler because the button is a child of the form
        // and dies with it.
        TMessageForm* f = form.get();
        const int risultato = risultatoPulsante(p.bit);
        // Help has result 0 and keeps the dialog open; there is no help viewer to call.
        if (risultato != mrNone)
            QObject::connect(b, &QPushButton::clicked, f, [f, risultato] { f->done(risultato); });
    }
    // Focus is given after all buttons exist, so the order of creation does not decide it.
    if (daFocalizzare)
        daFocalizzare->setFocus();
    return form.release();
}

int MostraMessaggioPos(const QString& messaggio, int tipo, unsigned pulsanti, int contestoAiuto,
                       int x, int y, const QString& fileAiuto) {
    // Takes over the form from the builder and frees it once exec has returned the result.
    std::unique_ptr<TMessageForm> form(CreaFinestraMessaggio(messaggio, tipo, pulsanti));
    form->setProperty("HelpContext", contestoAiuto);
    form->setProperty("HelpFile", fileAiuto);
    QPoint pos = form->pos();
    // Zero is a real coordinate at the screen edge, so only negative values leave the axis as the
    // layout set it.
    if (x >= 0)
        pos.setX(x);
    if (y >= 0)
        pos.setY(y);
    form->move(pos);
    return form->exec();
}

int MostraMessaggio(const QString& messaggio, int tipo, unsigned pulsanti, int contestoAiuto) {
    return MostraMessaggioPos(messaggio, tipo, pulsanti, contestoAiuto, -1, -1, QString());
}

} // namespace zt
