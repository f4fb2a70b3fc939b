#include "app/providers/lineinfo/panel_info_controller.h"

#include <QPointer>

namespace tavelin {

PanelInfoController::PanelInfoController(std::shared_ptr<GetServerInfo> getServerInfo, std::shared_ptr<PanelNoticeStore> notices,
    std::shared_ptr<Clock> clock, QObject* parent)
    : StateHolder(PanelInfoState{}, parent), getServerInfo_(std::move(getServerInfo)), notices_(std::move(notices)), clock_(std::move(clock))
{
}

QCoro::Task<> PanelInfoController::load(ProviderEndpoint endpoint, bool force)
{
    if (endpoint.sourceType() != AccountSourceType::xtream) co_return;
    const QString key = endpoint.accountKey();
    if (!force) {
        const auto last = loadedAt_.constFind(key);
        if (last != loadedAt_.constEnd() && state().infos.contains(key)
            && clock_->now().microsecondsSince(*last) < kReuseSeconds * 1000000) {
            co_return;
        }
    }
    if (loading_.contains(key)) co_return;
    loading_.insert(key);

    QPointer<PanelInfoController> self(this);
    std::shared_ptr<GetServerInfo> useCase = getServerInfo_;
    auto call = useCase->call(std::move(endpoint));
    const Result<ServerInfo> result = co_await std::move(call);
    if (!self) co_return;
    if (!isClosed() && result.isSuccess()) {
        loadedAt_.insert(key, clock_->now());
        PanelInfoState next = state();
        next.infos.insert(key, *result.value());
        emitIfOpen(*this, std::move(next));
    }
    loading_.remove(key);
}

QCoro::Task<std::optional<LineNotice>> PanelInfoController::lineNoticeFor(ProviderEndpoint endpoint)
{
    const QString key = endpoint.accountKey();
    const auto info = state().infos.constFind(key);
    if (info == state().infos.constEnd()) co_return std::nullopt;
    const std::optional<LineNotice> notice = computeLineNotice(*info, clock_->now());
    if (!notice) co_return std::nullopt;
    std::shared_ptr<PanelNoticeStore> notices = notices_;
    try {
        auto checking = notices->shownToday(key);
        if (co_await std::move(checking)) co_return std::nullopt;
        auto marking = notices->markShown(key);
        co_await std::move(marking);
    } catch (const SecureStoreError&) {
        // A locked keychain only costs the notice: it is a reminder, and
        // showing it without being able to remember that would repeat it
        // on every visit.
        co_return std::nullopt;
    }
    co_return notice;
}

} // namespace tavelin
