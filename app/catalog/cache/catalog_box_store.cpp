/*
 * Keeps each account's catalogue lists, details and guides in on-disk boxes, one JSON text per
 * entry, and reads them back as typed records. A list write goes through syncList, which compares
 * the new items with stored signatures and writes only the difference, bracketed by a mark in the
 * data box that makes readCachedList refuse a half-written list. Detail and guide writes put a
 * single entry without that mark. Clears raise generation counters, and a write carries a ticket
 * with the counters it started from, so it stops once they differ. Code rechecks shared state
 * after a co_await, because other work may have run in between. Failures of the box work are
 * logged here and come back as an empty or missing result.
 */
#include "app/catalog/cache/catalog_box_store.h"

#include "app/core/errors.h"
#include "app/core/event_loop_yield.h"
#include "app/core/when_all.h"
#include "platform/boxes/box_store.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringEncoder>

#include <memory>
#include <vector>

namespace tavelin {
namespace {

// Sweep failures are logged under this tag, the rest of the store's messages under kTag.
const QString kManagerTag = QStringLiteral("SecureBoxManager");

QString errorOf(std::exception_ptr error) { return describeException(error); }

// An account has one category box per kind, so the kind is part of the suffix: account "abc" with
// the name "movie" gives "abc_movie". clearAccount builds its suffixes through this same function.
QString categorySuffix(const QString& accountKey, CategoryType kind) { return accountKey + u'_' + categoryTypeName(kind); }

// Unwraps the record from its cached entry, dropping the other fields stored around it. There is
// no general body, so a new list type needs its own specialisation before readCachedList can be
// used with it.
template <class T>
T recordOf(const json::object& entry, const Instant& readAt);

template <>
Movie recordOf<Movie>(const json::object& entry, const Instant& readAt)
{
    return CachedMovie::fromJson(entry, readAt).movie;
}

template <>
Series recordOf<Series>(const json::object& entry, const Instant& readAt)
{
    return CachedSeries::fromJson(entry, readAt).series;
}

template <>
LiveStream recordOf<LiveStream>(const json::object& entry, const Instant& readAt)
{
    return CachedLiveStream::fromJson(entry, readAt).liveStream;
}

template <>
MediaCategory recordOf<MediaCategory>(const json::object& entry, const Instant& readAt)
{
    return CachedMediaCategory::fromJson(entry, readAt).category;
}

// Reads entry texts one after another, for a long list: the UTF-8 buffer
// and the parser's own are kept from one entry to the next, and each entry's
// document lives in scratch memory only while its record is built from it.
class EntryReader {
public:
    // Whatever build(object) gives; none when the text is not a JSON object.
    template <class Build>
    auto read(const QString& text, Build build) -> std::optional<decltype(build(std::declval<const json::object&>()))>
    {
        // requiredSpace gives an upper bound, not the exact length, so the true end comes from the
        // pointer that appendToBuffer returns. Parsing up to the buffer's size instead would take
        // in leftover bytes.
        utf8_.resize(static_cast<std::size_t>(encoder_.requiredSpace(text.size())));
        char* const end = encoder_.appendToBuffer(utf8_.data(), text);
        // Documents that outgrow the scratch array continue on the heap. The resource is declared
        // before the entry, so the entry is destroyed first, while its memory still exists. For
        // the same reason whatever build returns must not point into the object it was given.
        json::monotonic_resource memory(scratch_, sizeof scratch_);
        // Done for each text: the resource of the previous call no longer exists, and a parse that
        // stopped on an error must not carry over.
        parser_.reset(&memory);
        boost::system::error_code error;
        parser_.write(utf8_.data(), static_cast<std::size_t>(end - utf8_.data()), error);
        if (error) return std::nullopt;
        // Only reached after a complete parse; release is not valid on a text that failed or ended
        // early.
        const json::value entry = parser_.release();
        if (!entry.is_object()) return std::nullopt;
        return build(entry.get_object());
    }

private:
    // Stateless, so that a text ending in half a surrogate pair cannot affect the start of the
    // next one.
    QStringEncoder encoder_{QStringConverter::Utf8, QStringConverter::Flag::Stateless};
    std::vector<char> utf8_;
    json::parser parser_;
    alignas(std::max_align_t) unsigned char scratch_[8192];
};

// How a changed entry is combined with the stored one before it is written; with none, the fresh
// text simply replaces it.
enum class MergeKind { none, movie, series };

// Throws on an unusable text instead of returning nothing. cachedEpg turns that into a logged
// miss, while pruneEpgOnce takes it as the sign that the entry can be deleted.
CachedEpgData guideEntryOf(const QString& text)
{
    const json::value parsed = parseJson(text.toUtf8());
    if (!parsed.is_object()) throw AppError(QStringLiteral("CachedEpgData: the entry is not a JSON object"));
    return CachedEpgData::fromJson(parsed.get_object());
}

} // namespace

// What sets one list apart from another for syncList, so that the sync steps are written once. The
// box pointer is borrowed from the store's own members. The data suffix picks the box of entries
// and the signature suffix picks a box within signatures_, which is common to all the lists.
struct CatalogBoxStore::ListKind {
    CatalogBox* box = nullptr;
    QString dataSuffix;
    QString signatureSuffix;
    QString label;
    MergeKind merge = MergeKind::none;
    CategoryType categoryType = CategoryType::movie;
};

CatalogBoxStore::CatalogBoxStore(std::shared_ptr<AppLogger> logger, std::shared_ptr<LocalBoxOpener> opener)
    : CatalogBoxStore(std::move(logger), std::move(opener), Options{})
{
}

// The boxes are built from opener_, memo_ and *logger_, not from the parameters, which have been
// moved from by then. Members are initialised in the order of their declaration, so these three
// must stay declared ahead of the boxes.
CatalogBoxStore::CatalogBoxStore(std::shared_ptr<AppLogger> logger, std::shared_ptr<LocalBoxOpener> opener, Options options)
    : logger_(std::move(logger)), opener_(std::move(opener)), options_(std::move(options)),
      movies_(CachedMovie::kRecordTypeName, opener_, memo_, *logger_), series_(CachedSeries::kRecordTypeName, opener_, memo_, *logger_),
      liveStreams_(CachedLiveStream::kRecordTypeName, opener_, memo_, *logger_),
      categories_(CachedMediaCategory::kRecordTypeName, opener_, memo_, *logger_), epg_(CachedEpgData::kRecordTypeName, opener_, memo_, *logger_),
      signatures_(kListSignatureTypeName, opener_, memo_, *logger_)
{
    // A slice of zero would keep the loops in writeEntries and deleteEntries at the same start for
    // ever.
    if (options_.writeSlice < 1) options_.writeSlice = kWriteSlice;
}

// Reading ------------------------------------------------------------------

template <class T>
QCoro::Task<std::optional<QList<T>>> CatalogBoxStore::readCachedList(QString label, CatalogBox& box, QString suffix)
{
    try {
        co_await sweepLegacyOnce();
        auto opening = box.open(suffix);
        const std::shared_ptr<Box> data = co_await std::move(opening);
        // The mark is looked at as the entries are taken, nothing awaited
        // between: entries read without it are those of a finished write.
        if (data->contains(kWriteUnderWayKey)) {
            logger_->logIf(QStringLiteral("[CACHE] The cached ") + label + QStringLiteral(" are not read: their last write did not finish"), kTag);
            co_return std::nullopt;
        }
        auto reading = CatalogBox::valueTexts(*data);
        QStringList texts = co_await std::move(reading);
        // Taken now because the texts may be moved to a worker below, while the count is still
        // needed for the log line.
        const qsizetype total = texts.size();
        // One instant for the whole list, so that entries decoded by different workers are given
        // the same reading time.
        const Instant readAt = options_.clock->now();
        // Decodes texts [begin, end) into `into`, one after another from its
        // start, and gives how many it put there; parts keep the box order.
        auto decodeRange = [readAt](const QStringList& all, qsizetype begin, qsizetype end, T* into) {
            qsizetype kept = 0;
            // Made once per range: workers never share a parser or a buffer, and the scratch array
            // stays off the worker's stack.
            const auto reader = std::make_unique<EntryReader>();
            for (qsizetype i = begin; i < end; ++i) {
                try {
                    std::optional<T> record = reader->read(all[i], [&](const json::object& entry) { return recordOf<T>(entry, readAt); });
                    // kept advances only for a decoded record, so the good ones close up at the
                    // front. Of four texts with the second unreadable, cells 0 to 2 are filled and
                    // 3 is returned.
                    if (record) into[kept++] = std::move(*record);
                } catch (const std::exception&) {
                    // Not kept: an entry that cannot be read is counted as
                    // skipped and reported below.
                }
            }
            return kept;
        };
        // The whole list in one go, on the calling thread.
        auto decodeAll = [decodeRange](const QStringList& all) {
            ReadOutcome<T> whole;
            // Sized for every text up front so that decodeRange can assign by index, then cut to
            // what was decoded.
            whole.records.resize(all.size());
            const qsizetype kept = decodeRange(all, 0, all.size(), whole.records.data());
            whole.records.resize(kept);
            whole.skipped = all.size() - kept;
            return whole;
        };
        ReadOutcome<T> outcome;
        // Short lists clamp to one part, long ones to kDecodeParts, so the number of workers stays
        // bounded. The lower bound also keeps the division for share below away from zero.
        const qsizetype parts = std::clamp<qsizetype>(total / kDecodePartSize, 1, kDecodeParts);
        if (total < kBackgroundListSize) {
            outcome = decodeAll(texts);
        } else if (parts == 1) {
            auto decoding = options_.executor->compute([decodeAll, texts = std::move(texts)]() { return decodeAll(texts); });
            outcome = co_await std::move(decoding);
        } else {
            // A long list is shared among a few workers, so that a large
            // catalogue is on screen sooner. The texts are shared, not copied;
            // each part decodes into its own stretch of the one list of
            // records, which is made, and closed up when entries were
            // skipped, on a worker too.
            const auto shared = std::make_shared<const QStringList>(std::move(texts));
            // Rounded up so that the parts cover every text. Ten texts in three parts give a share
            // of 4 and the stretches 0-4, 4-8 and 8-10; rounding down to 3 would need a fourth
            // part.
            const qsizetype share = (total + parts - 1) / parts;
            auto making = options_.executor->compute([total] { return std::make_shared<QList<T>>(total); });
            const std::shared_ptr<QList<T>> records = co_await std::move(making);
            // Fetched once, before the workers start. They write through this pointer into
            // stretches that do not overlap, so no lock is needed and none of them touches the
            // list object itself.
            T* const cells = records->data();
            std::vector<QCoro::Task<qsizetype>> decoding;
            std::vector<std::pair<qsizetype, qsizetype>> stretches;
            for (qsizetype start = 0; start < total; start += share) {
                const qsizetype end = std::min(total, start + share);
                stretches.emplace_back(start, end);
                decoding.push_back(options_.executor->compute([decodeRange, shared, start, end, cells]() {
                    return decodeRange(*shared, start, end, cells + start);
                }));
            }
            // Every part has to be finished before the list is closed up, since closing moves
            // records across the borders between stretches.
            auto joining = whenAll(std::move(decoding));
            const std::vector<qsizetype> kept = co_await std::move(joining);
            auto closing = options_.executor->compute([records, stretches, kept]() {
                ReadOutcome<T> joined;
                T* const cells = records->data();
                qsizetype filled = 0;
                for (std::size_t part = 0; part < stretches.size(); ++part) {
                    const qsizetype from = stretches[part].first;
                    // Moves a stretch down over the gap left by skipped entries. With stretches
                    // 0-4, 4-8 and 8-10 keeping 3, 4 and 1, the second moves from 4 to 3 and the
                    // third from 8 to 7, giving 8 records and 2 skipped. The target lies before
                    // the source, so moving front to back is right even where they overlap.
                    if (filled != from) std::move(cells + from, cells + from + kept[part], cells + filled);
                    filled += kept[part];
                    joined.skipped += (stretches[part].second - from) - kept[part];
                }
                records->resize(filled);
                joined.records = std::move(*records);
                return joined;
            });
            outcome = co_await std::move(closing);
        }
        // One line for the whole list rather than one per entry, so a badly damaged box does not
        // flood the log.
        if (outcome.skipped > 0) {
            logger_->logError(QStringLiteral("Skipped ") + QString::number(outcome.skipped) + QStringLiteral(" unreadable cached ") + label
                    + QStringLiteral(" of ") + QString::number(total),
                kTag);
        }
        co_return std::move(outcome.records);
    } catch (...) {
        logger_->logError(QStringLiteral("❌ Error getting all cached ") + label + QStringLiteral(": ") + errorOf(std::current_exception()), kTag);
    }
    // Reached only after an exception. Empty rather than none, which is kept for a list with the
    // mark.
    co_return QList<T>();
}

QCoro::Task<std::optional<QList<Movie>>> CatalogBoxStore::readCachedMovies(QString accountKey)
{
    return readCachedList<Movie>(QStringLiteral("movies"), movies_, std::move(accountKey));
}

QCoro::Task<std::optional<QList<Series>>> CatalogBoxStore::readCachedSeries(QString accountKey)
{
    return readCachedList<Series>(QStringLiteral("series"), series_, std::move(accountKey));
}

QCoro::Task<std::optional<QList<LiveStream>>> CatalogBoxStore::readCachedLiveStreams(QString accountKey)
{
    return readCachedList<LiveStream>(QStringLiteral("live streams"), liveStreams_, std::move(accountKey));
}

QCoro::Task<std::optional<QList<MediaCategory>>> CatalogBoxStore::readCachedCategories(QString accountKey, CategoryType kind)
{
    return readCachedList<MediaCategory>(categoryTypeName(kind) + QStringLiteral(" categories"), categories_, categorySuffix(accountKey, kind));
}

// Writing ------------------------------------------------------------------

CacheWriteTicket CatalogBoxStore::writeTicket(const QString& accountKey) const
{
    return CacheWriteTicket{accountKey, wipeGeneration_, accountGenerations_.value(accountKey)};
}

// If a ticket was taken at account generation 2 and clearAccount raises it to 3, the ticket is
// stale, while tickets of other accounts stay current. A full wipe makes all earlier tickets stale
// at once.
bool CatalogBoxStore::isCurrent(const CacheWriteTicket& ticket) const
{
    return ticket.wipeGeneration == wipeGeneration_ && ticket.accountGeneration == accountGenerations_.value(ticket.accountKey);
}

void CatalogBoxStore::logDropped(const QString& what) const
{
    logger_->logError(QStringLiteral("[CACHE] Dropped the write of ") + what + QStringLiteral(": the cache was cleared while it ran"), kTag);
}

// Writes in slices so that a long list does not hold up the event loop: five entries with a slice
// of 2 go out as 2, 2 and 1. False means the ticket went stale, and slices already written are not
// taken back. No entries at all gives true without opening the box.
QCoro::Task<bool> CatalogBoxStore::writeEntries(CatalogBox& box, QString suffix, TextEntries entries, CacheWriteTicket ticket)
{
    const qsizetype slice = options_.writeSlice;
    for (std::size_t start = 0; start < entries.size(); start += static_cast<std::size_t>(slice)) {
        // Not before the first slice, so a short write does not wait for a turn of the event loop.
        if (start > 0) co_await yieldToEventLoop();
        // Checked before opening, so that a wiped box is not made again for
        // nothing, and right before the write, with nothing awaited between.
        if (!isCurrent(ticket)) co_return false;
        auto opening = box.open(suffix);
        const std::shared_ptr<Box> target = co_await std::move(opening);
        if (!isCurrent(ticket)) co_return false;
        const std::size_t end = std::min(entries.size(), start + static_cast<std::size_t>(slice));
        std::vector<Box::Entry> values;
        values.reserve(end - start);
        for (std::size_t i = start; i < end; ++i) values.emplace_back(std::move(entries[i].first), BoxValue(std::move(entries[i].second)));
        // Counted before the values are moved into putAll, because observe needs the number
        // afterwards.
        const auto count = static_cast<qsizetype>(values.size());
        auto writing = target->putAll(std::move(values));
        co_await std::move(writing);
        box.observe(target->name(), CatalogBoxWrite::Kind::put, count);
    }
    co_return true;
}

// The counterpart of writeEntries, with the same slices, ticket checks and results.
QCoro::Task<bool> CatalogBoxStore::deleteEntries(CatalogBox& box, QString suffix, QStringList keys, CacheWriteTicket ticket)
{
    const qsizetype slice = options_.writeSlice;
    for (qsizetype start = 0; start < keys.size(); start += slice) {
        if (start > 0) co_await yieldToEventLoop();
        if (!isCurrent(ticket)) co_return false;
        auto opening = box.open(suffix);
        const std::shared_ptr<Box> target = co_await std::move(opening);
        if (!isCurrent(ticket)) co_return false;
        // mid stops at the end of the list, so the last part may be shorter than a slice.
        const QStringList part = keys.mid(start, slice);
        auto removing = target->removeAll(part);
        co_await std::move(removing);
        box.observe(target->name(), CatalogBoxWrite::Kind::remove, part.size());
    }
    co_return true;
}

// True means that this write is counted in listWrites_ and that the caller owes exactly one
// finishListWrite. After false or an exception nothing is owed: the count was either never raised
// or already given back.
QCoro::Task<bool> CatalogBoxStore::markWriteUnderWay(CatalogBox& box, QString suffix, CacheWriteTicket ticket)
{
    if (!isCurrent(ticket)) co_return false;
    auto opening = box.open(suffix);
    const std::shared_ptr<Box> target = co_await std::move(opening);
    if (!isCurrent(ticket)) co_return false;
    // Counted before the mark is asked for, so that a write ending meanwhile
    // leaves the mark in place.
    const QString name = box.boxName(suffix);
    ++listWrites_[name].running;
    try {
        auto marking = target->put(kWriteUnderWayKey, BoxValue(std::int64_t{1}));
        co_await std::move(marking);
    } catch (...) {
        // Ends the write as cut short, because it is unknown whether the mark reached the box.
        finishListWrite(name, false);
        throw;
    }
    box.observe(target->name(), CatalogBoxWrite::Kind::mark, 1);
    co_return true;
}

// Ends one counted write and tells whether the mark may be removed, which only the last running
// write can be told. Say two overlap and the first fails: it leaves cutShort set, and the second,
// though complete, gets false and resets it. The mark stays, and a later write that runs alone to
// its end gets true.
bool CatalogBoxStore::finishListWrite(const QString& boxName, bool completed)
{
    ListWrites& writes = listWrites_[boxName];
    --writes.running;
    writes.cutShort = writes.cutShort || !completed;
    if (writes.running > 0) return false;
    // A write cut short leaves the mark: the list is not read until a later
    // write runs to its end.
    return !std::exchange(writes.cutShort, false);
}

QCoro::Task<> CatalogBoxStore::removeWriteMark(CatalogBox& box, QString suffix, CacheWriteTicket ticket)
{
    auto opening = box.open(suffix);
    const std::shared_ptr<Box> target = co_await std::move(opening);
    // A clear has taken the mark with it; a write that started meanwhile has
    // put its own.
    if (!isCurrent(ticket) || listWrites_.value(box.boxName(suffix)).running > 0) co_return;
    auto unmarking = target->remove(kWriteUnderWayKey);
    co_await std::move(unmarking);
    box.observe(target->name(), CatalogBoxWrite::Kind::mark, 1);
}

// Brings the stored list in line with the items: read keys and signatures, work out the
// difference, merge in stored details, then write under the mark. Every step after the mark runs
// only if the one before it was completed, and all of them use the same ticket. Exceptions are
// logged here and do not reach the caller.
template <class T>
QCoro::Task<> CatalogBoxStore::syncList(ListKind kind, QString accountKey, QList<T> items, std::optional<CacheWriteTicket> ticket)
{
    // A ticket from the caller may be older than this call, for example from before the items were
    // fetched. A clear during that time then drops the write too.
    const CacheWriteTicket current = ticket ? *ticket : writeTicket(accountKey);
    bool marked = false;
    try {
        co_await sweepLegacyOnce();
        auto readingKeys = kind.box->keys(kind.dataSuffix);
        QStringList knownKeys = co_await std::move(readingKeys);
        // A list left marked is written again even when nothing changed,
        // so that the write that finds it whole can end and lift the mark.
        const bool leftMarked = knownKeys.removeOne(kWriteUnderWayKey);
        auto readingSignatures = signatures_.textEntries(kind.signatureSuffix);
        TextEntries storedSignatures = co_await std::move(readingSignatures);

        CacheDiffRequest<T> request{accountKey, std::move(items), std::move(storedSignatures), std::move(knownKeys), kind.categoryType,
            options_.clock->now()};
        CacheDiffResult result;
        // Long lists are compared on a worker; the request is moved into it, so it must not be
        // used here afterwards.
        if (request.items.size() >= kBackgroundListSize) {
            auto diffing = options_.executor->compute([request = std::move(request)]() { return diffCacheList(request); });
            result = co_await std::move(diffing);
        } else {
            result = diffCacheList(request);
        }

        TextEntries toWrite = std::move(result.encoded);
        if (kind.merge != MergeKind::none && !result.changedKeys.isEmpty()) {
            // The richer entries a detail load stored keep their detail fields.
            auto opening = kind.box->open(kind.dataSuffix);
            const std::shared_ptr<Box> data = co_await std::move(opening);
            std::vector<std::pair<std::size_t, QString>> stored;
            for (std::size_t i = 0; i < toWrite.size(); ++i) {
                // Entries under other keys are written just as they were encoded.
                if (!result.changedKeys.contains(toWrite[i].first)) continue;
                const std::optional<BoxValue> value = data->get(toWrite[i].first);
                // A key that has left the box, or whose value is not a text, has nothing to merge,
                // and its fresh text goes in unchanged. The index refers to toWrite, whose order
                // is kept when it moves into mergeAll.
                if (const QString* text = value ? std::get_if<QString>(&*value) : nullptr) stored.emplace_back(i, *text);
            }
            const MergeKind mergeKind = kind.merge;
            // Mutable because it edits the fresh entries in place and then moves them out, so it
            // can be run only once.
            auto mergeAll = [stored = std::move(stored), fresh = std::move(toWrite), mergeKind]() mutable {
                for (const auto& [index, text] : stored) {
                    QString& entry = fresh[index].second;
                    entry = mergeKind == MergeKind::movie ? mergeMovieEntry(text, entry) : mergeSeriesEntry(text, entry);
                }
                return std::move(fresh);
            };
            if (result.changedKeys.size() >= kBackgroundListSize) {
                auto merging = options_.executor->compute(std::move(mergeAll));
                toWrite = co_await std::move(merging);
            } else {
                toWrite = mergeAll();
            }
        }

        // The list is marked as being written before its first change (a
        // write that changes nothing in a list not marked leaves it as it is). Entries before
        // their signatures, removals last: a write cut short leaves entries
        // that the next write sees as changed, never a signature that
        // vouches for an entry that is not there.
        bool completed = true;
        // Signatures may still be written or removed below when this is false. That needs no mark,
        // because readCachedList looks only at the data box.
        if (!toWrite.empty() || !result.removedKeys.isEmpty() || leftMarked) {
            auto marking = markWriteUnderWay(*kind.box, kind.dataSuffix, current);
            // A refused mark sets both to false: there is no count to give back, and the write is
            // reported as dropped.
            completed = marked = co_await std::move(marking);
        }
        if (completed) {
            auto writingData = writeEntries(*kind.box, kind.dataSuffix, std::move(toWrite), current);
            completed = co_await std::move(writingData);
        }
        if (completed) {
            auto writingSignatures = writeEntries(signatures_, kind.signatureSuffix, std::move(result.signatures), current);
            completed = co_await std::move(writingSignatures);
        }
        if (completed) {
            // Copied, not moved: the same keys are needed again for the signatures.
            auto deletingData = deleteEntries(*kind.box, kind.dataSuffix, result.removedKeys, current);
            completed = co_await std::move(deletingData);
        }
        if (completed) {
            // Takes the signatures of the entries just removed, together with those the comparison
            // found stale.
            auto deletingSignatures = deleteEntries(signatures_, kind.signatureSuffix, result.removedKeys + result.staleSignatureKeys, current);
            completed = co_await std::move(deletingSignatures);
        }
        if (marked) {
            // Cleared before the write is ended, so that an exception from removeWriteMark does
            // not make the handler below end it a second time.
            marked = false;
            if (finishListWrite(kind.box->boxName(kind.dataSuffix), completed)) {
                auto unmarking = removeWriteMark(*kind.box, kind.dataSuffix, current);
                co_await std::move(unmarking);
            }
        }
        // Only a stale ticket makes a step return false; other failures arrive as exceptions.
        if (!completed) logDropped(kind.label);
    } catch (...) {
        // Ended as cut short, which keeps the mark in the box, so readers get none until a later
        // write completes.
        if (marked) finishListWrite(kind.box->boxName(kind.dataSuffix), false);
        logger_->logError(QStringLiteral("❌ Error syncing ") + kind.label + QStringLiteral(": ") + errorOf(std::current_exception()), kTag);
    }
}

QCoro::Task<> CatalogBoxStore::syncMovies(QString accountKey, QList<Movie> items, std::optional<CacheWriteTicket> ticket)
{
    // Built in its own statement, since accountKey is moved from in the call below and the order
    // in which arguments are evaluated is not fixed.
    ListKind kind{&movies_, accountKey, accountKey + QStringLiteral("_movie"), QStringLiteral("movies"), MergeKind::movie};
    return syncList<Movie>(std::move(kind), std::move(accountKey), std::move(items), std::move(ticket));
}

QCoro::Task<> CatalogBoxStore::syncSeries(QString accountKey, QList<Series> items, std::optional<CacheWriteTicket> ticket)
{
    ListKind kind{&series_, accountKey, accountKey + QStringLiteral("_series"), QStringLiteral("series"), MergeKind::series};
    return syncList<Series>(std::move(kind), std::move(accountKey), std::move(items), std::move(ticket));
}

QCoro::Task<> CatalogBoxStore::syncLiveStreams(QString accountKey, QList<LiveStream> items, std::optional<CacheWriteTicket> ticket)
{
    ListKind kind{&liveStreams_, accountKey, accountKey + QStringLiteral("_live"), QStringLiteral("live streams"), MergeKind::none};
    return syncList<LiveStream>(std::move(kind), std::move(accountKey), std::move(items), std::move(ticket));
}

QCoro::Task<> CatalogBoxStore::syncCategories(QString accountKey, CategoryType kind, QList<MediaCategory> items,
    std::optional<CacheWriteTicket> ticket)
{
    // The "_cat_" part keeps category signatures apart from those of the list itself:
    // "abc_cat_movie" beside "abc_movie", both within signatures_.
    ListKind list{&categories_, categorySuffix(accountKey, kind), accountKey + QStringLiteral("_cat_") + categoryTypeName(kind),
        categoryTypeName(kind) + QStringLiteral(" categories"), MergeKind::none, kind};
    return syncList<MediaCategory>(std::move(list), std::move(accountKey), std::move(items), std::move(ticket));
}

// Details ------------------------------------------------------------------

QCoro::Task<std::optional<json::object>> CatalogBoxStore::storedEntry(CatalogBox& box, QString accountKey, QString id)
{
    co_await sweepLegacyOnce();
    auto reading = box.getText(accountKey, id);
    const std::optional<QString> text = co_await std::move(reading);
    if (!text) co_return std::nullopt;
    json::value parsed = parseJson(text->toUtf8());
    if (!parsed.is_object()) throw AppError(QStringLiteral("The cached entry is not a JSON object"));
    co_return std::move(parsed.get_object());
}

// A missing entry and an unreadable one both give none, but only the second is logged.
QCoro::Task<std::optional<Movie>> CatalogBoxStore::cachedMovie(QString accountKey, QString id)
{
    try {
        auto reading = storedEntry(movies_, accountKey, id);
        const std::optional<json::object> entry = co_await std::move(reading);
        if (!entry) co_return std::nullopt;
        co_return CachedMovie::fromJson(*entry, options_.clock->now()).movie;
    } catch (...) {
        logger_->logError(QStringLiteral("❌ Error getting cached movie details: ") + errorOf(std::current_exception()), kTag);
    }
    co_return std::nullopt;
}

// Puts one entry under the ticket and logs the drop under the name in what. Exceptions pass
// through to the caller, which logs them.
QCoro::Task<> CatalogBoxStore::putDetailEntry(CatalogBox& box, QString accountKey, QString key, QString text, CacheWriteTicket ticket,
    QString what)
{
    std::shared_ptr<Box> target;
    if (isCurrent(ticket)) {
        auto opening = box.open(accountKey);
        target = co_await std::move(opening);
    }
    // Covers both the wait for the box and the case where it was not opened. The counters only go
    // up, so a ticket that failed the first check fails here too, and target is never null at the
    // put.
    if (!isCurrent(ticket)) {
        logDropped(what);
        co_return;
    }
    auto writing = target->put(key, text);
    co_await std::move(writing);
    box.observe(target->name(), CatalogBoxWrite::Kind::put, 1);
}

QCoro::Task<> CatalogBoxStore::cacheMovieDetails(QString accountKey, Movie movie)
{
    // Taken before anything is awaited, so that a clear which comes in during the sweep also drops
    // this write.
    const CacheWriteTicket ticket = writeTicket(accountKey);
    try {
        co_await sweepLegacyOnce();
        // Copied out first, because movie is moved into the cached entry on the next line.
        const QString key = movie.streamId;
        const QString text = entryText(CachedMovie{std::move(movie), accountKey, options_.clock->now()}.toJson());
        auto writing = putDetailEntry(movies_, accountKey, key, text, ticket, QStringLiteral("movie details"));
        co_await std::move(writing);
    } catch (...) {
        logger_->logError(QStringLiteral("❌ Error caching movie details: ") + errorOf(std::current_exception()), kTag);
    }
}

// Hands back the whole cached entry and not just the series, unlike cachedMovie.
QCoro::Task<std::optional<CachedSeries>> CatalogBoxStore::cachedSeriesEntry(QString accountKey, QString id)
{
    try {
        auto reading = storedEntry(series_, accountKey, id);
        const std::optional<json::object> entry = co_await std::move(reading);
        if (!entry) co_return std::nullopt;
        co_return CachedSeries::fromJson(*entry, options_.clock->now());
    } catch (...) {
        logger_->logError(QStringLiteral("❌ Error getting cached series entry: ") + errorOf(std::current_exception()), kTag);
    }
    co_return std::nullopt;
}

QCoro::Task<> CatalogBoxStore::cacheSeriesDetails(QString accountKey, Series series)
{
    const CacheWriteTicket ticket = writeTicket(accountKey);
    try {
        // The sweep of outdated boxes happens inside storedEntry, so it is not called separately
        // here.
        auto reading = storedEntry(series_, accountKey, series.seriesId);
        const std::optional<json::object> stored = co_await std::move(reading);
        if (stored) {
            const Series listed = CachedSeries::fromJson(*stored, options_.clock->now()).series;
            // The catalogue list's values win over the details' for what the grid shows.
            series = series.copyWith(listed.name, listed.added, listed.categoryId, listed.icon, listed.cover, listed.rating);
        }
        const QString key = series.seriesId;
        const QString text = entryText(CachedSeries{std::move(series), accountKey, options_.clock->now()}.toJson());
        auto writing = putDetailEntry(series_, accountKey, key, text, ticket, QStringLiteral("series details"));
        co_await std::move(writing);
    } catch (...) {
        logger_->logError(QStringLiteral("❌ Error caching series details: ") + errorOf(std::current_exception()), kTag);
    }
}

// Guides -------------------------------------------------------------------

QCoro::Task<std::optional<CachedEpgData>> CatalogBoxStore::cachedEpg(QString accountKey, QString guideKey)
{
    try {
        co_await sweepLegacyOnce();
        auto pruning = pruneEpgOnce(accountKey);
        co_await std::move(pruning);
        auto reading = epg_.getText(accountKey, guideKey);
        const std::optional<QString> text = co_await std::move(reading);
        if (!text) co_return std::nullopt;
        co_return guideEntryOf(*text);
    } catch (...) {
        logger_->logError(QStringLiteral("❌ Error getting cached EPG data: ") + errorOf(std::current_exception()), kTag);
    }
    co_return std::nullopt;
}

QCoro::Task<> CatalogBoxStore::cacheEpg(QString accountKey, EpgData data, std::optional<CacheWriteTicket> ticket)
{
    const CacheWriteTicket current = ticket ? *ticket : writeTicket(accountKey);
    try {
        co_await sweepLegacyOnce();
        // The channel id is the entry's key, so cachedEpg finds this guide only when given the
        // same text as guideKey.
        const QString key = data.channelId;
        const QString text = entryText(CachedEpgData{std::move(data), options_.clock->now()}.toJson());
        auto writing = putDetailEntry(epg_, accountKey, key, text, current, QStringLiteral("EPG data"));
        co_await std::move(writing);
    } catch (...) {
        logger_->logError(QStringLiteral("❌ Error caching EPG data: ") + errorOf(std::current_exception()), kTag);
    }
}

QCoro::Task<> CatalogBoxStore::pruneEpgOnce(QString accountKey)
{
    if (prunedGuideAccounts_.contains(accountKey)) co_return;
    // Noted before the first wait, so that a second read arriving meanwhile does not start the
    // same pass again. clearAll empties the set, after which each account is pruned once more.
    prunedGuideAccounts_.insert(accountKey);
    co_await sweepLegacyOnce();
    // Entries cached before this instant go. With an age of 10 and a present time of 100, one
    // cached at 89 is deleted and one cached at 95 stays.
    const Instant cutoff = options_.clock->now().addMicroseconds(-kGuidePruneAgeMicros);
    auto reading = epg_.textEntries(accountKey);
    const TextEntries entries = co_await std::move(reading);
    QStringList old;
    for (const auto& [key, text] : entries) {
        try {
            if (guideEntryOf(text).cachedAt.isBefore(cutoff)) old.append(key);
        } catch (const std::exception&) {
            // An entry that cannot be read is never of use again.
            old.append(key);
        }
    }
    auto deleting = epg_.deleteKeys(accountKey, std::move(old));
    co_await std::move(deleting);
}

// Clearing and sweeping ----------------------------------------------------

QCoro::Task<> CatalogBoxStore::clearSequentially(CatalogBox& box, std::vector<QString> suffixes)
{
    for (const QString& suffix : suffixes) {
        auto clearing = box.clear(suffix);
        co_await std::move(clearing);
    }
}

QCoro::Task<> CatalogBoxStore::clearAccount(QString accountKey)
{
    // Raised first: any write of this account still running stops now.
    ++accountGenerations_[accountKey];
    try {
        co_await sweepLegacyOnce();
        std::vector<QCoro::Task<>> clearing;
        clearing.push_back(movies_.clear(accountKey));
        clearing.push_back(series_.clear(accountKey));
        clearing.push_back(liveStreams_.clear(accountKey));
        clearing.push_back(epg_.clear(accountKey));
        clearing.push_back(clearSequentially(categories_, {categorySuffix(accountKey, CategoryType::movie),
                                                              categorySuffix(accountKey, CategoryType::series),
                                                              categorySuffix(accountKey, CategoryType::live)}));
        std::vector<QString> lists;
        // These names must match the signature suffixes that the sync methods build. A list added
        // there and not here would keep its signatures after its account is cleared.
        for (const char* list : {"movie", "series", "live", "cat_movie", "cat_series", "cat_live"}) {
            lists.push_back(accountKey + u'_' + QLatin1StringView(list));
        }
        clearing.push_back(clearSequentially(signatures_, std::move(lists)));
        co_await whenAll(std::move(clearing));
    } catch (...) {
        logger_->logError(QStringLiteral("❌ Error clearing cache: ") + errorOf(std::current_exception()), kTag);
    }
}

QCoro::Task<> CatalogBoxStore::clearAll()
{
    // Raised first: every write still running stops before its next box write.
    ++wipeGeneration_;
    try {
        // isCatalogueBox also accepts the signature boxes, so a full wipe leaves no signatures
        // behind for entries that are gone.
        auto sweeping = sweepBoxDirectory(isCatalogueBox);
        co_await std::move(sweeping);
        // Boxes that live in memory while the box key is missing have no file
        // to delete; they are emptied instead.
        const QHash<QString, std::weak_ptr<Box>> inMemory = std::exchange(memo_->inMemory, {});
        for (const std::weak_ptr<Box>& entry : inMemory) {
            // The map does not keep boxes alive, so one that has been released or closed since is
            // passed over.
            if (const std::shared_ptr<Box> box = entry.lock(); box && box->isOpen()) {
                auto clearing = box->clear();
                co_await std::move(clearing);
            }
        }
    } catch (...) {
        logger_->logError(QStringLiteral("❌ Error clearing every catalogue: ") + errorOf(std::current_exception()), kTag);
    }
    // Outside the try, so that guides are pruned afresh even when the wipe failed part way.
    prunedGuideAccounts_.clear();
}

// Deletes the boxes whose name passes the test and gives their number. -1 means that no directory
// is known yet, which makes sweepLegacyOnce try again; 0 also stands for a folder that does not
// exist and for a sweep that failed.
QCoro::Task<int> CatalogBoxStore::sweepBoxDirectory(std::function<bool(const QString&)> test)
{
    try {
        SecureBoxManager& manager = opener_->manager();
        auto initializing = manager.ensureInitialized(*logger_);
        co_await std::move(initializing);
        const QString directory = manager.boxStore().directory();
        if (directory.isEmpty()) co_return -1;
        const QDir folder(directory);
        if (!folder.exists()) co_return 0;
        int count = 0;
        // Listed in full before the first deletion, so deleting does not disturb the loop. Hidden
        // and system files are included, as they would otherwise be passed over without a word.
        const QFileInfoList files = folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QFileInfo& file : files) {
            if (file.isSymLink() || !file.isFile()) continue;
            // Lowered before both checks: the name tests compare with lower-case prefixes, so a
            // test passed in must expect lower-case names without the extension.
            const QString segment = file.fileName().toLower();
            if (!segment.endsWith(BoxStore::kFileExtension)) continue;
            const QString name = segment.chopped(BoxStore::kFileExtension.size());
            if (!test(name)) continue;
            auto deleting = manager.deleteBoxFromDisk(name, *logger_);
            co_await std::move(deleting);
            ++count;
        }
        co_return count;
    } catch (...) {
        logger_->logError(QStringLiteral("Sweeping legacy boxes failed: ") + errorOf(std::current_exception()), kManagerTag);
    }
    co_return 0;
}

