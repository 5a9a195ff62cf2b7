#pragma once

#include "platform/registry/Registro.h"

namespace zt {

class IMessaggi;

// The registry store on Linux: one ".reg" (REGEDIT4) text file per root. A root opens with full
// access only when its file can be read and written and its folder written (the atomic save
// renames into it), so a machine file owned by root is closed to the kiosk account. A damaged
// file is reported once (through `messaggi`, when given) and is then closed: it is never
// rewritten, so it never loses what it held.
class RegistroFile final : public Registro {
public:
    // The files of the two roots, as the installation settings name them.
    RegistroFile(QString fileUtente, QString fileMacchina, IMessaggi* messaggi = nullptr);

    QString percorso(RadiceRegistro radice) const;
    // Why the root's file is closed (damaged or not accessible); empty when it opens.
    QString errore(RadiceRegistro radice);
};

} // namespace zt
