#pragma once

#include "app/catalog/cache/cache_diff.h"
#include "app/catalog/cache/catalog_box.h"
#include "app/catalog/cache/catalog_cache_entries.h"
#include "app/content/records/cached_epg_data.h"
#include "app/content/records/epg_data.h"
#include "app/content/records/live_stream.h"
#include "app/content/records/media_category.h"
#include "app/content/records/movie.h"
#include "app/content/records/series.h"
#include "app/content/records/stream_type.h"
#include "app/core/app_logger.h"
#include "app/core/background_executor.h"
#include "app/core/clock.h"
#include "app/core/shared_load.h"
#include "app/storage/local_box_opener.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace tavelin {

// Which clearing a write was started under. A write whose account was
// cleared, or whose catalogue was wiped, since it began stops before its next
// box write, so that a wipe at sign-out is never undone by a write that was
// still running.
struct CacheWriteTicket {
    QString accountKey;
    std::uint64_t wipeGeneration = 0;
    std::uint64_t accountGeneration = 0;
};

// Every provider account's catalogue on disk between runs, in encrypted
// boxes: one per account and record kind (entries keyed by item id, values
// the JSON text of the entry), plus one change-signature box per account and
// list that lets a rewrite skip unchanged items. Lists of 1,500 entries or
// more are decoded and diffed on a worker. Reads never fail (unreadable
// entries are skipped and counted); writes and clears log their errors.
//
// A list is written in many transactions, so a write cut short (the program
// killed, a failed write) leaves part of the new list among the old. While a
// list is written its data box holds one more entry, kWriteUnderWayKey, put
// before the first change and removed after the last one; a read that finds
// it reads no list at all. Caches written before this mark existed have
// none, and read as complete.
class CatalogBoxStore {
public:
    // Lists from this size on are decoded and diffed on a worker.
    static constexpr qsizetype kBackgroundListSize = 1500;
    // Writes go to a box in slices of this many entries, with the event loop
    // running between them, so that a first write of a large catalogue does
    // not freeze the screen.
    static constexpr qsizetype kWriteSlice = 1000;
    // A long list is decoded in up to this many parts side by side, each of
    // at least this many entries.
    static constexpr qsizetype kDecodeParts = 4;
    static constexpr qsizetype kDecodePartSize = 10000;
    // Guide entries written this long ago are deleted by the first guide
    // read of their account in a run.
    static constexpr std::int64_t kGuidePruneAgeMicros = 24LL * 3600 * 1000000;
    static inline const QString kTag = QStringLiteral("CatalogBoxStore");
    // The mark of a list write under way, in the list's data box. Its value
    // is a number, so the reads of entry texts never see it; its key starts
    // with U+0000, which no item key (an id or a name from a provider) does.
    static inline const QString kWriteUnderWayKey = QString(QChar(u'\0')) + QStringLiteral("write under way");

    struct Options {
        std::shared_ptr<Clock> clock = systemClock();
        std::shared_ptr<BackgroundExecutor> executor = defaultBackgroundExecutor();
        qsizetype writeSlice = kWriteSlice;
    };

    explicit CatalogBoxStore(std::shared_ptr<AppLogger> logger, std::shared_ptr<LocalBoxOpener> opener = LocalBoxOpener::shared());
    CatalogBoxStore(std::shared_ptr<AppLogger> logger, std::shared_ptr<LocalBoxOpener> opener, Options options);

    CatalogBox& cachedMovieBox() { return movies_; }
    CatalogBox& cachedSeriesBox() { return series_; }
    CatalogBox& cachedLiveStreamBox() { return liveStreams_; }
    CatalogBox& cachedMediaCategoryBox() { return categories_; }
    // The guides of the accounts: suffix the account key, key the channel id.
    CatalogBox& cachedEpgDataBox() { return epg_; }
    CatalogBox& listSignatureBox() { return signatures_; }

    // Sees every write the store sends to a box.
    void setWriteObserver(std::function<void(const CatalogBoxWrite&)> observer) { memo_->writeObserver = std::move(observer); }

    // Cached lists of one account, in box order; none while the list's last
    // write has not finished (it is under way, or was cut short).
    QCoro::Task<std::optional<QList<Movie>>> readCachedMovies(QString accountKey);
    QCoro::Task<std::optional<QList<Series>>> readCachedSeries(QString accountKey);
    QCoro::Task<std::optional<QList<LiveStream>>> readCachedLiveStreams(QString accountKey);
    QCoro::Task<std::optional<QList<MediaCategory>>> readCachedCategories(QString accountKey, CategoryType kind);

    // The ticket of a write that starts now.
    CacheWriteTicket writeTicket(const QString& accountKey) const;
    bool isCurrent(const CacheWriteTicket& ticket) const;

    // Writes one list: new and changed items are written (a changed movie or
    // series keeps the detail fields stored earlier), items gone from the
    // list are deleted, unchanged ones are not touched. Never fails towards
    // the caller: errors are logged and what was written stays.
    QCoro::Task<> syncMovies(QString accountKey, QList<Movie> items, std::optional<CacheWriteTicket> ticket = std::nullopt);
    QCoro::Task<> syncSeries(QString accountKey, QList<Series> items, std::optional<CacheWriteTicket> ticket = std::nullopt);
    QCoro::Task<> syncLiveStreams(QString accountKey, QList<LiveStream> items, std::optional<CacheWriteTicket> ticket = std::nullopt);
    QCoro::Task<> syncCategories(QString accountKey, CategoryType kind, QList<MediaCategory> items,
        std::optional<CacheWriteTicket> ticket = std::nullopt);

