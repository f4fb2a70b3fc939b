#pragma once

#include "app/kit/navigation/route_entry.h"
#include "app/kit/pages/screen_controller.h"

// moc cannot read the coroutine headers these pull in.
#ifndef Q_MOC_RUN
#include "app/core/scheduler.h"
#include "app/tvlogin/tv_login_approval_controller.h"
#endif

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

namespace tavelin {

class QrCodeScanner;
class QrScannerService;

// The screen of the route "approve-tv-login": the steps of one approval,
// from the TV's code (typed, or scanned while a camera is there and the
// service's switch "qr_scan_enabled" is on) to the outcome. The page
// closes itself 2 s after an approval, if it is still shown then.
class ApproveTvLoginScreenController : public ScreenController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Screen controllers come from their route")
    // "scanning", "entry", "confirming", "working", "approved", "denied" or "error".
    Q_PROPERTY(QString step READ step NOTIFY stateChanged)
    Q_PROPERTY(QString code READ code NOTIFY stateChanged)
    // The message key of the error to show, or empty.
    Q_PROPERTY(QString errorKey READ errorKey NOTIFY stateChanged)
    // Counts the times the entry step was entered from another step: the
    // code field starts empty each time.
    Q_PROPERTY(int entryVisit READ entryVisit NOTIFY stateChanged)
    Q_PROPERTY(bool scanOffered READ scanOffered NOTIFY scanOfferedChanged)
    Q_PROPERTY(QObject* scanner READ scanner NOTIFY scannerChanged)

public:
    static inline const QString kRoute = QStringLiteral("approve-tv-login");
    static constexpr Milliseconds kCloseAfterApproval{2000};

    struct Dependencies {
        std::shared_ptr<TvLoginApprovalController> approval;
        std::shared_ptr<QrScannerService> scanners;
        std::shared_ptr<Scheduler> scheduler;
        // The service's switch for the scan path, read as the page asks.
        std::function<bool()> qrScanEnabled;
    };

    // Takes a new approval holder and the common services from the container.
    explicit ApproveTvLoginScreenController(QObject* parent = nullptr);
    ApproveTvLoginScreenController(Dependencies dependencies, std::shared_ptr<AppLogger> logger, std::shared_ptr<NavigationService> navigation,
        std::shared_ptr<DialogService> dialogs, QObject* parent = nullptr);
    ~ApproveTvLoginScreenController() override;

    void onStop() override;

    // The code field's new text for an edit.
    Q_INVOKABLE QString formatCodeInput(const QString& text) const;
    // The field's text without blanks around it; nothing when empty.
    Q_INVOKABLE void submit(const QString& text);
    Q_INVOKABLE void startScanning();
    Q_INVOKABLE void enterCodeManually();
    Q_INVOKABLE void approve();
    Q_INVOKABLE void deny();
    // The scanner view's picture, once it is there.
    Q_INVOKABLE void setScannerPreview(QObject* videoOutput);

    QString step() const;
    QString code() const;
    QString errorKey() const;
    int entryVisit() const { return entryVisit_; }
    bool scanOffered() const;
    QObject* scanner() const;
    const TvLoginApprovalController& approval() const { return *approval_; }

Q_SIGNALS:
    void stateChanged();
    void scanOfferedChanged();
    void scannerChanged();

private:
    void follow();
    void ensureScanner();

    Dependencies deps_;
    std::shared_ptr<TvLoginApprovalController> approval_;
    std::unique_ptr<QrCodeScanner> scanner_;
    std::unique_ptr<TimerHandle> closeTimer_;
    ApproveTvLoginStep lastStep_ = ApproveTvLoginStep::entry;
    int entryVisit_ = 0;
};

// The route's entry: the page, bound to a new controller for every visit.
RouteEntry approveTvLoginRoute();

} // namespace tavelin
