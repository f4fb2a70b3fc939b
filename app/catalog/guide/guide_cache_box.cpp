/*
 * Keeps guides as JSON text in one box per account, with open() as the way to a box and openBoxes_
 * as the memo shared between calls. A read first runs the account's prune and then looks up a
 * single key; a write stamps the guide with the current time, which both the prune and the
 * loader's validity check later compare. Errors while reading or writing a guide are logged and
 * look like a miss, so they do not break a load. The channel id scan reads a different box of the
 * same account.
 */
#include "app/catalog/guide/guide_cache_box.h"

#include "app/core/background_work.h"
#include "app/core/errors.h"
#include "app/core/json.h"
#include "app/storage/box_names.h"
#include "platform/boxes/box.h"

#include <QStringList>

#include <vector>

namespace tavelin {
namespace {

const QString kTag = QStringLiteral("GuideCacheBox");

// Throws on text that is not a JSON object; cachedEpg turns that into a logged miss, and
// pruneEpgOnce into a deletion.
CachedEpgData readEntry(const QString& text)
{
    const json::value parsed = parseJson(text.toUtf8());
    if (!parsed.is_object()) throw AppError(QStringLiteral("CachedEpgData: the entry is not a JSON object"));
    return CachedEpgData::fromJson(parsed.get_object());
}

struct ChannelIds {
    QSet<QString> ids;
    qsizetype unreadable = 0;
};

// The guide ids in cached live channel entries; an entry that is not a JSON
// object with a "liveStream" object is counted as unreadable.
ChannelIds channelIdsOf(const QStringList& texts)
{
    ChannelIds out;
    for (const QString& text : texts) {
        const json::value* stream = nullptr;
        // Declared outside the try block because stream points into it and is still used after the
        // block ends.
        json::value parsed;
        try {
            parsed = parseJson(text.toUtf8());
            stream = parsed.is_object() ? parsed.get_object().if_contains("liveStream") : nullptr;
        } catch (const AppError&) {
            stream = nullptr;
        }
        if (!stream || !stream->is_object()) {
            ++out.unreadable;
            continue;
        }
        const json::value* id = stream->get_object().if_contains("channelId");
        // A channel without a guide id is readable and adds nothing, so it is not counted;
        // channels sharing an id add it once.
        if (id && id->is_string() && !id->get_string().empty()) out.ids.insert(fromJsonString(id->get_string()));
    }
    return out;
}

} // namespace

GuideCacheBox::GuideCacheBox(std::shared_ptr<AppLogger> logger, std::shared_ptr<Clock> clock, std::shared_ptr<LocalBoxOpener> opener)
    : logger_(std::move(logger)), clock_(std::move(clock)), opener_(std::move(opener))
{
}

QCoro::Task<std::shared_ptr<Box>> GuideCacheBox::open(QString prefix, QString accountKey)
{
    const QString name = boxNameFor(prefix, accountKey);
    // A remembered box may have been closed since, so it is handed out only while open and
    // otherwise dropped and opened again.
    if (const auto memo = openBoxes_.constFind(name); memo != openBoxes_.constEnd()) {
        if ((*memo)->isOpen()) co_return *memo;
        openBoxes_.remove(name);
    }
    const std::shared_ptr<LocalBoxOpener> opener = opener_ ? opener_ : LocalBoxOpener::shared();
    auto opening = opener->open(name, *logger_);
    std::shared_ptr<Box> box = co_await opening;
    // The in-memory stand-in is asked for again each time, so the encrypted
    // box takes over as soon as the key is back.
    if (!opener->isMemoised(box)) openBoxes_.insert(name, box);
    co_return box;
}

QCoro::Task<std::optional<CachedEpgData>> GuideCacheBox::cachedEpg(QString accountKey, QString guideKey)
{
    try {
        // The prune shares this try block, so if it throws, this read is a miss.
        auto pruning = pruneEpgOnce(accountKey);
        co_await pruning;
        auto opening = open(kPrefix, accountKey);
        const std::shared_ptr<Box> box = co_await opening;
        const std::optional<BoxValue> value = box->get(guideKey);
        // A stored value that is not text also counts as absent, without a log line.
        const QString* text = value ? std::get_if<QString>(&*value) : nullptr;
        if (!text) co_return std::nullopt;
        co_return readEntry(*text);
    } catch (...) {
        logger_->logError(QStringLiteral("❌ Error getting cached EPG data: ") + describeException(std::current_exception()), kTag);
    }
    co_return std::nullopt;
}

QCoro::Task<> GuideCacheBox::cacheEpg(QString accountKey, EpgData data)
{
    try {
        const CachedEpgData entry{data, clock_->now()};
        const QString text = QString::fromUtf8(serializeJson(entry.toJson()));
        auto opening = open(kPrefix, accountKey);
        const std::shared_ptr<Box> box = co_await opening;
        auto writing = box->put(data.channelId, BoxValue(text));
        co_await std::move(writing);
    } catch (...) {
        logger_->logError(QStringLiteral("❌ Error caching EPG data: ") + describeException(std::current_exception()), kTag);
    }
}

QCoro::Task<> GuideCacheBox::pruneEpgOnce(QString accountKey)
{
    if (pruned_.contains(accountKey)) co_return;
    // Marked before the first wait, so a second read of the account meanwhile does not start
    // another prune. The mark also stays when the prune fails.
    pruned_.insert(accountKey);
    // The comparison is strict: at noon, an entry written at noon the day before stays and one
    // written a second earlier goes.
    const Instant cutoff = clock_->now().addMicroseconds(-kPruneAgeMicros);
    auto opening = open(kPrefix, accountKey);
    const std::shared_ptr<Box> box = co_await opening;
    // Keys are gathered first and removed after the loop, so the box does not change while its
    // entries are walked.
    QStringList old;
    for (const auto& [key, value] : box->entries()) {
        const QString* text = std::get_if<QString>(&value);
        if (!text) continue;
        try {
            if (readEntry(*text).cachedAt.isBefore(cutoff)) old.append(key);
        } catch (const std::exception&) {
            old.append(key);
        }
    }
    if (old.isEmpty()) co_return;
    auto removing = box->removeAll(old);
    co_await std::move(removing);
}

QCoro::Task<QSet<QString>> GuideCacheBox::cachedChannelIds(QString accountKey)
{
    auto opening = open(kLiveStreamPrefix, accountKey);
    const std::shared_ptr<Box> box = co_await opening;
    QStringList texts;
    texts.reserve(box->size());
    for (const BoxValue& value : box->values()) {
        if (const QString* text = std::get_if<QString>(&value)) texts.append(*text);
    }
    // Taken before the list may be moved to the worker, since the log line below still needs it.
    const qsizetype total = texts.size();
    ChannelIds read;
    if (total < kWorkerThreshold) {
        read = channelIdsOf(texts);
    } else {
        // The closure owns the texts, so the worker touches neither the box nor this object. A
        // list of 1499 is decoded in place, one of 1500 here.
        auto decode = [texts = std::move(texts)] { return channelIdsOf(texts); };
        auto decoding = runInBackground(std::move(decode));
        read = co_await decoding;
    }
    if (read.unreadable > 0) {
        logger_->logError(QStringLiteral("Skipped ") + QString::number(read.unreadable) + QStringLiteral(" unreadable cached live streams of ") +
                QString::number(total),
            kTag);
    }
    co_return std::move(read.ids);
}

} // namespace tavelin
