#pragma once

#include <QDialog>
#include <functional>

class QLineEdit;

namespace zt {

class TClientConfig;

// The workstation's configuration: where the shared archive folder is. "Conferma" saves the
// typed folder as it is; "Annulla" reloads the settings from their file.
class TfrmClientConfig : public QDialog {
    Q_OBJECT
public:
    using Sceglitore = std::function<QString(const QString& cartellaIniziale)>;

    // `scegliCartella` opens the folder browser (ScegliCartella when empty).
    explicit TfrmClientConfig(TClientConfig& client, Sceglitore scegliCartella = {},
                              QWidget* parent = nullptr);

    void ServerPropertiesButtonClick();
    void btConfermaClick();
    void btAnnullaClick();

protected:
    void showEvent(QShowEvent* evento) override;

private:
    TClientConfig& m_client;
    Sceglitore m_scegli;
    QLineEdit* m_server;
};

// Creates the dialog, shows it modally and frees it.
void mostraConfigurazione(TClientConfig& client, QWidget* parent = nullptr);

} // namespace zt
