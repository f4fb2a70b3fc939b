#pragma once

#include "platform/system/url_launcher.h"

#include <QCoroTask>
#include <QString>

namespace tavelin {

// True for a link the app may open: https with a host, or a store link
// (market, itms-apps, itms-appss). Plain http is refused.
bool isStoreLink(const QString& text);

// Hands an allowed link to the launcher; false when the link is refused or
// the system did not accept it. Never throws.
QCoro::Task<bool> openExternalUrl(QString text, UrlLauncher& launcher);
// The same through the registered UrlLauncher.
QCoro::Task<bool> openExternalUrl(QString text);

} // namespace tavelin
