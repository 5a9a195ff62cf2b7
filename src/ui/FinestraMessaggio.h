#pragma once

#include "platform/messages/IMessaggi.h"
#include "ui/LayoutMessaggio.h"

#include <QDialog>
#include <QString>

namespace zt {

// The program's own modal message dialog: Italian title, system icon, message, buttons.
class TMessageForm : public QDialog {
    Q_OBJECT
public:
    explicit TMessageForm(QWidget* parent = nullptr);

    // Dialog result of a closing without a button (close box): mrCancel.
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* evento) override;
};

// Titles and captions, fixed in the program.
QString titoloMessaggio(int tipo);
QString didascaliaPulsante(int bit);
QString nomePulsante(int bit);
int risultatoPulsante(int bit);

// The caption-width cache of the whole run: measured width + 8 per button kind, 0 until measured.
const std::array<int, numeroTipiPulsante>& cacheDidascalie();

// Builds, sizes and centres the dialog without showing it; the caller owns it.
TMessageForm* CreaFinestraMessaggio(const QString& messaggio, int tipo, unsigned pulsanti);

// Shows the dialog modally at X, Y (a negative value keeps the centred edge) and frees it.
int MostraMessaggioPos(const QString& messaggio, int tipo, unsigned pulsanti, int contestoAiuto,
                       int x, int y, const QString& fileAiuto);

int MostraMessaggio(const QString& messaggio, int tipo, unsigned pulsanti, int contestoAiuto = 0);

} // namespace zt
