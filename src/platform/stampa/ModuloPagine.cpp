// The page counter's module: poppler and its image and font libraries are loaded only when a
// printed document is first counted.
#include "platform/stampa/ModuliStampa.h"
#include "platform/stampa/PagineDocumento.h"

extern "C" Q_DECL_EXPORT bool zt_pagine_documento(const QString* percorso, int* pagine) {
    const auto n = zt::pagineDocumento(*percorso);
    if (n)
        *pagine = *n;
    return n.has_value();
}
