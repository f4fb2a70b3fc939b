#pragma once

#include "app/catalog/records/cached_epg_data.h"
#include "app/catalog/records/epg_data.h"
#include "app/core/app_logger.h"
#include "app/core/clock.h"
#include "app/storage/local_box_opener.h"

#include <QCoroTask>
#include <QHash>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

namespace tavelin {

class Box;

// The guide entries of the catalogue cache: one encrypted box per account
// ("cachedepgdata_" and the account key), one entry per guide key. Also
// reads the guide ids of the account's cached live channels, which decide
// what a panel's XMLTV guide keeps. Boxes come from the local box opener
// (in memory while the box key is unavailable) and stay open for the run.
class GuideCacheBox {
public:
    static inline const QString kPrefix = QStringLiteral("cachedepgdata");
    static inline const QString kLiveStreamPrefix = QStringLiteral("cachedlivestream");
    static constexpr std::int64_t kPruneAgeMicros = 24LL * 3600 * 1000000;
    // Cached channel lists this long are decoded on a worker.
    static constexpr qsizetype kWorkerThreshold = 1500;

    // Without an opener, the program's shared one is used.
    GuideCacheBox(std::shared_ptr<AppLogger> logger, std::shared_ptr<Clock> clock = systemClock(),
        std::shared_ptr<LocalBoxOpener> opener = nullptr);

    // The entry, after the account's once-per-run prune; none when absent or
    // unreadable (logged).
    QCoro::Task<std::optional<CachedEpgData>> cachedEpg(QString accountKey, QString guideKey);
    // Writes {epgData, cachedAt: now} under the guide's channel id; a
    // failure is logged and not passed on.
    QCoro::Task<> cacheEpg(QString accountKey, EpgData data);
    // Once per account per run: deletes the entries written more than 24
    // hours ago and those that cannot be read.
    QCoro::Task<> pruneEpgOnce(QString accountKey);
    // After every catalogue is wiped, the next read prunes again.
    void forgetPrunedAccounts() { pruned_.clear(); }
    // The non-empty guide ids of the account's cached live channels.
    QCoro::Task<QSet<QString>> cachedChannelIds(QString accountKey);

private:
    QCoro::Task<std::shared_ptr<Box>> open(QString prefix, QString accountKey);

    std::shared_ptr<AppLogger> logger_;
    std::shared_ptr<Clock> clock_;
    std::shared_ptr<LocalBoxOpener> opener_;
    QHash<QString, std::shared_ptr<Box>> openBoxes_;
    QSet<QString> pruned_;
};

} // namespace tavelin
