/*
 * Hands a link to the desktop and returns its answer without suspending.
 */
#include "platform/system/url_launcher.h"

#include <QDesktopServices>

namespace tavelin {

QCoro::Task<bool> DesktopUrlLauncher::launchExternal(QUrl url)
{
    co_return QDesktopServices::openUrl(url);
}

} // namespace tavelin
