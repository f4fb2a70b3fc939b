#pragma once

#include <QObject>
#include <QStringList>

#include <memory>

namespace tavelin {

// A camera looking for QR codes. It reports the raw texts of the codes it
// sees in one picture, in the order it found them; it never judges them.
class QrCodeScanner : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void start() = 0;
    virtual void stop() = 0;
    // The item that shows what the camera sees (a QML VideoOutput), or none.
    virtual void setPreview(QObject* videoOutput) = 0;

Q_SIGNALS:
    void codesDetected(const QStringList& rawTexts);
};

// The cameras of this machine: whether there is one to scan with, and a
// scanner over it (the back camera when there is one).
class QrScannerService {
public:
    virtual ~QrScannerService() = default;
    virtual bool hasCamera() const = 0;
    virtual std::unique_ptr<QrCodeScanner> createScanner() = 0;
};

} // namespace tavelin
