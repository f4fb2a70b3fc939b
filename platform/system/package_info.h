#pragma once

#include <QCoroTask>
#include <QString>

namespace tavelin {

// The running program's version and build number as its package states them.
struct PackageInfo {
    QString version;
    QString buildNumber;
};

class PackageInfoSource {
public:
    virtual ~PackageInfoSource() = default;
    // Raises AppError when the platform cannot tell.
    virtual QCoro::Task<PackageInfo> read() = 0;
};

// What the program's application object was given at start: its version and
// the build number under the property "buildNumber", both set by the host
// program from the build system.
class ApplicationPackageInfo final : public PackageInfoSource {
public:
    static inline const char* const kBuildNumberProperty = "buildNumber";

    QCoro::Task<PackageInfo> read() override;
};

} // namespace tavelin
