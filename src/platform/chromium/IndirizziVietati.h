#pragma once

#include <QString>

namespace zt {

// Addresses a customer's page may never show, whatever the page filter allows: the workstation's
// files and the browser's own pages (settings, extensions, developer tools, page source, inline
// documents). Chromium's managed policies refuse most of them; the window monitor sends back or
// closes a page that reaches one all the same.
bool indirizzoVietato(const QString& url);

// The empty page an app-mode window is made on (app mode refuses about:blank): the one inline
// document that is not refused.
inline const QString kPaginaVuotaApp = QStringLiteral("data:text/html,");

} // namespace zt
