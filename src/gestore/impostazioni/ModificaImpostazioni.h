#pragma once

#include <functional>

#include <QString>

namespace zt {

class IMessaggi;
class IRegionalSettings;
class TConfig;

// The shared settings as the operator types them (numbers as text, in the station's regional
// form). The password fields are empty unless the password is to change.
struct TestiImpostazioni {
    bool disconnessioneCreditoEsaurito = true;
    bool navigazioneGratis = false;
    QString costoOrario;
    QString addebitoAllaConnessione;
    QString disconnectMinutes;
    QString minutiAvvisoCredito;
    QString giorniConservazione;
    QString homePage;
    QString nomeHostServer;
    QString nomeNegozio; // printed on the tickets; may be empty
    QString prezzoPagina;
    QString prezzoPaginaColore;
    QString stampanteNegozio; // the workstations' CUPS queue; empty: no printing
    QString nuovaPassword;
    QString confermaPassword;
};

// Edits "ZentorivalExplorer.ini" in the archive folder: reads the values through the
// workstations' own TConfig, checks what the operator typed, and writes only the keys of
// section "Varie" that it knows (every other line of the file stays as it was), in one atomic
// replacement of the file. The administrator password is stored scrambled, as TConfig reads it.
class ModificaImpostazioni {
public:
    ModificaImpostazioni(TConfig& config, IMessaggi& messaggi, const IRegionalSettings& regionali);

    // The current values, as the form shows them (password fields empty).
    TestiImpostazioni testi() const;
    // Checks and saves; on a wrong value or a failed write tells the operator why (Italian) and
    // writes nothing. Afterwards the settings are read again from the file.
    bool salva(const TestiImpostazioni& testi);

    const QString& percorsoFile() const;
    // Told after every successful save, with whether the administrator password changed (the
    // station writes it in the operations' trail).
    void quandoSalvate(std::function<void(bool passwordCambiata)> f) { m_salvate = std::move(f); }

private:
    bool errore(const QString& testo);

    TConfig& m_config;
    IMessaggi& m_messaggi;
    const IRegionalSettings& m_regionali;
    QString m_percorso;
    std::function<void(bool)> m_salvate;
};

} // namespace zt
