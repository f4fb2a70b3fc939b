#pragma once

#include "platform/qr/qr_code_scanner.h"

#include <QPointer>

#include <memory>

namespace tavelin::testing {

// A camera that sees what the test hands it.
class FakeQrCodeScanner final : public QrCodeScanner {
    Q_OBJECT
public:
    void start() override { running = true; }
    void stop() override { running = false; }
    void setPreview(QObject* videoOutput) override { preview = videoOutput; }
    // One picture holding these codes, seen only while the camera runs.
    void see(const QStringList& rawTexts)
    {
        if (running) Q_EMIT codesDetected(rawTexts);
    }

    bool running = false;
    QPointer<QObject> preview;
};

// A machine with a camera or without; the scanner last made stays reachable.
class FakeQrScannerService final : public QrScannerService {
public:
    bool hasCamera() const override { return camera; }
    std::unique_ptr<QrCodeScanner> createScanner() override
    {
        ++created;
        auto made = std::make_unique<FakeQrCodeScanner>();
        last = made.get();
        return made;
    }

    bool camera = true;
    int created = 0;
    QPointer<FakeQrCodeScanner> last;
};

} // namespace tavelin::testing
