/*
 * Loads the camera module when a camera is first asked about, and forwards each question to the
 * service the module creates. hasCamera(), createScanner() and failure() all go through cameras(),
 * whose once-flag lets one thread load while others wait, so the service and the failure text are
 * settled before either is read. A load that failed is not tried again.
 */
#include "platform/qr/camera_qr_scanner.h"

#include "app/core/app_logger.h"

#include <QFileInfo>
#include <QLibrary>

#include <dlfcn.h>

namespace tavelin {
namespace {

const QString kTag = QStringLiteral("QrScanner");
const char kModuleEntry[] = "tavelin_camera_module_create_scanners";
using ModuleEntry = QrScannerService* (*)();

// The module beside the library this code is linked into.
QString moduleBesideThisLibrary()
{
    // Looks up this function's own address, which yields the file of the binary that holds it.
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&moduleBesideThisLibrary), &info) == 0 || !info.dli_fname) return {};
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath() + QStringLiteral("/libtavelin-qr-camera.so");
}

} // namespace

CameraQrScannerService::CameraQrScannerService(QString module) : module_(std::move(module)) {}

CameraQrScannerService::~CameraQrScannerService() = default;

QrScannerService* CameraQrScannerService::cameras() const
{
    std::call_once(loaded_, [this] {
        const QString file = module_.isEmpty() ? moduleBesideThisLibrary() : module_;
        // Never unloaded: its scanners and their camera threads may outlive
        // any point where that would be safe.
        QLibrary library(file);
        if (!library.load()) {
            failure_ = QStringLiteral("The camera module could not be loaded: ") + library.errorString();
        } else if (const auto entry = reinterpret_cast<ModuleEntry>(library.resolve(kModuleEntry))) {
            // The entry returns a bare pointer that the caller owns. The QLibrary going out of
            // scope does not unload the module, so the service's code stays mapped.
            cameras_.reset(entry());
        } else {
            failure_ = QStringLiteral("%1 is not the camera module: it lacks %2").arg(file, QLatin1String(kModuleEntry));
        }
        if (!failure_.isEmpty()) AppLogger().logError(failure_, kTag);
    });
    return cameras_.get();
}

bool CameraQrScannerService::hasCamera() const
{
    const QrScannerService* found = cameras();
    return found && found->hasCamera();
}

std::unique_ptr<QrCodeScanner> CameraQrScannerService::createScanner()
{
    QrScannerService* found = cameras();
    return found ? found->createScanner() : nullptr;
}

QString CameraQrScannerService::failure() const
{
    // Called only so that the load has run: an empty text then means success, not that nothing was
    // tried.
    cameras();
    return failure_;
}

} // namespace tavelin
