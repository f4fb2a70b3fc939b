#pragma once

#include "app/content/records/xtream_catalog_records.h"
#include "app/content/records/xtream_guide_records.h"
#include "app/content/records/xtream_series_info.h"
#include "app/core/scheduler.h"
#include "app/providers/xtream/server_origin.h"
#include "app/providers/xtream/xtream_account_info.h"
#include "app/providers/xtream/xtream_http_client.h"

#include <QCoroTask>
#include <QList>

#include <memory>
#include <optional>

namespace tavelin {

// The client of one panel account. Every call takes the caller's limit for
// the whole call (the reply is aborted when it runs out) and fails only with
// XtreamException, whose message is the text of what went wrong. Replies that
// are not JSON, or of the wrong shape, give empty lists, never failures.
class XtreamCode {
public:
    XtreamCode(const ServerOrigin& origin, const QString& username, const QString& password, std::shared_ptr<Scheduler> scheduler,
        std::shared_ptr<AppLogger> logger = nullptr);

    static std::shared_ptr<XtreamCode> create(const ServerOrigin& origin, const QString& username, const QString& password,
        std::shared_ptr<Scheduler> scheduler = systemScheduler(), std::shared_ptr<AppLogger> logger = nullptr);

    QCoro::Task<QList<XtreamCategory>> liveCategories(Milliseconds limit);
    QCoro::Task<QList<XtreamCategory>> vodCategories(Milliseconds limit);
    QCoro::Task<QList<XtreamCategory>> seriesCategories(Milliseconds limit);
    // Without a category (or one without an id) every stream of the kind.
    QCoro::Task<QList<XtreamLiveStream>> liveStreams(std::optional<XtreamCategory> category, Milliseconds limit);
    QCoro::Task<QList<XtreamVodStream>> vodStreams(std::optional<XtreamCategory> category, Milliseconds limit);
    QCoro::Task<QList<XtreamSeries>> series(std::optional<XtreamCategory> category, Milliseconds limit);
    // The guide of one channel, and the details of one series. Each needs its
    // id and fails without sending anything when it is missing.
    QCoro::Task<XtreamShortEpg> shortEpg(XtreamLiveStream channel, Milliseconds limit);
    QCoro::Task<XtreamDataTable> epgTable(XtreamLiveStream channel, Milliseconds limit);
    QCoro::Task<XtreamSeriesInfo> seriesInfo(XtreamSeries series, Milliseconds limit);
    // player_api.php without an action.
    QCoro::Task<XtreamAccountInfo> accountInfo(Milliseconds limit);

    const XtreamHttpClient& http() const { return http_; }

private:
    template <class T>
    QCoro::Task<QList<T>> list(QString action, std::optional<XtreamCategory> category, JsonDecodeResult<QList<T>> (*decoder)(QByteArrayView),
        Milliseconds limit);

    template <class T>
    QCoro::Task<T> one(QString action, std::optional<std::int64_t> id, QString idKey, QString missingIdMessage,
        T (*decoder)(const json::value&, JsonDecodeContext&), Milliseconds limit);

    XtreamHttpClient http_;
};

} // namespace tavelin
