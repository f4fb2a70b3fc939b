#pragma once

#include "app/content/accounts/provider_endpoint.h"
#include "app/core/clock.h"
#include "app/core/state_holder.h"
#include "app/providers/lineinfo/get_server_info.h"
#include "app/providers/lineinfo/line_notice.h"
#include "app/providers/lineinfo/panel_notice_store.h"
#include "app/providers/lineinfo/server_info.h"

#include <QCoroTask>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

namespace tavelin {

struct PanelInfoState {
    // Account key → the line's latest information.
    QMap<QString, ServerInfo> infos;

    bool operator==(const PanelInfoState&) const = default;
};

// The latest line information of each panel account, for the account cards
// and the home screen's once-a-day notice. A load is reused for ten minutes,
// and an account never has two loads at once.
class PanelInfoController : public StateHolder<PanelInfoState> {
    Q_OBJECT
public:
    static constexpr std::int64_t kReuseSeconds = 600;

    PanelInfoController(std::shared_ptr<GetServerInfo> getServerInfo, std::shared_ptr<PanelNoticeStore> notices,
        std::shared_ptr<Clock> clock = systemClock(), QObject* parent = nullptr);

    // Panel accounts only; playlists and portals have no line information.
    // A failed load keeps whatever the state held.
    QCoro::Task<> load(ProviderEndpoint endpoint, bool force = false);
    // The notice due for the account, at most once per local day; giving one
    // marks it shown. Nothing is loaded here.
    QCoro::Task<std::optional<LineNotice>> lineNoticeFor(ProviderEndpoint endpoint);

private:
    std::shared_ptr<GetServerInfo> getServerInfo_;
    std::shared_ptr<PanelNoticeStore> notices_;
    std::shared_ptr<Clock> clock_;
    QSet<QString> loading_;
    QHash<QString, Instant> loadedAt_;
};

} // namespace tavelin
