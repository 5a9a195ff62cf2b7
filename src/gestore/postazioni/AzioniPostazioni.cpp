/*
 * Carries out the operator's commands on the workstations. A command checks the station's row in
 * the registry, asks for confirmation and then acts, mostly by a send through the registry.
 * inSessione() and presentata() start from raggiungibile() and add one condition each; accendi()
 * and rimuovi() want a disconnected station and check that themselves. A credit is written in the
 * archive before the workstation hears of it, whereas a closing goes to the workstation first.
 * annunciaRicarica() is the exception that asks the operator nothing.
 */
#include "gestore/postazioni/AzioniPostazioni.h"

#include "core/Importi.h"
#include "gestore/postazioni/IArchivioPostazioni.h"
#include "gestore/postazioni/RegistroPostazioni.h"
#include "platform/clock/IClock.h"
#include "platform/messages/IMessaggi.h"
#include "platform/network/IRisveglio.h"

#include <QRegularExpression>

namespace zt {

AzioniPostazioni::AzioniPostazioni(RegistroPostazioni& registro, IArchivioPostazioni* archivio,
                                   IMessaggi& messaggi, const IRegionalSettings& regionali,
                                   const IClock& clock)
    : m_registro(registro), m_archivio(archivio), m_messaggi(messaggi), m_regionali(regionali),
      m_clock(clock) {}

QString AzioniPostazioni::nome(const Postazione& p) {
    return p.nomeComputer.isEmpty() ? p.indirizzo : p.nomeComputer;
}

std::optional<double> AzioniPostazioni::leggiImporto(const QString& testo) {
    // One to five digits, then if wanted a comma or point with one or two decimals. "2" and "2,50"
    // pass; "1.000" does not, since three digits follow the point, so a thousands separator is
    // never read as a decimal one. Signs and exponents are refused too.
    static const QRegularExpression forma(QStringLiteral("^\\d{1,5}([.,]\\d{1,2})?$"));
    const QString t = testo.trimmed();
    if (!forma.match(t).hasMatch())
        return std::nullopt;
    const double valore = QString(t).replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
    // The pattern lets "0,00" through, and five digits can exceed the maximum, so the range is
    // tested on the number itself.
    if (valore <= 0 || valore > importoMassimo)
        return std::nullopt;
    return valore;
}

// The chosen row when it is connected and proven; otherwise tells the operator why not.
const Postazione* AzioniPostazioni::raggiungibile(int numero) {
    const int i = m_registro.riga(numero);
    if (i < 0) {
        m_messaggi.messageBox(QStringLiteral("Scegliere una postazione nella tabella."));
        return nullptr;
    }
    const Postazione& p = m_registro.postazioni().at(i);
    if (p.stato == Postazione::Stato::Disconnessa) {
        m_messaggi.messageBox(QStringLiteral("La postazione %1 non è connessa.").arg(nome(p)));
        return nullptr;
    }
    // Being connected is not enough: the refusal here covers each command that goes through
    // inSessione() or presentata().
    if (p.nonVerificata) {
        m_messaggi.messageBox(QStringLiteral("La postazione %1 non è verificata: non ha provato la "
                                             "chiave del negozio, e non le si manda nulla.")
                                  .arg(nome(p)));
        return nullptr;
    }
    // The result points at the registry's row, not at a copy, so callers take out what they need
    // later before a send that may change it.
    return &p;
}

const Postazione* AzioniPostazioni::inSessione(int numero) {
    const Postazione* trovata = raggiungibile(numero);
    if (!trovata)
        return nullptr;
    const Postazione& p = *trovata;
    if (p.stato != Postazione::Stato::Occupata) {
        m_messaggi.messageBox(
            QStringLiteral("Sulla postazione %1 non c'è una sessione in corso.").arg(nome(p)));
        return nullptr;
    }
    return &p;
}

bool AzioniPostazioni::chiudiSessione(int numero) {
    const Postazione* p = inSessione(numero);
    if (!p)
        return false;
    const QString domanda =
        p->cliente.isEmpty()
            ? QStringLiteral("Chiudere la sessione sulla postazione %1?").arg(nome(*p))
            : QStringLiteral("Chiudere la sessione di %1 sulla postazione %2?")
                  .arg(p->cliente, nome(*p));
    if (m_messaggi.MostraMessaggio(domanda, mtConfirmation, mbYes | mbNo) != mrYes)
        return false;
    // Name and session id are taken before the send, because the closing can change the row they
    // come from.
    const QString postazione = nome(*p);
    const qint32 idSessione = p->idSessione;
    if (!m_registro.inviaChiusura(numero)) {
        m_messaggi.messageBox(QStringLiteral("La postazione %1 non è connessa.").arg(postazione));
        return false;
    }
    // With no archive or no known session id there is no archive row to close, and the closing
    // sent to the workstation counts as the whole job.
    if (!m_archivio || idSessione == 0)
        return true;
    try {
        // The workstation has already been told to close, so an archive failure is shown to the
        // operator but does not turn the result into false. A false from the archive, as for a row
        // already closed, passes without a message.
        m_archivio->chiudiSessione(idSessione, m_clock.adesso());
    } catch (const std::exception& e) {
        m_messaggi.messageBox(QStringLiteral("La sessione sulla postazione %1 è terminata, ma "
                                             "nell'archivio è rimasta aperta: %2")
                                  .arg(postazione, QString::fromUtf8(e.what())));
    }
    return true;
}

bool AzioniPostazioni::aggiungiCredito(int numero, const QString& testoImporto) {
    const Postazione* p = inSessione(numero);
    if (!p)
        return false;
    const auto importo = leggiImporto(testoImporto);
    if (!importo) {
        m_messaggi.messageBox(QStringLiteral("Importo non valido: scrivere un numero maggiore di "
                                             "zero e fino a 1000, con al più due decimali, ad "
                                             "esempio 2,50."));
        return false;
    }
    // The balance lives in the archive: a credit the archive does not hold would be lost at the
    // customer's next login, so a customer the archive does not name gets none.
    if (!m_archivio || p->idUtente == 0) {
        m_messaggi.messageBox(QStringLiteral("Il cliente della postazione %1 non è stato trovato "
                                             "nell'archivio: il credito non è stato aggiunto.")
                                  .arg(nome(*p)));
        return false;
    }
    // Copied before the question, since the row may change while the dialog is open and the credit
    // must go to the customer named in it.
    const QString postazione = nome(*p);
    const qint32 idUtente = p->idUtente;
    const QString domanda =
        QStringLiteral("Aggiungere € %1 al credito di %2 sulla postazione %3?")
            .arg(FormattaImporto(*importo, m_regionali), p->cliente, postazione);
    if (m_messaggi.MostraMessaggio(domanda, mtConfirmation, mbYes | mbNo) != mrYes)
        return false;
    try {
        // Only an empty result is a failure: a customer at -5 who pays in 5 gets back 0, which is
        // a valid balance.
        if (!m_archivio->accredita(idUtente, *importo)) {
            m_messaggi.messageBox(QStringLiteral("Il cliente non è più presente nell'archivio: il "
                                                 "credito non è stato aggiunto."));
            return false;
        }
    } catch (const std::exception& e) {
        m_messaggi.messageBox(QStringLiteral("Impossibile aggiornare il saldo nell'archivio: %1")
                                  .arg(QString::fromUtf8(e.what())));
        return false;
    }
    // False from here on means that the workstation did not get the credit, although the archive
    // holds it; a caller that repeated the whole operation would credit the customer twice.
    if (!m_registro.inviaCredito(numero, *importo)) {
        m_messaggi.messageBox(
            QStringLiteral("Il saldo nell'archivio è aumentato, ma la postazione %1 non è più "
                           "connessa: il credito varrà dal prossimo accesso del cliente.")
                .arg(postazione));
        return false;
    }
    return true;
}

int AzioniPostazioni::annunciaRicarica(qint32 idUtente, double importo) {
    // This only tells the workstations of a top-up and writes nothing in the archive. A customer
    // in session on two of them is told on both, which gives 2; a send that fails is not counted.
    int detti = 0;
    for (const Postazione& p : m_registro.postazioni()) {
        if (p.stato == Postazione::Stato::Occupata && p.idUtente == idUtente &&
            m_registro.inviaCredito(p.numero, importo))
            ++detti;
    }
    return detti;
}

} // namespace zt

