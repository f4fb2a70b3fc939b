/*
 * Offers the panel's calls as typed tasks over one HTTP client. The public methods choose an
 * action and a decoder; list serves the calls that return many records, one serves those that need
 * an id, and accountInfo asks the bare API address. List decoders receive the reply's bytes, the
 * others a parsed JSON value. The request tasks pass through asXtreamCall, which gives callers a
 * single exception type to handle.
 */
#include "app/providers/xtream/xtream_code.h"

#include "app/providers/xtream/request_exception.h"

namespace tavelin {
namespace {

QUrl apiBaseOf(const ServerOrigin& origin) { return QUrl(origin.toString() + QStringLiteral("/player_api.php")); }

// Every failure below the facade leaves it as an XtreamException carrying the
// failure's text ("RequestException(…)", "TimeoutException: …").
template <class T>
QCoro::Task<T> asXtreamCall(QCoro::Task<T> call)
{
    // The await has to happen inside the try: returning the task unawaited would let its exception
    // pass these handlers.
    try {
        co_return co_await std::move(call);
    } catch (const XtreamException&) {
        // Already in the promised form, so it is passed on without being described a second time.
        throw;
    } catch (...) {
        throw XtreamException(describeException(std::current_exception()));
    }
}

} // namespace

// The credentials are handed to the HTTP client once, here; the calls below add only an action
// and, where needed, an id.
XtreamCode::XtreamCode(const ServerOrigin& origin, const QString& username, const QString& password, std::shared_ptr<Scheduler> scheduler,
    std::shared_ptr<AppLogger> logger)
    : http_(apiBaseOf(origin), {{QStringLiteral("username"), username}, {QStringLiteral("password"), password}}, std::move(scheduler),
          std::move(logger))
{
}

std::shared_ptr<XtreamCode> XtreamCode::create(const ServerOrigin& origin, const QString& username, const QString& password,
    std::shared_ptr<Scheduler> scheduler, std::shared_ptr<AppLogger> logger)
{
    return std::make_shared<XtreamCode>(origin, username, password, std::move(scheduler), std::move(logger));
}

template <class T>
QCoro::Task<QList<T>> XtreamCode::list(QString action, std::optional<XtreamCategory> category, JsonDecodeResult<QList<T>> (*decoder)(QByteArrayView),
    Milliseconds limit)
{
    QueryParameters extra;
    // A category without an id is treated like no category, so the request goes out without a
    // filter. An id of 7 adds category_id=7.
    if (category && category->category_id) extra.append({QStringLiteral("category_id"), QString::number(*category->category_id)});
    const QUrl uri = http_.buildActionUri(action, extra);
    // Named steps: g++ 12 mishandles temporaries inside co_await expressions.
    ReplyDecoder<QList<T>> decode = decoder;
    QCoro::Task<QList<T>> call = asXtreamCall(http_.getDecodedReply<QList<T>>(uri, std::move(decode), limit));
    co_return co_await call;
}

QCoro::Task<QList<XtreamCategory>> XtreamCode::liveCategories(Milliseconds limit)
{
    // This is no coroutine itself: it returns the task made by list, which takes its arguments by
    // value and so does not depend on this call's locals. The three category calls share one
    // decoder and differ only in the action.
    return list<XtreamCategory>(QStringLiteral("get_live_categories"), std::nullopt, decodeXtreamCategoriesReply, limit);
}

QCoro::Task<QList<XtreamCategory>> XtreamCode::vodCategories(Milliseconds limit)
{
    return list<XtreamCategory>(QStringLiteral("get_vod_categories"), std::nullopt, decodeXtreamCategoriesReply, limit);
}

QCoro::Task<QList<XtreamCategory>> XtreamCode::seriesCategories(Milliseconds limit)
{
    return list<XtreamCategory>(QStringLiteral("get_series_categories"), std::nullopt, decodeXtreamCategoriesReply, limit);
}

QCoro::Task<QList<XtreamLiveStream>> XtreamCode::liveStreams(std::optional<XtreamCategory> category, Milliseconds limit)
{
    // Without a category the whole list is requested.
    return list<XtreamLiveStream>(QStringLiteral("get_live_streams"), std::move(category), decodeXtreamLiveStreamsReply, limit);
}

QCoro::Task<QList<XtreamVodStream>> XtreamCode::vodStreams(std::optional<XtreamCategory> category, Milliseconds limit)
{
    return list<XtreamVodStream>(QStringLiteral("get_vod_streams"), std::move(category), decodeXtreamVodStreamsReply, limit);
}

QCoro::Task<QList<XtreamSeries>> XtreamCode::series(std::optional<XtreamCategory> category, Milliseconds limit)
{
    return list<XtreamSeries>(QStringLiteral("get_series"), std::move(category), decodeXtreamSeriesReply, limit);
}

template <class T>
QCoro::Task<T> XtreamCode::one(QString action, std::optional<std::int64_t> id, QString idKey, QString missingIdMessage,
    T (*decoder)(const json::value&, JsonDecodeContext&), Milliseconds limit)
{
    // Thrown before any address is built. Wrapping the text of a RequestException gives this
    // failure the same "RequestException(…)" form as one that comes through asXtreamCall. Since
    // this is a coroutine, the caller meets it when awaiting the task.
    if (!id) throw XtreamException(RequestException(missingIdMessage).text());
    // An id of 42 under the key "stream_id" becomes stream_id=42 beside the action.
    const QUrl uri = http_.buildActionUri(action, {{idKey, QString::number(*id)}});
    std::function<T(const json::value&, JsonDecodeContext&)> reader = decoder;
    QCoro::Task<T> call = asXtreamCall(http_.getDecoded<T>(uri, std::move(reader), limit));
    co_return co_await call;
}

QCoro::Task<XtreamShortEpg> XtreamCode::shortEpg(XtreamLiveStream channel, Milliseconds limit)
{
    // Only the channel's stream_id is used, and it may be unset; the message is the text for that
    // case.
    return one<XtreamShortEpg>(QStringLiteral("get_short_epg"), channel.stream_id, QStringLiteral("stream_id"),
        QStringLiteral("streamId is required for channelEpg requests."), decodeShortEpgReply, limit);
}

QCoro::Task<XtreamDataTable> XtreamCode::epgTable(XtreamLiveStream channel, Milliseconds limit)
{
    // Takes the same id as shortEpg but another action and decoder, as the reply is a table.
    return one<XtreamDataTable>(QStringLiteral("get_simple_data_table"), channel.stream_id, QStringLiteral("stream_id"),
        QStringLiteral("streamId is required for channelEpgTable requests."), decodeDataTableReply, limit);
}

QCoro::Task<XtreamSeriesInfo> XtreamCode::seriesInfo(XtreamSeries series, Milliseconds limit)
{
    // The id goes out under "series_id", not "stream_id".
    return one<XtreamSeriesInfo>(QStringLiteral("get_series_info"), series.series_id, QStringLiteral("series_id"),
        QStringLiteral("seriesId is required for seriesInfo requests."), decodeXtreamSeriesInfo, limit);
}

QCoro::Task<XtreamAccountInfo> XtreamCode::accountInfo(Milliseconds limit)
{
    std::function<XtreamAccountInfo(const json::value&, JsonDecodeContext&)> reader = decodeXtreamAccountInfo;
    // Uses apiUri because this request has no action, which is also why neither helper fits; the
    // exception wrapping therefore has to be applied here by hand.
    QCoro::Task<XtreamAccountInfo> call = asXtreamCall(http_.getDecoded<XtreamAccountInfo>(http_.apiUri(), std::move(reader), limit));
    co_return co_await call;
}

} // namespace tavelin
