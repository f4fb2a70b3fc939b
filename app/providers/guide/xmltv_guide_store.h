#pragma once

#include "app/content/records/epg_data.h"
#include "app/core/app_logger.h"
#include "app/core/clock.h"
#include "app/core/http_client.h"
#include "app/core/instant.h"
#include "app/core/shared_load.h"

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace tavelin {

// One source's guide as last loaded. Replaced as a whole.
struct XmltvGuideState {
    // Channel ids as the guide writes them (trimmed), and the same lists
    // under the ids in lower case.
    QHash<QString, QList<EpgProgram>> programmesByChannel;
    QHash<QString, QList<EpgProgram>> programmesByLowerChannel;
    // The end of the last successful load.
    std::optional<Instant> fetchedAt;
    // Failed loads since the last success, and the earliest next try.
    int failureCount = 0;
    std::optional<Instant> retryAfter;
    // Set when the guide must be loaded again whatever its age.
    bool failed = false;
};

// What a source's playlist tells the guide: its guide address and its
// channels' guide ids.
struct PlaylistGuideSource {
    QString guideUrl;
    QStringList channelIds;
};

// Answers the guide ids worth keeping for a source, or none for all.
using WantedChannelProvider = std::function<QCoro::Task<std::optional<QSet<QString>>>()>;

// The XMLTV half of the guide service: per source (an account key) the
// parsed guide in memory, reloaded after 45 minutes, with a back-off after
// failed loads (120, 240, 480, then 900 s) and one load at a time. A guide
// is downloaded with a cap, parsed as a stream on a worker and cut down to
// the wanted channels and the hours around the load.
class XmltvGuideStore {
public:
    static constexpr qint64 kDownloadCap = 62914560;       // 60 MiB as it arrives
    static constexpr qint64 kDecompressedCap = 629145600;  // 600 MiB of XML
    static constexpr std::int64_t kFreshMicros = 2700000000LL;
    static inline const QString kLabel = QStringLiteral("EPG");

    using Fetch = std::function<QCoro::Task<QByteArray>(QString url, qint64 cap, QString label, HttpHeaders headers)>;
    using PlaylistLookup = std::function<std::optional<PlaylistGuideSource>(const QString& sourceKey)>;

    XmltvGuideStore(std::shared_ptr<AppLogger> logger, std::shared_ptr<Clock> clock, Fetch fetch, PlaylistLookup playlistLookup,
        qint64 decompressedCap = kDecompressedCap);
    // A load still running when the store goes ends without touching it.
    ~XmltvGuideStore();
    XmltvGuideStore(const XmltvGuideStore&) = delete;
    XmltvGuideStore& operator=(const XmltvGuideStore&) = delete;

    // Completes when the caller may read the source's guide: at once when
    // the held guide is fresh, when a retry is not yet due, or when an older
    // guide is held while a new one loads; otherwise once the load ends.
    // Never fails.
    QCoro::Task<> ensureGuide(QString sourceKey);
    // The channel's programmes by its exact id, else by its lower-case form.
    QList<EpgProgram> programmesFor(const QString& sourceKey, const QString& channelId) const;
    // The panel road: registers the guide address and the wanted-channel
    // provider for the source (replacing earlier ones), then answers as
    // programmesFor once the guide is ensured. Empty for an empty id or address.
    QCoro::Task<QList<EpgProgram>> panelGuideProgrammes(QString sourceKey, QString channelId, WantedChannelProvider channelProvider,
        QString xmltvUrl);
    // The playlist road: the guide named by the source's playlist.
    QCoro::Task<QList<EpgProgram>> playlistGuideProgrammes(QString sourceKey, QString channelId);
    // The next ensureGuide loads again (in the background when a guide is held).
    void markGuideStale(const QString& sourceKey);
    // Drops the source's guide, provider, address and load in flight; a load
    // still running for it stores nothing.
    void forget(const QString& sourceKey);

    const XmltvGuideState* guideState(const QString& sourceKey) const;
    // min(120 × 2^min(failures, 10), 900) seconds.
    static std::int64_t retryDelaySeconds(int failures);

private:
    struct GuideLoad {
        std::uint64_t token = 0;
        std::shared_ptr<SharedLoad<bool>> load;
    };

    std::shared_ptr<SharedLoad<bool>> startLoad(const QString& sourceKey);
    QCoro::Task<bool> loadGuide(QString sourceKey, std::uint64_t token);
    QCoro::Task<std::optional<QSet<QString>>> providedChannels(QString sourceKey);
    bool isCurrent(const QString& sourceKey, std::uint64_t token) const;
    void recordFailure(const QString& sourceKey);
    static QCoro::Task<> join(std::shared_ptr<SharedLoad<bool>> load);

    std::shared_ptr<AppLogger> logger_;
    std::shared_ptr<Clock> clock_;
    Fetch fetch_;
    PlaylistLookup playlistLookup_;
    qint64 decompressedCap_;
    QHash<QString, XmltvGuideState> states_;
    QHash<QString, WantedChannelProvider> providers_;
    QHash<QString, QString> xmltvUrls_;
    QHash<QString, GuideLoad> loads_;
    std::uint64_t nextToken_ = 0;
    // False once the store is gone; loads check it after every wait.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace tavelin
