/*
 * Shows a keychain hint only for waits that last. Each change in the number of waiting calls runs
 * followKeychain(), which arms a single timer for the first wait and withdraws the hint once the
 * number is zero. The banner is a separate flag that is raised once and stays up.
 */
#include "app/root/lifecycle/startup_wait_view.h"

#include "app/kit/localization/translator.h"
#include "platform/securestore/keychain_activity.h"

namespace tavelin {

StartupWaitView::StartupWaitView(std::shared_ptr<Translator> translator, std::shared_ptr<Scheduler> scheduler, QObject* parent)
    : QObject(parent), translator_(std::move(translator)), scheduler_(std::move(scheduler))
{
    connect(&KeychainActivity::instance(), &KeychainActivity::changed, this, &StartupWaitView::followKeychain);
    // Calls already waiting at this point may bring no further change signal, so the current
    // number is read once here.
    followKeychain();
}

StartupWaitView::~StartupWaitView() = default;

QString StartupWaitView::keychainText() const { return translator_->t(QStringLiteral("startup_waiting_for_keychain")); }

void StartupWaitView::showBanner()
{
    if (bannerShown_) return;
    bannerShown_ = true;
    Q_EMIT changed();
}

void StartupWaitView::followKeychain()
{
    if (KeychainActivity::instance().waitingCalls() == 0) {
        hintTimer_.reset();
        if (waitingForKeychain_) {
            waitingForKeychain_ = false;
            Q_EMIT changed();
        }
        return;
    }
    // Answers within a moment are the usual case and worth no word.
    if (waitingForKeychain_ || hintTimer_) return;
    // A further call does not restart the delay: if one begins to wait at 0 ms and another at 1000
    // ms, the hint is still due at 1500 ms.
    hintTimer_ = scheduler_->singleShot(kHintDelay, [this] {
        hintTimer_.reset();
        if (KeychainActivity::instance().waitingCalls() == 0) return;
        waitingForKeychain_ = true;
        Q_EMIT changed();
    });
}

} // namespace tavelin
