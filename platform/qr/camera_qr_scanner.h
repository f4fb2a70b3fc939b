#pragma once

#include "platform/qr/qr_code_scanner.h"

#include <QString>

#include <memory>
#include <mutex>

namespace tavelin {

// The machine's cameras through the camera module (libtavelin-qr-camera,
// beside the program's library), loaded the first time a camera is asked
// for: the module brings Qt Multimedia and the libraries behind it, which
// most runs never need. A module that is missing or cannot be used means no
// camera; why is logged once and kept.
class CameraQrScannerService final : public QrScannerService {
public:
    // `module`: the module's file; by default the one beside this library.
    explicit CameraQrScannerService(QString module = {});
    ~CameraQrScannerService() override;

    bool hasCamera() const override;
    // None when the module could not be loaded.
    std::unique_ptr<QrCodeScanner> createScanner() override;

    // Why the camera module cannot be used (it is loaded if it was not yet):
    // empty when it can.
    QString failure() const;

private:
    QrScannerService* cameras() const;

    QString module_;
    mutable std::once_flag loaded_;
    mutable std::unique_ptr<QrScannerService> cameras_;
    mutable QString failure_;
};

} // namespace tavelin
