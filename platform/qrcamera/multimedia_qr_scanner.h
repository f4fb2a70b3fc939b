#pragma once

#include "platform/qr/qr_code_scanner.h"

#include <QElapsedTimer>
#include <QPointer>

#include <memory>

class QCamera;
class QMediaCaptureSession;
class QVideoFrame;
class QVideoSink;

namespace tavelin {

// The scanner over Qt Multimedia's camera: the frames go to the preview's
// sink (or a sink of its own without a preview) and a few of them a second
// are read for QR codes. Part of the camera module, which the program loads
// when it first asks for a camera (platform/qr).
class CameraQrScanner final : public QrCodeScanner {
    Q_OBJECT
public:
    explicit CameraQrScanner(QObject* parent = nullptr);
    ~CameraQrScanner() override;

    void start() override;
    void stop() override;
    void setPreview(QObject* videoOutput) override;

private:
    void follow(QVideoSink* sink);
    void read(const QVideoFrame& frame);

    std::unique_ptr<QCamera> camera_;
    std::unique_ptr<QMediaCaptureSession> session_;
    std::unique_ptr<QVideoSink> ownSink_;
    QPointer<QVideoSink> sink_;
    QElapsedTimer sinceLastRead_;
};

// The cameras as Qt Multimedia sees them.
class MultimediaQrScannerService final : public QrScannerService {
public:
    bool hasCamera() const override;
    std::unique_ptr<QrCodeScanner> createScanner() override;
};

} // namespace tavelin
