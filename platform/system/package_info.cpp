/*
 * Answers at once with the version and build number held by the application object.
 */
#include "platform/system/package_info.h"

#include "app/core/errors.h"

#include <QCoreApplication>
#include <QVariant>

namespace tavelin {

QCoro::Task<PackageInfo> ApplicationPackageInfo::read()
{
    const QCoreApplication* app = QCoreApplication::instance();
    if (!app) throw AppError(QStringLiteral("No application object to read the package information from"));
    // A build number that was never set comes back as empty text.
    co_return PackageInfo{QCoreApplication::applicationVersion(), app->property(kBuildNumberProperty).toString()};
}

} // namespace tavelin
