#pragma once

#include "app/core/app_logger.h"
#include "app/core/clock.h"
#include "app/core/http_client.h"
#include "app/core/insertion_ordered_map.h"
#include "app/core/instant.h"
#include "app/core/shared_load.h"
#include "app/providers/guide/xmltv_guide_store.h"
#include "app/providers/m3u/m3u_parse_result.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <memory>
#include <optional>

namespace tavelin {

// The playlist of one account as last loaded.
struct CachedPlaylist {
    QString url;
    M3uParseResult result;
    Instant loadedAt;
};

// What the player needs of one playlist channel.
struct PlaylistEntry {
    QString url;
    std::optional<OrderedTextMap> headers;
};

// The app-wide loader of the large remote lists of an account: M3U
// playlists (parsed on a worker, kept per account key) and the capped
// download they share with the guide.
class PlaylistGuideService {
public:
    static constexpr Milliseconds kDownloadTimeout{45000};
    static constexpr qint64 kPlaylistDownloadCap = 26214400;      // 25 MiB as it arrives
    static constexpr qint64 kDecompressedPlaylistCap = 157286400; // 150 MiB once inflated
    static constexpr qint64 kDecompressedGuideCap = 629145600;    // 600 MiB of guide XML
    static constexpr std::int64_t kPlaylistReuseMicros = 120LL * 1000 * 1000;

    PlaylistGuideService(std::shared_ptr<AppLogger> logger, std::shared_ptr<Clock> clock = systemClock(),
        std::shared_ptr<Scheduler> scheduler = systemScheduler());
    PlaylistGuideService(const PlaylistGuideService&) = delete;
    PlaylistGuideService& operator=(const PlaylistGuideService&) = delete;

    // A streamed GET whose body may not pass `cap` bytes and which must finish
    // within 45 s. Raises AppError with `label` and " fetch failed (<status>)",
    // " too large (<length> bytes)", " too large (over <cap> bytes)" or
    // " download timed out"; transport failures keep their own text. When
    // `endAtHead` gives true for the head of a 200 reply, the download ends
    // there and gives no bytes.
    QCoro::Task<QByteArray> fetchCapped(QString url, qint64 cap, QString label, HttpHeaders headers = {},
        std::function<bool(const HttpResponse& head)> endAtHead = {});

    // Downloads and parses the playlist of an account (a media URL becomes a
    // one-channel playlist without a download) and keeps it with its stream
    // lookup table. Raises on download and decompression failures.
    QCoro::Task<M3uParseResult> fetchPlaylist(QString accountKey, QString url, QString defaultCategoryName);

    // The account's playlist when it was loaded from this URL, whatever its
    // age; otherwise a (shared) load.
    QCoro::Task<M3uParseResult> playlistFor(QString accountKey, QString defaultCategoryName, QString url);
    // The account's playlist, reused when loaded from this URL in the last
    // 120 s unless forced; otherwise a (shared) load.
    QCoro::Task<M3uParseResult> loadPlaylist(QString accountKey, QString defaultCategoryName, QString url, bool force = false);
    // Joins the account's load in flight for the same URL, or starts one.
    QCoro::Task<M3uParseResult> loadShared(QString accountKey, QString url, QString defaultCategoryName);

    // The channel's address and headers from the account's last playlist.
    std::optional<PlaylistEntry> playlistEntry(const QString& accountKey, const QString& streamId) const;
    std::optional<CachedPlaylist> cachedPlaylist(const QString& accountKey) const;

    // The guide half: the XMLTV guide of an account (named by its playlist,
    // or registered by the panel road), held in memory.
    QCoro::Task<> ensureGuide(QString accountKey) { return guides_.ensureGuide(std::move(accountKey)); }
    QList<EpgProgram> programmesFor(const QString& accountKey, const QString& channelId) const { return guides_.programmesFor(accountKey, channelId); }
    QCoro::Task<QList<EpgProgram>> panelGuideProgrammes(QString accountKey, QString channelId, WantedChannelProvider channelProvider, QString xmltvUrl)
    {
        return guides_.panelGuideProgrammes(std::move(accountKey), std::move(channelId), std::move(channelProvider), std::move(xmltvUrl));
    }
    QCoro::Task<QList<EpgProgram>> playlistGuideProgrammes(QString accountKey, QString channelId)
    {
        return guides_.playlistGuideProgrammes(std::move(accountKey), std::move(channelId));
    }
    void markGuideStale(const QString& accountKey) { guides_.markGuideStale(accountKey); }
    const XmltvGuideState* guideState(const QString& accountKey) const { return guides_.guideState(accountKey); }
    // Drops everything held for the account: playlist, stream table, guide
    // and the loads in flight (which then keep nothing).
    void forget(const QString& accountKey);

private:
    struct PlaylistLoad {
        QString url;
        std::uint64_t token = 0;
        std::shared_ptr<SharedLoad<M3uParseResult>> load;
    };

    QCoro::Task<M3uParseResult> downloadAndParse(QString url, QString defaultCategoryName);
    void logNotes(const QStringList& notes) const;

    std::shared_ptr<AppLogger> logger_;
    std::shared_ptr<Clock> clock_;
    HttpClient http_;
    QHash<QString, CachedPlaylist> playlists_;
    QHash<QString, PlaylistChannels> streamTables_;
    QHash<QString, PlaylistLoad> playlistLoads_;
    std::uint64_t nextLoadToken_ = 0;
    XmltvGuideStore guides_;
};

} // namespace tavelin
