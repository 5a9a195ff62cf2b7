#pragma once

#include <QString>
#include <QtGlobal>

// What the print modules export. Both sides are built from this tree with the same compiler
// and Qt, so C++ types cross the boundary; the names are plain C for dlsym.
namespace zt::moduli {
inline constexpr const char* cups = "zentorival-cups";
inline constexpr const char* pagine = "zentorival-pagine";
inline constexpr const char* creaCodaCups = "zt_crea_coda_cups";
inline constexpr const char* pagineDocumento = "zt_pagine_documento";
} // namespace zt::moduli