// Awaited at the start of reads and writes, so that outdated boxes are gone before any box is
// opened. Once a sweep has counted as done, this costs a single check.
QCoro::Task<> CatalogBoxStore::sweepLegacyOnce()
{
    if (sweepDone_) co_return;
    std::function<QCoro::Task<int>()> sweep = [this]() { return sweepBoxDirectory(isOutdatedCatalogueBox); };
    const int count = co_await sweep_.run(std::move(sweep));
    // A folder that could not be found is looked for again next time.
    if (count >= 0) sweepDone_ = true;
}

// Tells boxes named in a form no longer used from current ones. "cachedmovie_" followed by 40 hex
// digits is current, "cachedmovie_bob" is outdated, and a name with none of the prefixes is left
// alone.
bool isOutdatedCatalogueBox(const QString& name)
{
    if (name == u"cachedepgdata") return true;
    static const QStringList prefixes = {QStringLiteral("cachedmovie_"), QStringLiteral("cachedseries_"), QStringLiteral("cachedlivestream_"),
        QStringLiteral("cachedmediacategory_"), QStringLiteral("cachedepgdata_")};
    bool prefixed = false;
    for (const QString& prefix : prefixes) prefixed = prefixed || name.startsWith(prefix);
    if (!prefixed) return false;
    // Whatever has a catalogue prefix and does not match is deleted by the next sweep. A new form
    // of account key or a new category name must therefore be added here before boxes are named
    // with it.
    static const QRegularExpression current(
        QStringLiteral("^(cachedmovie|cachedseries|cachedlivestream|cachedmediacategory|cachedepgdata)_(h-)?[0-9a-f]{40}(_(movie|series|live))?$"));
    return !current.match(name).hasMatch();
}

// Goes by prefix alone, so current and outdated names both pass. A new kind of box needs its
// prefix here, or clearAll leaves its files on disk.
bool isCatalogueBox(const QString& name)
{
    if (name == u"cachedepgdata") return true;
    for (const char* prefix : {"cachedmovie_", "cachedseries_", "cachedlivestream_", "cachedmediacategory_", "cachedepgdata_", "listsignature_"}) {
        if (name.startsWith(QLatin1StringView(prefix))) return true;
    }
    return false;
}

} // namespace tavelin
