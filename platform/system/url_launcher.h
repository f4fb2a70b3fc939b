#pragma once

#include <QCoroTask>
#include <QUrl>

namespace tavelin {

// Opens a link in an external application: the default browser for https,
// the store app for store schemes.
class UrlLauncher {
public:
    virtual ~UrlLauncher() = default;
    // True when the system accepted the link.
    virtual QCoro::Task<bool> launchExternal(QUrl url) = 0;
};

class DesktopUrlLauncher final : public UrlLauncher {
public:
    QCoro::Task<bool> launchExternal(QUrl url) override;
};

} // namespace tavelin