    // Detail entries, in the same boxes as the list entries.
    QCoro::Task<std::optional<Movie>> cachedMovie(QString accountKey, QString id);
    QCoro::Task<> cacheMovieDetails(QString accountKey, Movie movie);
    QCoro::Task<std::optional<CachedSeries>> cachedSeriesEntry(QString accountKey, QString id);
    // Keeps the list's name, added, category, icon, cover and rating of a
    // stored entry over those of the details.
    QCoro::Task<> cacheSeriesDetails(QString accountKey, Series series);

    // Guide entries, one per guide key of a channel. The entry, after the
    // account's prune of this run; none when absent or unreadable (logged).
    QCoro::Task<std::optional<CachedEpgData>> cachedEpg(QString accountKey, QString guideKey);
    // Stores {epgData, cachedAt: now} under the guide's channel id. A write
    // whose ticket went stale (the account was cleared, or every catalogue
    // wiped, since the ticket was taken) stores nothing; a failure is logged
    // and not passed on.
    QCoro::Task<> cacheEpg(QString accountKey, EpgData data, std::optional<CacheWriteTicket> ticket = std::nullopt);
    // Once per account per run, and again after clearAll: deletes the guide
    // entries written more than 24 hours ago and those that cannot be read.
    QCoro::Task<> pruneEpgOnce(QString accountKey);

    // Empties every box of the account (the files stay).
    QCoro::Task<> clearAccount(QString accountKey);
    // Deletes every catalogue and signature box of every account.
    QCoro::Task<> clearAll();
    // Deletes, once per run, the boxes an older layout of the cache left.
    QCoro::Task<> sweepLegacyOnce();
    // Deletes every box file of the store's folder whose name passes `test`;
    // the number deleted, -1 when the folder is not known.
    QCoro::Task<int> sweepBoxDirectory(std::function<bool(const QString&)> test);

private:
    template <class T>
    struct ReadOutcome {
        QList<T> records;
        qsizetype skipped = 0;
    };
    struct ListKind;

    template <class T>
    QCoro::Task<std::optional<QList<T>>> readCachedList(QString label, CatalogBox& box, QString suffix);
    template <class T>
    QCoro::Task<> syncList(ListKind kind, QString accountKey, QList<T> items, std::optional<CacheWriteTicket> ticket);
    // Writes in slices; false when the ticket went stale on the way.
    QCoro::Task<bool> writeEntries(CatalogBox& box, QString suffix, TextEntries entries, CacheWriteTicket ticket);
    QCoro::Task<bool> deleteEntries(CatalogBox& box, QString suffix, QStringList keys, CacheWriteTicket ticket);
    // The write-under-way mark of a list (see kWriteUnderWayKey). Marking
    // gives false when the ticket went stale first; finishing a marked write
    // tells whether the mark is to go now (the last write of the list ended,
    // and none was cut short).
    QCoro::Task<bool> markWriteUnderWay(CatalogBox& box, QString suffix, CacheWriteTicket ticket);
    bool finishListWrite(const QString& boxName, bool completed);
    QCoro::Task<> removeWriteMark(CatalogBox& box, QString suffix, CacheWriteTicket ticket);
    // The stored entry under `id` as a JSON object; none when absent.
    QCoro::Task<std::optional<json::object>> storedEntry(CatalogBox& box, QString accountKey, QString id);
    QCoro::Task<> putDetailEntry(CatalogBox& box, QString accountKey, QString key, QString text, CacheWriteTicket ticket, QString what);
    QCoro::Task<> clearSequentially(CatalogBox& box, std::vector<QString> suffixes);
    void logDropped(const QString& what) const;

    std::shared_ptr<AppLogger> logger_;
    std::shared_ptr<LocalBoxOpener> opener_;
    Options options_;
    std::shared_ptr<CatalogBoxMemo> memo_ = std::make_shared<CatalogBoxMemo>();
    CatalogBox movies_;
    CatalogBox series_;
    CatalogBox liveStreams_;
    CatalogBox categories_;
    CatalogBox epg_;
    CatalogBox signatures_;

    SharedLoad<int> sweep_;
    bool sweepDone_ = false;
    // Accounts whose guide entries were pruned in this run; emptied by clearAll.
    QSet<QString> prunedGuideAccounts_;
    std::uint64_t wipeGeneration_ = 0;
    QHash<QString, std::uint64_t> accountGenerations_;
    // The list writes running in this run, by data box name: the mark goes
    // only when the last of them ends, and stays when one was cut short.
    struct ListWrites {
        int running = 0;
        bool cutShort = false;
    };
    QHash<QString, ListWrites> listWrites_;
};

// The catalogue cache as the rest of the program looks it up.
using CatalogCache = CatalogBoxStore;

// Boxes of an older layout of the cache: the single guide box, and prefixed
// boxes whose suffix is not an account key (optionally hashed, optionally
// with a kind). Signature boxes are never outdated.
bool isOutdatedCatalogueBox(const QString& name);
// Every box of the catalogue cache, the signature boxes included.
bool isCatalogueBox(const QString& name);

} // namespace tavelin
