#pragma once

#include "app/content/records/epg_data.h"
#include "app/content/records/live_stream.h"
#include "app/content/records/media_category.h"
#include "app/content/records/movie.h"
#include "app/core/app_logger.h"
#include "app/core/http_client.h"
#include "app/core/insertion_ordered_map.h"
#include "app/core/json.h"
#include "app/core/shared_load.h"
#include "app/providers/stalker/stalker_catalog_rows.h"

#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace tavelin {

// The working portal script of one portal and MAC, with its token.
struct StalkerSession {
    QString endpoint;
    QString token;
};

struct StalkerCatalog {
    QList<LiveStream> channels;
    QList<MediaCategory> liveCategories;
    QList<Movie> movies;
    QList<MediaCategory> movieCategories;
};

// A playable portal link and the headers the player sends with it.
struct StalkerLink {
    OrderedTextMap headers;
    QString url;
};

using StalkerQuery = OrderedTextMap;

// Headers of every portal request: a MAG200 box with its MAC in a cookie and,
// once known, its bearer token.
HttpHeaders stalkerHeaders(const QString& mac, const std::optional<QString>& token);
// What the player sends with a portal link: the box's User-Agent only.
OrderedTextMap stalkerPlaybackHeaders();

// A Stalker middleware portal spoken to as a MAG200 set-top box: finds the
// working endpoint, keeps a session per portal and MAC, pages the live and
// film lists, and turns an item's command into a link.
class StalkerPortalClient {
public:
    static constexpr Milliseconds kRequestTimeout{12000};
    // Portal replies are capped like panel replies.
    static constexpr qint64 kReplyCap = 256LL * 1024 * 1024;
    static constexpr int kMaxPages = 200;

    explicit StalkerPortalClient(std::shared_ptr<AppLogger> logger, std::shared_ptr<Scheduler> scheduler = systemScheduler());

    // One GET of the endpoint with `query` as its whole query. The reply when
    // it is a JSON object; none (logged) otherwise. Never raises.
    QCoro::Task<std::optional<json::object>> get(QString endpoint, QString mac, std::optional<QString> token, StalkerQuery query);
    QCoro::Task<std::optional<QString>> handshake(QString endpoint, QString mac);
    // The first candidate endpoint that hands out a token (tried one after
    // another); its session is kept.
    QCoro::Task<std::optional<QString>> discoverEndpoint(QString mac, QString portalUrl);
    // The kept session, or one shared discovery. Raises AppError "Stalker
    // portal handshake failed for <portal URL>" when no endpoint answers.
    QCoro::Task<StalkerSession> session(QString portalUrl, QString mac);
    // A request on the session (the one kept for the portal and MAC when a
    // request has renewed it since); a reply without "js" is retried once
    // after a new handshake.
    QCoro::Task<std::optional<json::object>> request(QString portalUrl, QString mac, StalkerSession session, StalkerQuery query);

    // The account's channels and films; concurrent calls share one load. A
    // channel page that fails after its repeat fails the load; a failing
    // film page leaves the films empty.
    QCoro::Task<StalkerCatalog> catalogFor(QString accountKey, QString mac, QString portalUrl, QString allLabel = QStringLiteral("All"));
    // Never raises: failures give an empty list.
    QCoro::Task<QList<EpgProgram>> shortEpg(QString channelId, QString mac, QString portalUrl);
    // Whether the portal answers a profile request with a profile (an id,
    // and status 0 where it gives one). Never raises.
    QCoro::Task<bool> checkProfile(QString mac, QString portalUrl);
    // A playable link for a live channel or ("movie") a film, or none.
    QCoro::Task<std::optional<StalkerLink>> createLink(QString accountKey, QString contentType, QString mac, QString portalUrl, QString streamId);
    void forgetCatalog(const QString& accountKey);

    std::optional<StalkerCatalog> storedCatalog(const QString& accountKey) const;

private:
    QCoro::Task<StalkerCatalog> loadCatalog(QString accountKey, QString mac, QString portalUrl, QString allLabel);
    QCoro::Task<StalkerGenres> fetchGenres(QString portalUrl, QString mac, StalkerSession session, QString type);
    QCoro::Task<QList<json::object>> fetchOrderedList(QString portalUrl, QString mac, StalkerSession session, QString type);
    static QString sessionKey(const QString& portalUrl, const QString& mac) { return portalUrl + u'|' + mac; }

    std::shared_ptr<AppLogger> logger_;
    HttpClient http_;
    QHash<QString, StalkerSession> sessions_;
    QHash<QString, StalkerCatalog> catalogs_;
    QHash<QString, QHash<QString, QString>> commandMaps_;
    QHash<QString, std::shared_ptr<SharedLoad<StalkerCatalog>>> catalogLoads_;
    QHash<QString, std::shared_ptr<SharedLoad<std::optional<QString>>>> discoveries_;
};

} // namespace tavelin
