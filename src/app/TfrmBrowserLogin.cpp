/*
 * Shows the customer's window, either a centred login form or a narrow yellow strip with the clock
 * and the exit button. The constructor builds the widgets, then creates the CicloFinestra and runs
 * its FormCreate, because the sequences work back on the widgets through IVistaFinestra. Clicks on
 * the login and exit buttons, Enter in the fields and timer ticks go to the session handler held
 * there, and have no effect while it is null. UtenteConnesso in the session's state picks the
 * form, and ImpostaFinestra applies it to the lock, widgets, size and colours together. Language
 * changes pass through ritraduci and applicaVerso.
 */
#include "app/TfrmBrowserLogin.h"

#include "app/FormaFinestra.h"
#include "app/TempiAvvio.h"
#include "core/Lingue.h"
#include "core/Parti.h"
#include "platform/desktop/IDesktopLock.h"
#include "ui/IconaStile.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

namespace zt {
namespace {

constexpr QRgb giallo = qRgb(255, 255, 0);
// The customer's texts: Italian sources of their translations (context "Cliente").
constexpr const char* testoAccesso =
    QT_TRANSLATE_NOOP("Cliente", "Digitare Nome Utente e Password o inserire la Smart Card");
constexpr const char* testoFuoriServizio =
    QT_TRANSLATE_NOOP("Cliente", "POSTAZIONE FUORI SERVIZIO");
constexpr const char* testoNomeUtente = QT_TRANSLATE_NOOP("Cliente", "Nome Utente");
constexpr const char* testoEtichettaPassword = QT_TRANSLATE_NOOP("Cliente", "Password");
constexpr const char* testoAccedi = QT_TRANSLATE_NOOP("Cliente", "Accedi");
constexpr const char* testoUscita = QT_TRANSLATE_NOOP("Cliente", "Uscita");
constexpr const char* testoProgrammi = QT_TRANSLATE_NOOP("Cliente", "Programmi");
constexpr const char* testoAutenticazione = QT_TRANSLATE_NOOP("Cliente", "Autenticazione");
constexpr const char* testoLingua = QT_TRANSLATE_NOOP("Cliente", "Lingua");

// Translates at the moment of the call, so a label already on screen keeps its old text until
// ritraduci sets it again. With no translation found, Qt returns the Italian source.
QString tradotto(const char* italiano) {
    return QCoreApplication::translate(contestoCliente, italiano);
}
constexpr QRgb campoAttivo = qRgb(255, 255, 204);

QLabel* etichetta(const QString& testo, const char* nome, const QRect& r, QWidget* genitore) {
    auto* l = new QLabel(testo, genitore);
    l->setObjectName(QString::fromLatin1(nome));
    l->setGeometry(r);
    return l;
}

QPushButton* pulsante(const QString& testo, const char* nome, const QRect& r, QWidget* genitore) {
    auto* b = new QPushButton(testo, genitore);
    b->setObjectName(QString::fromLatin1(nome));
    b->setGeometry(r);
    b->setAutoDefault(false);
    return b;
}

// The credential fields keep their text in lower case, as typed.
void forzaMinuscolo(QLineEdit* campo) {
    // textEdited comes only from the user's editing and not from setText, so the correction below
    // does not call this handler again.
    QObject::connect(campo, &QLineEdit::textEdited, campo, [campo](const QString& testo) {
        const QString basso = testo.toLower();
        if (basso != testo) {
            // setText moves the cursor to the end; putting it back lets the customer go on typing
            // in the middle of a word.
            const int cursore = campo->cursorPosition();
            campo->setText(basso);
            campo->setCursorPosition(cursore);
        }
    });
}

} // namespace

TfrmBrowserLogin::TfrmBrowserLogin(ServiziFinestra servizi, IStatoSessione& sessione,
                                   QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint),
      m_sessione(sessione), m_lingua(servizi.lingua) {
    setObjectName(QStringLiteral("frmBrowserLogin"));
    setWindowTitle(QStringLiteral("Login"));
    // Only a starting size: applicaForma replaces it with a fixed one.
    resize(443, 173);
    creaComponenti(servizi.cartellaMemoria);
    osservaTimer();

    // servizi is moved from here, so what the window needs of it (the language and the cache
    // folder) has to be taken earlier.
    m_ciclo = std::make_unique<CicloFinestra>(std::move(servizi), m_sessione.stato(),
                                              static_cast<IVistaFinestra&>(*this));
    // Kept apart from the construction above because ImpostaFinestra reads m_ciclo, which must
    // already be set when the sequence calls back into the window.
    m_ciclo->FormCreate();
}

TfrmBrowserLogin::~TfrmBrowserLogin() {
    // The timers belong to the session and not to the window, so they are stopped explicitly.
    // FormDestroy then runs while the widgets still exist, as its sequence may use them through
    // IVistaFinestra.
    fermaTimerSessione();
    m_ciclo->FormDestroy();
}

void TfrmBrowserLogin::creaComponenti(const QString& cartellaMemoria) {
    m_pcLogin = new QTabWidget(this);
    m_pcLogin->setObjectName(QStringLiteral("pcLogin"));
    // With its tab bar hidden, the single page serves as a panel: showing or hiding m_pcLogin does
    // the same to all the login fields at once.
    m_pcLogin->tabBar()->hide();
    m_pcLogin->setGeometry(4, 4, 287, 125);
    auto* foglio = new QWidget;
    foglio->setObjectName(QStringLiteral("cxTabSheet1"));
    m_pcLogin->addTab(foglio, QString());

    auto* img = etichetta(QString(), "imgLogin", QRect(8, 10, 32, 32), foglio);
    img->setPixmap(IconaStile::pixmap(cartellaMemoria, QStyle::SP_DirHomeIcon, 32, this,
                                      [img](const QPixmap& nuova) { img->setPixmap(nuova); }));
    m_etUtente = etichetta(tradotto(testoNomeUtente), "Label9", QRect(50, 6, 100, 14), foglio);
    m_teUtente = creaCampo("teUtente", foglio);
    m_teUtente->setGeometry(50, 22, 220, 21);
    m_etPassword =
        etichetta(tradotto(testoEtichettaPassword), "label2", QRect(50, 46, 100, 14), foglio);
    m_password = creaCampo("Password", foglio);
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setGeometry(50, 62, 220, 21);
    m_suggerimento = etichetta(tradotto(testoAccesso), "Label1", QRect(8, 88, 268, 28), foglio);
    m_suggerimento->setWordWrap(true);

    m_btConferma = pulsante(tradotto(testoAccedi), "btConferma", QRect(210, 130, 80, 25), this);
    m_btConfig = pulsante(QStringLiteral("Config."), "btConfig", QRect(3, 130, 80, 25), this);
    // Must follow the tab widget and the two buttons: with a right-to-left language it mirrors
    // them straight away.
    creaSceltaLingua();

    // The clock takes 138 pixels and the exit button the next 38, so the strip fills 176 of the
    // logged-in window's 181. The clock's height of 15 also decides the height of that window,
    // through applicaForma.
    m_stTime = etichetta(QStringLiteral("00.00.00"), "stTime", QRect(0, 0, 138, 15), this);
    m_stTime->setFrameShape(QFrame::Box);
    m_stTime->setAlignment(Qt::AlignCenter);
    m_stTime->setAutoFillBackground(true);
    QPalette p = m_stTime->palette();
    p.setColor(QPalette::Window, QColor(giallo));
    m_stTime->setPalette(p);
    m_stTime->hide();
    m_btLogOut = pulsante(tradotto(testoUscita), "btLogOut", QRect(138, 0, 38, 15), this);
    m_btLogOut->hide();

    m_sbStart = new QToolButton(this);
    m_sbStart->setObjectName(QStringLiteral("sbStart"));
    m_sbStart->setText(tradotto(testoProgrammi));
    m_sbStart->setIcon(IconaStile::pixmap(
        cartellaMemoria, QStyle::SP_DesktopIcon, 16, this, [this](const QPixmap& nuova) {
            // pulsanteStartSoloTesto may already have removed the glyph; a picture delivered after
            // that must not bring it back.
            if (m_sbStart->toolButtonStyle() != Qt::ToolButtonTextOnly)
                m_sbStart->setIcon(nuova);
        }));
    m_sbStart->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    QFont f = m_sbStart->font();
    f.setPointSize(10);
    m_sbStart->setFont(f);
    m_sbStart->setGeometry(0, 0, 99, 25);
    m_sbStart->hide();

    // Before the session exists (only while the composition root wires it) events do nothing.
    connect(m_btConferma, &QPushButton::clicked, this, [this] {
        if (IEventiSessione* s = m_ciclo->sessione())
            s->btConfermaClick(true);
    });
    connect(m_btLogOut, &QPushButton::clicked, this, [this] {
        if (IEventiSessione* s = m_ciclo->sessione())
            s->btLogoutClick();
    });
    connect(m_btConfig, &QPushButton::clicked, this, [this] { m_ciclo->btConfigClick(); });
}

// Runs before m_ciclo is set. That works because the handlers read the pointer at each timeout,
// not when they are connected.
void TfrmBrowserLogin::osservaTimer() {
    connect(&m_sessione.timerAggiorna(), &QTimer::timeout, this, [this] {
        if (IEventiSessione* s = m_ciclo->sessione())
            s->TimerAggiornaTimer();
    });
    connect(&m_sessione.timerAddebito(), &QTimer::timeout, this, [this] {
        if (IEventiSessione* s = m_ciclo->sessione())
            s->TimerAddebitoTimer();
    });
    // The session timers act only while a user is logged in: the login starts them and the
    // logout stops them, so the login window is never woken by them.
}

QLineEdit* TfrmBrowserLogin::creaCampo(const char* nome, QWidget* genitore) {
    auto* campo = new QLineEdit(genitore);
    campo->setObjectName(QString::fromLatin1(nome));
    forzaMinuscolo(campo);
    // Focus colours and the Enter key are handled in eventFilter, which compares the field with
    // m_teUtente and m_password; a field made here but not named there gets neither.
    campo->installEventFilter(this);
    return campo;
}

bool TfrmBrowserLogin::eventFilter(QObject* oggetto, QEvent* evento) {
    auto* campo = qobject_cast<QLineEdit*>(oggetto);
    if (!campo || (campo != m_teUtente && campo != m_password))
        return QWidget::eventFilter(oggetto, evento);
    if (evento->type() == QEvent::FocusIn || evento->type() == QEvent::FocusOut) {
        QPalette p = campo->palette();
        // The normal colour is read from the application's palette, since the field's own palette
        // may still hold the highlight.
        p.setColor(QPalette::Base, evento->type() == QEvent::FocusIn
                                       ? QColor(campoAttivo)
                                       : QApplication::palette().color(QPalette::Base));
        campo->setPalette(p);
    } else if (evento->type() == QEvent::KeyPress) {
        const int tasto = static_cast<QKeyEvent*>(evento)->key();
        // Returning false lets the field handle the key itself, so ordinary typing is not touched.
        if (tasto != Qt::Key_Return && tasto != Qt::Key_Enter)
            return false;
        // Enter is swallowed while there is no session. Otherwise the session's handler decides,
        // through its result, whether the field still receives the key.
        IEventiSessione* s = m_ciclo->sessione();
        if (!s)
            return true;
        return campo == m_teUtente ? s->teUtenteKeyPress(tasto) : s->PasswordKeyPress(tasto);
    }
    return false;
}

void TfrmBrowserLogin::showEvent(QShowEvent* evento) {
    QWidget::showEvent(evento);
    // Spontaneous events come from the window system, for example when a minimised window is
    // restored. The flag also stops the second pass caused by show() in abilitaChiusura, so
    // FormShow runs once.
    if (m_mostrata || evento->spontaneous())
        return;
    m_mostrata = true;
    // The form's place needs the window frame, known once the window is on screen.
    applicaForma(m_sessione.stato().UtenteConnesso);
    m_ciclo->FormShow();
    segnaTempo("FormShow");
}

void TfrmBrowserLogin::closeEvent(QCloseEvent* evento) {
    // A refused close leaves the window open. An accepted one also has to request the end of the
    // program, because closing the window does not by itself run the destruction sequence.
    if (!m_ciclo->FormClose()) {
        evento->ignore();
        return;
    }
    evento->accept();
    m_ciclo->richiediFine();
}

// Safe to repeat for the same state. utente matters only when somebody is logged in, and when it
// is null the title is a single space.
void TfrmBrowserLogin::ImpostaFinestra(const RigaUtente* utente) {
    IDesktopLock& lock = m_ciclo->WinLock();
    const bool connesso = m_sessione.stato().UtenteConnesso;
    lock.imposta(ProprietaLock::noStartbutton, true);
    lock.imposta(ProprietaLock::ReplaceStartmenu, connesso);
    m_pcLogin->setVisible(!connesso);
    m_cbLingua->setVisible(!connesso && m_lingua);
    m_stTime->setVisible(connesso);
    m_btLogOut->setVisible(connesso);
    QPalette p = palette();
    if (connesso) {
        setWindowTitle(utente ? utente->Nome + QLatin1Char(' ') + utente->Cognome
                              : QStringLiteral(" "));
        // Removes the time left from the session before, until impostaTestoOrologio supplies a new
        // one.
        m_stTime->clear();
        applicaForma(true);
        abilitaChiusura(false);
        p.setColor(QPalette::Window, QColor(giallo));
    } else {
        // The logout: the next customer starts in the workstation's language.
        if (m_eraConnessa && m_lingua)
            m_lingua->ripristina();
        applicaForma(false);
        setWindowTitle(tradotto(testoAutenticazione));
        abilitaChiusura(true);
        p.setColor(QPalette::Window, QApplication::palette().color(QPalette::Button));
    }
    setAutoFillBackground(true);
    setPalette(p);
    // Stored last, so the test above still sees the previous form. Only a passage from logged in
    // to logged out restores the language; a repeated call on the login form keeps the customer's
    // choice.
    m_eraConnessa = connesso;
}

void TfrmBrowserLogin::applicaForma(bool connesso) {
    const QScreen* schermo = QGuiApplication::primaryScreen();
    const QSize dimensioni = schermo ? schermo->geometry().size() : QSize(1024, 768);
    QMargins cornice;
    // A hidden window has no frame to measure, so the margins stay zero and client and outer
    // rectangles coincide. showEvent repeats the calculation once the window is visible.
    if (isVisible()) {
        const QRect f = frameGeometry();
        const QRect g = geometry();
        cornice = QMargins(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(),
                           f.bottom() - g.bottom());
    }
    const FormaFinestra forma =
        calcolaFormaFinestra(connesso, dimensioni, cornice, m_stTime->height());
    // Qt sizes a window without its frame but moves it by the frame's corner, hence the client
    // size here and the outer corner below.
    setFixedSize(forma.client.size());
    move(forma.esterno.topLeft());
}

void TfrmBrowserLogin::abilitaChiusura(bool abilitata) {
    // Leaving early when nothing changes avoids hiding and showing the window for no reason.
    if (windowFlags().testFlag(Qt::WindowCloseButtonHint) == abilitata)
        return;
    const bool visibile = isVisible();
    const QPoint posizione = pos();
    setWindowFlag(Qt::WindowCloseButtonHint, abilitata);
    // Changing a window flag hides the window in Qt, so one that was visible is put back in its
    // place and shown again.
    if (visibile) {
        move(posizione);
        show();
    }
}

QString TfrmBrowserLogin::testoUtente() const {
    return m_teUtente->text();
}
QString TfrmBrowserLogin::testoPassword() const {
    return m_password->text();
}

void TfrmBrowserLogin::svuotaCredenziali() {
    m_teUtente->clear();
    m_password->clear();
}

void TfrmBrowserLogin::focusPassword() {
    m_password->setFocus();
}
void TfrmBrowserLogin::mostraFuoriServizio(bool fuori) {
    // Remembered so that ritraduci can choose the right message when the language changes.
    m_fuoriServizio = fuori;
    m_suggerimento->setText(tradotto(fuori ? testoFuoriServizio : testoAccesso));
    m_suggerimento->setStyleSheet(fuori ? QStringLiteral("color: #c00000; font-weight: bold;")
                                        : QString());
}

void TfrmBrowserLogin::impostaTestoOrologio(const QString& testo) {
    m_stTime->setText(testo);
}
// Raises the window without activating it; portaInPrimoPiano also asks for the keyboard focus.
void TfrmBrowserLogin::portaInCima() {
    raise();
}

void TfrmBrowserLogin::portaInPrimoPiano() {
    raise();
    activateWindow();
}

QObject* TfrmBrowserLogin::pulsanteStart() {
    return m_sbStart;
}

QObject* TfrmBrowserLogin::creaMenuProgrammi() {
    // The window is the parent and would delete the menu at its own end; rilasciaMenuProgrammi
    // does it earlier.
    m_menuProgrammi = new QMenu(this);
    m_menuProgrammi->setObjectName(QStringLiteral("MenuProgrammi"));
    return m_menuProgrammi;
}

void TfrmBrowserLogin::rilasciaMenuProgrammi() {
    delete m_menuProgrammi;
    // Cleared so that a second release deletes a null pointer, which does nothing.
    m_menuProgrammi = nullptr;
}

void TfrmBrowserLogin::pulsanteStartSoloTesto() {
    QFont f = m_sbStart->font();
    f.setPointSize(8);
    m_sbStart->setFont(f);
    m_sbStart->setIcon(QIcon());
    // This style is also the mark that the icon callback in creaComponenti checks.
    m_sbStart->setToolButtonStyle(Qt::ToolButtonTextOnly);
}

void TfrmBrowserLogin::creaSceltaLingua() {
    // Between the two buttons, in the tab order after them; each language in its own name.
    m_cbLingua = new QComboBox(this);
    m_cbLingua->setObjectName(QStringLiteral("cbLingua"));
    m_cbLingua->setGeometry(88, 130, 117, 25);
    for (const LinguaCliente& l : lingueCliente())
        m_cbLingua->addItem(l.nome, l.codice);
    m_cbLingua->setVisible(m_lingua != nullptr);
    mostraLingua();
    // activated is emitted only for a choice made by the user, so the setCurrentIndex in
    // mostraLingua does not come back here. When imposta refuses the language, the list returns to
    // the current one.
    connect(m_cbLingua, &QComboBox::activated, this, [this](int indice) {
        if (m_lingua && !m_lingua->imposta(m_cbLingua->itemData(indice).toString()))
            mostraLingua();
    });
    if (!m_lingua)
        return;
    // At once, not at the LanguageChange Qt posts: the logout's message comes right after.
    connect(m_lingua, &LinguaSessione::cambiata, this, [this] {
        mostraLingua();
        ritraduci();
        applicaVerso();
    });
    applicaVerso();
}

// Needs m_lingua: both calls are placed after the early return for a missing language service.
void TfrmBrowserLogin::applicaVerso() {
    const Qt::LayoutDirection verso =
        m_lingua->destraSinistra() ? Qt::RightToLeft : Qt::LeftToRight;
    // Every window the customer sees (messages, the warning) follows, not only this one.
    QGuiApplication::setLayoutDirection(verso);
    setLayoutDirection(verso);
    // If the direction really changed, changeEvent has already mirrored the components, and
    // m_specchiata turns this call into nothing.
    specchiaComponenti();
}

void TfrmBrowserLogin::mostraLingua() {
    const QString codice = m_lingua ? m_lingua->corrente() : QStringLiteral("it");
    // A code that is not in the list gives -1 and leaves the selection as it is.
    const int indice = m_cbLingua->findData(codice);
    if (indice >= 0)
        m_cbLingua->setCurrentIndex(indice);
}

void TfrmBrowserLogin::changeEvent(QEvent* evento) {
    QWidget::changeEvent(evento);
    if (evento->type() == QEvent::LanguageChange)
        ritraduci();
    else if (evento->type() == QEvent::LayoutDirectionChange)
        specchiaComponenti();
}

// One language change can bring this twice, from cambiata and from Qt's own event. That is
// harmless, because each text is set afresh from its Italian source.
void TfrmBrowserLogin::ritraduci() {
    m_etUtente->setText(tradotto(testoNomeUtente));
    m_etPassword->setText(tradotto(testoEtichettaPassword));
    m_suggerimento->setText(tradotto(m_fuoriServizio ? testoFuoriServizio : testoAccesso));
    m_btConferma->setText(tradotto(testoAccedi));
    m_btLogOut->setText(tradotto(testoUscita));
    m_sbStart->setText(tradotto(testoProgrammi));
    m_cbLingua->setToolTip(tradotto(testoLingua));
    m_cbLingua->setAccessibleName(tradotto(testoLingua));
    // While a user is logged in the title holds the customer's name, which is not translated.
    if (!m_sessione.stato().UtenteConnesso)
        setWindowTitle(tradotto(testoAutenticazione));
}

// The fixed layout is placed by coordinates, which Qt does not mirror: right to left, each
// component takes the mirror place of the left-to-right one inside the span they share.
void TfrmBrowserLogin::specchiaComponenti() {
    const bool destra = layoutDirection() == Qt::RightToLeft;
    if (destra == m_specchiata)
        return;
    // Mirroring moves the components from where they are now, so a second pass would undo the
    // first. The flag records which side they are on.
    m_specchiata = destra;
    specchia({m_pcLogin, m_btConferma, m_btConfig, m_cbLingua});
    // Positions on the page are relative to it, so its children are mirrored as a group of their
    // own.
    specchia(m_pcLogin->widget(0)->findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
}

void TfrmBrowserLogin::specchia(const QList<QWidget*>& componenti) {
    QRect insieme;
    for (const QWidget* w : componenti)
        insieme |= w->geometry();
    for (QWidget* w : componenti) {
        const QRect r = w->geometry();
        // The outer group spans 3 to 290, a sum of 293: the configuration button, from 3 to 82,
        // moves to 211, and the confirm button, from 210 to 289, moves to 4. The span stays the
        // same, so mirroring again restores every place.
        w->move(insieme.left() + insieme.right() - r.right(), r.y());
    }
}

void TfrmBrowserLogin::fermaTimerSessione() {
    m_sessione.timerAggiorna().stop();
    m_sessione.timerAddebito().stop();
}

void TfrmBrowserLogin::focusUtente() {
    m_teUtente->setFocus();
}

} // namespace zt