namespace zt {

bool AzioniPostazioni::conferma(const QString& domanda) {
    return m_messaggi.MostraMessaggio(domanda, mtConfirmation, mbYes | mbNo) == mrYes;
}

const Postazione* AzioniPostazioni::presentata(int numero) {
    const Postazione* trovata = raggiungibile(numero);
    if (!trovata)
        return nullptr;
    const Postazione& p = *trovata;
    // Needed by the commands sent with inviaNuovo(). Closing a session and adding credit do not
    // ask for it, so they remain available on a station that fails this test.
    if (!p.presentata) {
        m_messaggi.messageBox(QStringLiteral("La postazione %1 ha un programma che non conosce "
                                             "questo comando: aggiornarla.")
                                  .arg(nome(p)));
        return nullptr;
    }
    return &p;
}

int AzioniPostazioni::inviaMessaggio(const QList<int>& numeri, const QString& testo, int secondi) {
    const QString t = testo.trimmed();
    // The length is measured after trimming, on the text that is really sent, so a message made of
    // spaces counts as empty.
    if (t.isEmpty() || t.size() > lunghezzaMessaggio) {
        m_messaggi.messageBox(QStringLiteral("Scrivere un messaggio di al più %1 caratteri.")
                                  .arg(lunghezzaMessaggio));
        return 0;
    }
    // An empty list of numbers stands for all the stations. Those that are disconnected or have
    // not presented themselves are left out, and the operator is told only when no recipient
    // remains.
    QList<int> destinatari;
    for (const Postazione& p : m_registro.postazioni()) {
        if ((numeri.isEmpty() || numeri.contains(p.numero)) && p.presentata &&
            p.stato != Postazione::Stato::Disconnessa)
            destinatari << p.numero;
    }
    if (destinatari.isEmpty()) {
        m_messaggi.messageBox(
            QStringLiteral("Nessuna delle postazioni scelte è connessa e può ricevere messaggi."));
        return 0;
    }
    const QString domanda =
        destinatari.size() == 1
            ? QStringLiteral("Inviare il messaggio alla postazione %1?")
                  .arg(nome(m_registro.postazioni().at(m_registro.riga(destinatari.front()))))
            : QStringLiteral("Inviare il messaggio a %1 postazioni?").arg(destinatari.size());
    if (!conferma(domanda))
        return 0;
    int inviati = 0;
    // A station lost while the question was open makes its send fail and is not counted: of three
    // recipients with one gone, the result is 2.
    for (const int n : destinatari) {
        if (m_registro.inviaNuovo(n, collegamento::Avviso{t, secondi}))
            ++inviati;
    }
    return inviati;
}

bool AzioniPostazioni::impostaServizio(int numero, bool fuori) {
    const Postazione* p = presentata(numero);
    if (!p)
        return false;
    const QString domanda =
        fuori ? QStringLiteral("Mettere fuori servizio la postazione %1? Nessun cliente potrà "
                               "accedervi fino al ritorno in servizio.")
                    .arg(nome(*p))
              : QStringLiteral("Rimettere in servizio la postazione %1?").arg(nome(*p));
    if (!conferma(domanda))
        return false;
    // A failed send gives false with no message from here; spegni() does the same.
    return m_registro.inviaNuovo(numero, collegamento::Servizio{fuori});
}

bool AzioniPostazioni::spegni(int numero, bool riavvio) {
    const Postazione* p = presentata(numero);
    if (!p)
        return false;
    QString domanda = riavvio ? QStringLiteral("Riavviare la postazione %1?").arg(nome(*p))
                              : QStringLiteral("Spegnere la postazione %1?").arg(nome(*p));
    // The warning is all that is done here about the session: this command does not write to the
    // archive itself.
    if (p->stato == Postazione::Stato::Occupata)
        domanda +=
            p->cliente.isEmpty()
                ? QStringLiteral(" La sessione in corso sarà chiusa e addebitata.")
                : QStringLiteral(" La sessione di %1 sarà chiusa e addebitata.").arg(p->cliente);
    if (!conferma(domanda))
        return false;
    return m_registro.inviaNuovo(numero, collegamento::Spegnimento{riavvio});
}

bool AzioniPostazioni::accendi(int numero) {
    // raggiungibile() would refuse exactly the stations wanted here, the disconnected ones, so the
    // row is looked up directly.
    const int i = m_registro.riga(numero);
    if (i < 0) {
        m_messaggi.messageBox(QStringLiteral("Scegliere una postazione nella tabella."));
        return false;
    }
    const Postazione& p = m_registro.postazioni().at(i);
    if (p.stato != Postazione::Stato::Disconnessa) {
        m_messaggi.messageBox(QStringLiteral("La postazione %1 è già accesa.").arg(nome(p)));
        return false;
    }
    if (p.mac.isEmpty()) {
        m_messaggi.messageBox(QStringLiteral("La postazione %1 non ha comunicato l'indirizzo "
                                             "della sua scheda di rete: non si può accendere "
                                             "da qui.")
                                  .arg(nome(p)));
        return false;
    }
    if (!m_risveglio) {
        m_messaggi.messageBox(
            QStringLiteral("L'accensione dalla rete non è disponibile in questo programma."));
        return false;
    }
    const QString postazione = nome(p);
    const QString mac = p.mac;
    if (!conferma(QStringLiteral("Accendere la postazione %1?").arg(postazione)))
        return false;
    // sveglia() answers with an error text ready to be shown, and an empty one means success.
    // Nothing waits for the station, so true does not say that it has started.
    const QString errore = m_risveglio->sveglia(mac);
    if (!errore.isEmpty()) {
        m_messaggi.messageBox(errore);
        return false;
    }
    return true;
}

bool AzioniPostazioni::rimuovi(int numero) {
    const int i = m_registro.riga(numero);
    if (i < 0) {
        m_messaggi.messageBox(QStringLiteral("Scegliere una postazione nella tabella."));
        return false;
    }
    const Postazione& p = m_registro.postazioni().at(i);
    if (p.stato != Postazione::Stato::Disconnessa) {
        m_messaggi.messageBox(QStringLiteral("La postazione %1 è connessa: si può togliere solo "
                                             "una postazione disconnessa.")
                                  .arg(nome(p)));
        return false;
    }
    if (!conferma(QStringLiteral("Togliere dalla tabella la postazione %1?").arg(nome(p))))
        return false;
    // The registry gets the station's number, not the row index found above, and its answer is
    // returned as it is.
    return m_registro.rimuovi(numero);
}

} // namespace zt
