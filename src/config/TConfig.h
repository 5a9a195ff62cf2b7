#pragma once

#include <QString>

namespace zt {

class CodePage;
class IRegionalSettings;
class ISystemInfo;

// The shop's shared settings, read from "ZentorivalExplorer.ini" in the archive folder.
// The workstation only reads this file.
class TConfig {
public:
    static constexpr const char* nomeFile = "ZentorivalExplorer.ini";
    static constexpr const char* homePagePredefinita = "about:blank";

    // Loads at once; never fails (missing folder or file give the defaults).
    TConfig(QString cartellaArchivi, QString passwordPredefinita, QString chiaveCodifica,
            const CodePage& codePage, const IRegionalSettings& regionali,
            const ISystemInfo& sistema);

    bool DisconnessioneCreditoEsaurito = true;
    bool NavigazioneGratis = false;
    double CostoOrario = 3.0;
    double AddebitoAllaConnessione = 0.0;
    QString CartellaArchivi;
    QString HomePage = QString::fromLatin1(homePagePredefinita);
    QString AdminPassword;
    QString NomeHostServer = QStringLiteral("localhost");
    qint32 DisconnectMinutes = 5;
    // Minutes of prepaid credit left that bring up the warning; 0 or less: no warning.
    qint32 MinutiAvvisoCredito = 5;
    // The shop's name, printed on the prepaid tickets; empty: none printed.
    QString NomeNegozio;
    // Days the page logs and the session rows' customers are kept (the desk's daily clean-up);
    // 0 or less: kept for ever.
    qint32 GiorniConservazione = 0;
    // Euro per printed page, black and white and colour (colour: the black-and-white price when
    // unset). 0 prints free, still recorded.
    double PrezzoPagina = 0.10;
    double PrezzoPaginaColore = 0.10;
    // The workstations' CUPS queue paid jobs are released to (an IPP printer is reached through
    // a queue pointing at it); empty: no printing.
    QString StampanteNegozio;

    void Carica();
    QString CodificaPassword(const QString& testo) const;
    QString DecodificaPassword(const QString& cifrato) const;
    QString LeggiNomeComputer() const;
    const QString& PasswordPredefinita() const { return m_passwordPredefinita; }
    QString percorsoFile() const;

private:
    QString m_passwordPredefinita;
    QString m_chiave;
    const CodePage& m_codePage;
    const IRegionalSettings& m_regionali;
    const ISystemInfo& m_sistema;
};

} // namespace zt
