/*
 * Connects the page to the approval state holder. What the user does is passed on to the holder,
 * whose stateChanged signal comes back to follow(); that starts or stops the camera, counts entry
 * visits, arms the closing timer and then notifies the page. Step, code and error are read from
 * the holder on request, so no second copy can go stale. The scanner is made at the first scanning
 * step and kept for later ones.
 */
#include "app/tvlogin/approve_tv_login_screen_controller.h"

#include "app/core/detached_task.h"
#include "app/core/service_locator.h"
#include "app/kit/config/feature_flags.h"
#include "app/kit/navigation/navigation_service.h"
#include "app/kit/pages/dialog_service.h"
#include "app/tvlogin/tv_code_input_formatter.h"
#include "platform/qr/qr_code_scanner.h"

namespace tavelin {
namespace {

QString stepName(ApproveTvLoginStep step)
{
    switch (step) {
    case ApproveTvLoginStep::scanning: return QStringLiteral("scanning");
    case ApproveTvLoginStep::entry: return QStringLiteral("entry");
    case ApproveTvLoginStep::confirming: return QStringLiteral("confirming");
    case ApproveTvLoginStep::working: return QStringLiteral("working");
    case ApproveTvLoginStep::approved: return QStringLiteral("approved");
    case ApproveTvLoginStep::denied: return QStringLiteral("denied");
    case ApproveTvLoginStep::error: return QStringLiteral("error");
    }
    return {};
}

ApproveTvLoginScreenController::Dependencies dependenciesFromContainer()
{
    ServiceLocator& locator = ServiceLocator::instance();
    // The page's delay runs on the navigation's timers, which close it.
    return {locator.get<TvLoginApprovalController>(), locator.get<QrScannerService>(), locator.get<NavigationService>()->scheduler(),
        [] { return FeatureFlags::instance().qrScanEnabled(); }};
}

} // namespace

ApproveTvLoginScreenController::ApproveTvLoginScreenController(QObject* parent)
    : ApproveTvLoginScreenController(dependenciesFromContainer(), ServiceLocator::instance().get<AppLogger>(),
          ServiceLocator::instance().get<NavigationService>(), ServiceLocator::instance().get<DialogService>(), parent)
{
    // Connected here and not in the other constructor, whose switch is a plain function without a
    // change signal.
    connect(&FeatureFlags::instance(), &FeatureFlags::changed, this, &ApproveTvLoginScreenController::scanOfferedChanged);
}

ApproveTvLoginScreenController::ApproveTvLoginScreenController(Dependencies dependencies, std::shared_ptr<AppLogger> logger,
    std::shared_ptr<NavigationService> navigation, std::shared_ptr<DialogService> dialogs, QObject* parent)
    : ScreenController(std::move(logger), std::move(navigation), std::move(dialogs), parent)
    , deps_(std::move(dependencies))
    , approval_(deps_.approval)
{
    connect(approval_.get(), &StateHolderBase::stateChanged, this, &ApproveTvLoginScreenController::follow);
}

ApproveTvLoginScreenController::~ApproveTvLoginScreenController()
{
    // The timer's callback captures this, so it must not fire after destruction.
    if (closeTimer_) closeTimer_->cancel();
    // Disconnected before close(), so that no signal sent while closing can call follow() on an
    // object being destroyed.
    disconnect(approval_.get(), nullptr, this, nullptr);
    approval_->close();
}

void ApproveTvLoginScreenController::onStop()
{
    if (closeTimer_) closeTimer_->cancel();
    if (scanner_) scanner_->stop();
    // From here on approve() and deny() return without sending, because canSend() refuses a closed
    // holder.
    approval_->close();
    ScreenController::onStop();
}

void ApproveTvLoginScreenController::follow()
{
    const ApproveTvLoginStep now = approval_->state().step;
    const ApproveTvLoginStep before = lastStep_;
    // Updated before the reactions below, so that a nested follow(), for example from a scanner
    // that reports during start(), compares with the new step.
    lastStep_ = now;
    // A state can change within one step. An unreadable scanned code goes from scanning to
    // scanning with an error: the camera is not restarted, yet the signal at the end still brings
    // the error to the page. An invalid typed code likewise leaves entryVisit_ as it is.
    if (now != before) {
        if (now == ApproveTvLoginStep::entry) ++entryVisit_;
        // The camera runs only while its view is shown.
        if (scanner_ && now != ApproveTvLoginStep::scanning) scanner_->stop();
        if (now == ApproveTvLoginStep::scanning) {
            ensureScanner();
            scanner_->start();
        }
        if (now == ApproveTvLoginStep::approved) {
            closeTimer_ = deps_.scheduler->singleShot(kCloseAfterApproval, [this] {
                // Tested when the timer fires, since the user may have left or covered the page
                // during the 2 s, and goBack() would then act on another page.
                if (isMounted() && isVisible()) goBack();
            });
        }
    }
    Q_EMIT stateChanged();
}

void ApproveTvLoginScreenController::ensureScanner()
{
    if (scanner_) return;
    scanner_ = deps_.scanners->createScanner();
    connect(scanner_.get(), &QrCodeScanner::codesDetected, this, [this](const QStringList& texts) {
        // The first code of a picture that holds any text; the others are not read.
        for (const QString& text : texts) {
            if (text.isEmpty()) continue;
            // Codes that arrive after the scanning step has ended are ignored by onCodeScanned().
            approval_->onCodeScanned(text);
            return;
        }
    });
    // Sent before follow() calls start(), so the page can set the preview in answer to it.
    Q_EMIT scannerChanged();
}

QString ApproveTvLoginScreenController::formatCodeInput(const QString& text) const { return formatTvCodeInput(text); }

void ApproveTvLoginScreenController::submit(const QString& text)
{
    const QString trimmed = text.trimmed();
    // Blank input is ignored and does not raise the invalid-code error.
    if (trimmed.isEmpty()) return;
    approval_->submitCode(trimmed);
}

void ApproveTvLoginScreenController::startScanning()
{
    // Asked again at the call, as the switch or the camera may have changed since the page last
    // read scanOffered.
    if (!scanOffered()) return;
    approval_->startScanning();
}

void ApproveTvLoginScreenController::enterCodeManually() { approval_->enterCodeManually(); }

// The call returns at once; the outcome arrives later through follow().
void ApproveTvLoginScreenController::approve() { startDetached(approval_->approve()); }

void ApproveTvLoginScreenController::deny() { startDetached(approval_->deny()); }

void ApproveTvLoginScreenController::setScannerPreview(QObject* videoOutput)
{
    // Before the first scanning step there is no scanner and the output is not remembered, so the
    // page has to call this after scannerChanged.
    if (scanner_) scanner_->setPreview(videoOutput);
}

QString ApproveTvLoginScreenController::step() const { return stepName(approval_->state().step); }

QString ApproveTvLoginScreenController::code() const { return approval_->state().code.value_or(QString()); }

QString ApproveTvLoginScreenController::errorKey() const { return approval_->state().errorText.value_or(QString()); }

// With the switch off, the camera is not looked for.
bool ApproveTvLoginScreenController::scanOffered() const { return deps_.qrScanEnabled() && deps_.scanners->hasCamera(); }

QObject* ApproveTvLoginScreenController::scanner() const { return scanner_.get(); }

RouteEntry approveTvLoginRoute()
{
    return appRoute(ApproveTvLoginScreenController::kRoute, QUrl(QStringLiteral("qrc:/qt/qml/Tavelin/TvLogin/qml/ApproveTvLoginScreen.qml")),
        [] { return std::make_unique<ApproveTvLoginScreenController>(); });
}

} // namespace tavelin
