/*
 * Reads QR codes out of a camera's video frames. The capture session feeds either the preview's
 * sink or ownSink_, and follow() moves the frame signal to the one in use. Each frame signalled
 * reaches read(), which drops those that come too soon, turns the rest grey and emits the valid
 * texts of one picture together.
 */
#include "platform/qrcamera/multimedia_qr_scanner.h"

#include <QCamera>
#include <QCameraDevice>
#include <QImage>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoFrame>
#include <QVideoSink>

// The texts as UTF-8, the form this ZXing release moves to.
#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

namespace tavelin {
namespace {

// Normal detection speed: about four pictures a second are read.
constexpr qint64 kReadIntervalMs = 250;

QCameraDevice backCamera()
{
    const QList<QCameraDevice> cameras = QMediaDevices::videoInputs();
    for (const QCameraDevice& camera : cameras) {
        if (camera.position() == QCameraDevice::BackFace) return camera;
    }
    return QMediaDevices::defaultVideoInput();
}

} // namespace

CameraQrScanner::CameraQrScanner(QObject* parent)
    : QrCodeScanner(parent), camera_(std::make_unique<QCamera>(backCamera())), session_(std::make_unique<QMediaCaptureSession>())
{
    session_->setCamera(camera_.get());
    // Frames arrive through a sink, so this one lets scanning work while no preview is set.
    ownSink_ = std::make_unique<QVideoSink>();
    session_->setVideoSink(ownSink_.get());
    follow(ownSink_.get());
}

CameraQrScanner::~CameraQrScanner()
{
    camera_->stop();
}

void CameraQrScanner::start() { camera_->start(); }

void CameraQrScanner::stop() { camera_->stop(); }

void CameraQrScanner::setPreview(QObject* videoOutput)
{
    if (!videoOutput) {
        session_->setVideoSink(ownSink_.get());
        follow(ownSink_.get());
        return;
    }
    session_->setVideoOutput(videoOutput);
    follow(session_->videoSink());
}

void CameraQrScanner::follow(QVideoSink* sink)
{
    // Otherwise the former sink's frames would still be read, and following the same sink twice
    // would deliver each frame twice.
    if (sink_) disconnect(sink_, nullptr, this, nullptr);
    sink_ = sink;
    if (sink_) connect(sink_, &QVideoSink::videoFrameChanged, this, &CameraQrScanner::read);
}

void CameraQrScanner::read(const QVideoFrame& frame)
{
    // The timer is invalid before the first frame, which is therefore read at once. With frames 33
    // ms apart, the one at 231 ms is dropped and the one at 264 ms is read.
    if (sinceLastRead_.isValid() && sinceLastRead_.elapsed() < kReadIntervalMs) return;
    sinceLastRead_.start();
    const QImage picture = frame.toImage().convertToFormat(QImage::Format_Grayscale8);
    if (picture.isNull()) return;
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    // The view borrows the picture's pixels, so the picture must outlive it. The row stride is
    // passed because QImage pads rows to four bytes: a width of 641 takes 644.
    const ZXing::ImageView view(picture.constBits(), picture.width(), picture.height(), ZXing::ImageFormat::Lum,
        static_cast<int>(picture.bytesPerLine()));
    QStringList texts;
    for (const ZXing::Result& result : ZXing::ReadBarcodes(view, hints)) {
        if (result.isValid()) texts.append(QString::fromStdString(result.text()));
    }
    if (!texts.isEmpty()) Q_EMIT codesDetected(texts);
}

bool MultimediaQrScannerService::hasCamera() const { return !QMediaDevices::videoInputs().isEmpty(); }

std::unique_ptr<QrCodeScanner> MultimediaQrScannerService::createScanner() { return std::make_unique<CameraQrScanner>(); }

} // namespace tavelin
