#pragma once

#include "archive/Righe.h"
#include "core/Parti.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace zt {

class IBrowser;
class IMessaggi;
class IProcessi;
class IRegistro;
class TClientConfig;
class TConfig;
struct Installazione;
struct StatoFinestra;

// The permitted-programs menu as a model: the main window turns `voci()` into its pop-up menu
// (icons from `immagini()`, a theme icon name per picture) and calls PopupMenuitemclick with the
// chosen entry's tag. The archive's "IExplore.exe" is the configured browser.
class MenuProgrammi final : public IProgrammi {
public:
    struct Voce {
        QString caption;
        int tag = -1;            // index in StatoFinestra::ProgrammiAvviati
        int indiceImmagine = -1; // index in immagini(), -1 without a picture
    };
    struct Servizi {
        StatoFinestra& stato; // the session's, owned by the session
        TClientConfig& client;
        const TConfig& config;
        const Installazione& installazione;
        IRegistro& registro;
        IBrowser& browser;
        IMessaggi& messaggi;
        IProcessi& processi;
        // The user's permitted programs in query order (the archive is open).
        std::function<QList<RigaProgramma>(qint32 idUtente)> programmi;
    };
    static constexpr int CSIDL_WINDOWS = 36;
    static constexpr int CSIDL_PROGRAM_FILES = 38;
    static const QString kIconaBrowser; // the picture of the browser entries
    static const QString kAppPaths;

    explicit MenuProgrammi(Servizi servizi);

    void CaricaListaProgrammi() override;
    void DeallocaIcone();
    void AggiungiIconaProgramma(Voce& voce);
    void PopupMenuitemclick(int tag);
    void AvviaChromium(bool mostraMenu);
    bool TerminaProcesso(const QString& nomeFile) override;
    void RipulisciClienti() override;

    QString PercorsoDaAppPaths(const QString& nome);
    QString PercorsoCartellaWindows(const QString& percorso);
    QString CartellaSpeciale(int csidl) const;
    static void SostituisciTesto(const QString& trova, const QString& sostituto, QString& testo);
    // What follows the last "\", "/" or ":".
    static QString parteNomeFile(const QString& percorso);

    const QList<Voce>& voci() const { return m_voci; }
    // Theme icon names in entry order; an empty name is an entry without a picture.
    const QStringList& immagini() const { return m_immagini; }

private:
    bool eBrowser(const QString& nome) const;

    Servizi m_s;
    QList<Voce> m_voci;
    QStringList m_immagini;
};

} // namespace zt
