/*
 * Keeps a ready-made copy of the gate content for QML and rebuilds it whenever the gate model or
 * the language changes. Retry and store link run as detached coroutines; a retry shows its result
 * through the model's next state change, which leads back to rebuild().
 */
#include "app/root/gate/app_gate_view.h"

#include "app/core/app_logger.h"
#include "app/core/detached_task.h"
#include "app/kit/config/app_build_info.h"
#include "app/kit/config/app_gate_model.h"
#include "app/kit/links/external_links.h"
#include "app/kit/localization/translator.h"
#include "app/kit/navigation/navigation_service.h"
#include "app/root/gate/follow_gate.h"

namespace tavelin {

AppGateView::AppGateView(std::shared_ptr<AppGateModel> gate, std::shared_ptr<Translator> translator, std::shared_ptr<UrlLauncher> launcher,
    NavigationService& navigation, QObject* parent)
    : QObject(parent), gate_(std::move(gate)), translator_(std::move(translator)), launcher_(std::move(launcher)), navigation_(navigation)
{
    connect(gate_.get(), &StateHolderBase::stateChanged, this, &AppGateView::rebuild);
    connect(translator_.get(), &Translator::localeChanged, this, &AppGateView::rebuild);
    rebuild();
}

void AppGateView::rebuild()
{
    const Translator& translator = *translator_;
    try {
        content_ = appGateContent(gate_->state(), [&translator](const QString& key, const QVariantMap& args) { return translator.t(key, args); },
            translator.locale());
    } catch (const std::exception& error) {
        // A time that cannot be formatted loses its note, not the page.
        AppLogger().logError(QStringLiteral("Building the gate content failed: ") + describeException(error), QStringLiteral("AppGateView"));
        content_.note.reset();
    }
    // Sent even when the content is equal, because the loading flag, the labels and the version
    // text share this signal and are not part of content_.
    Q_EMIT contentChanged();
}

// Read from the model on each call, so retry() tests the current state and not the one of the last
// rebuild.
bool AppGateView::isLoading() const { return gate_->state().isLoading; }

QString AppGateView::retryLabel() const
{
    return translator_->t(isLoading() ? QStringLiteral("app_gate_retry_working") : QStringLiteral("app_gate_retry"));
}

QString AppGateView::updateLabel() const { return translator_->t(QStringLiteral("app_gate_update_action")); }

QString AppGateView::versionText() const
{
    return translator_->t(QStringLiteral("app_gate_current_version"), {{QStringLiteral("version"), appVersionLabel()}});
}

void AppGateView::retry()
{
    if (isLoading()) return;
    startDetached(gate_->refresh());
}

void AppGateView::openStore()
{
    // Content without a store address, as during maintenance, makes the call do nothing.
    if (!content_.storeUrl) return;
    // Everything is passed as a parameter so that it lives in the coroutine frame; captures would
    // be gone once openStore() returns. The address is copied too, since a rebuild may replace
    // content_ while the link opens.
    auto open = [](AppGateView* view, std::weak_ptr<bool> alive, QString url, std::shared_ptr<UrlLauncher> launcher) -> QCoro::Task<> {
        // Started apart from its co_await: g++ 12 may destroy temporaries of
        // a co_await expression twice.
        auto opening = openExternalUrl(std::move(url), *launcher);
        const bool opened = co_await opening;
        if (opened || alive.expired()) co_return;
        // The view can outlive the gate page, so a failure is reported only while that page is on
        // top.
        if (view->navigation_.topRouteName() == kAppGateRoute) Q_EMIT view->openFailed();
    };
    startDetached(open(this, alive_, *content_.storeUrl, launcher_));
}

} // namespace tavelin
