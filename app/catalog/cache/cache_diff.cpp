/*
 * Works out the smallest set of writes that brings a cached list in line with a newly loaded one,
 * and merges a list entry into a richer stored one. The diff compares each item's change signature
 * with the stored one and encodes just the items that differ. It reads and writes no box itself:
 * it takes plain data and returns entries, signatures and keys for its caller to apply. The merge
 * functions work separately on entry texts and fall back to the new text when either cannot be
 * read.
 */
#include "app/catalog/cache/cache_diff.h"

#include "app/catalog/cache/catalog_cache_entries.h"
#include "app/catalog/cache/change_signature.h"

#include <QHash>

namespace tavelin {
namespace {

json::object encodeEnvelope(const Movie& item, const CacheDiffRequest<Movie>& request)
{
    return CachedMovie{item, request.accountKey, request.now}.toJson();
}

json::object encodeEnvelope(const Series& item, const CacheDiffRequest<Series>& request)
{
    return CachedSeries{item, request.accountKey, request.now}.toJson();
}

json::object encodeEnvelope(const LiveStream& item, const CacheDiffRequest<LiveStream>& request)
{
    return CachedLiveStream{item, request.accountKey, request.now}.toJson();
}

// The category type comes from the request and is written into the entry beside the item.
json::object encodeEnvelope(const MediaCategory& item, const CacheDiffRequest<MediaCategory>& request)
{
    return CachedMediaCategory{item, request.accountKey, request.now, request.categoryType}.toJson();
}

// For items A1, B, A2 where A1 and A2 share a key, the slots are A = 0 and B = 1, A2 takes over
// slot 0, and the result is A2, B with a total of 2. The pointers refer into request.items, so the
// request must stay unchanged during the diff.
template <class T>
CacheDiffResult diff(const CacheDiffRequest<T>& request)
{
    // The items by key in list order; a later item replaces an earlier one in its place.
    QHash<QString, qsizetype> slotOfKey;
    slotOfKey.reserve(request.items.size());
    std::vector<const T*> byKey;
    byKey.reserve(static_cast<std::size_t>(request.items.size()));
    for (const T& item : request.items) {
        const QString& key = entryKeyOf(item);
        const auto it = slotOfKey.constFind(key);
        if (it == slotOfKey.constEnd()) {
            slotOfKey.insert(key, static_cast<qsizetype>(byKey.size()));
            byKey.push_back(&item);
        } else {
            byKey[static_cast<std::size_t>(*it)] = &item;
        }
    }

    // Signatures and data keys are looked up apart because they come from two boxes, which need
    // not hold the same keys.
    QHash<QString, QString> stored;
    stored.reserve(static_cast<qsizetype>(request.storedSignatures.size()));
    for (const auto& [key, signature] : request.storedSignatures) stored.insert(key, signature);
    QSet<QString> known;
    known.reserve(request.knownKeys.size());
    for (const QString& key : request.knownKeys) known.insert(key);

    CacheDiffResult result;
    for (const T* item : byKey) {
        const QString& key = entryKeyOf(*item);
        QString signature = signatureOf(*item);
        const bool isKnown = known.contains(key);
        // Skipping needs both the entry and an equal signature. A known entry without a signature
        // is written again and counts as changed; a signature without its entry does not stop the
        // write, and the item counts as new.
        if (isKnown) {
            const auto storedSignature = stored.constFind(key);
            if (storedSignature != stored.constEnd() && *storedSignature == signature) continue;
            result.changedKeys.insert(key);
        }
        result.encoded.emplace_back(key, entryText(encodeEnvelope(*item, request)));
        result.signatures.emplace_back(key, std::move(signature));
    }
    // Removals are found per box, so a leftover in one is listed even when the other has no such
    // key.
    for (const QString& key : request.knownKeys) {
        if (!slotOfKey.contains(key)) result.removedKeys.append(key);
    }
    for (const auto& [key, signature] : request.storedSignatures) {
        if (!slotOfKey.contains(key)) result.staleSignatureKeys.append(key);
    }
    result.total = static_cast<qsizetype>(byKey.size());
    return result;
}

// Parses without throwing and accepts an entry only when recordKey holds an object, which lets
// mergeEntry use at() and as_object() without further checks.
std::optional<json::object> entryObject(const QString& text, std::string_view recordKey)
{
    const QByteArray bytes = text.toUtf8();
    boost::system::error_code error;
    json::value parsed = json::parse(json::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), error);
    if (error || !parsed.is_object()) return std::nullopt;
    const json::value* record = parsed.get_object().if_contains(json::string_view(recordKey.data(), recordKey.size()));
    if (!record || !record->is_object()) return std::nullopt;
    return std::move(parsed.get_object());
}

// Makes a missing member and an explicit null compare equal.
json::value memberOrNull(const json::object& object, std::string_view key)
{
    const json::value* value = object.if_contains(json::string_view(key.data(), key.size()));
    return value ? *value : json::value(nullptr);
}

} // namespace

CacheDiffResult diffCacheList(const CacheDiffRequest<Movie>& request) { return diff(request); }
CacheDiffResult diffCacheList(const CacheDiffRequest<Series>& request) { return diff(request); }
CacheDiffResult diffCacheList(const CacheDiffRequest<LiveStream>& request) { return diff(request); }
CacheDiffResult diffCacheList(const CacheDiffRequest<MediaCategory>& request) { return diff(request); }

namespace {

// The stored record with the list's own fields taken from the new entry. For
// a series a new modification time means new episodes: the stored ones are
// dropped so that the details are loaded again, and the stored "cachedAt"
// stays (it dates the details).
QString mergeEntry(const QString& storedText, const QString& newText, std::string_view recordKey,
    std::initializer_list<std::string_view> listFields, bool seriesRules)
{
    std::optional<json::object> stored = entryObject(storedText, recordKey);
    std::optional<json::object> fresh = entryObject(newText, recordKey);
    // With no readable stored record there is nothing to keep, so the new entry is stored as it
    // is.
    if (!stored || !fresh) return newText;
    const json::string_view key(recordKey.data(), recordKey.size());
    // The merged record starts as the stored one, so fields outside listFields survive. The
    // envelope around it is the new entry's.
    json::object record = std::move(stored->at(key).as_object());
    const json::object& listed = fresh->at(key).as_object();
    // Copied before the loop below overwrites "added"; read later, it would always equal the
    // listed value and no change would be noticed.
    const json::value storedAdded = memberOrNull(record, "added");
    // A field the new list lacks becomes null rather than keeping its old value.
    for (const std::string_view field : listFields) record[json::string_view(field.data(), field.size())] = memberOrNull(listed, field);
    if (seriesRules) {
        // If "added" goes from 100 to 200, the episodes become an empty object; if both are 100,
        // or both are absent, they stay.
        if (storedAdded != memberOrNull(listed, "added")) record["seasonEpisodes"] = json::object();
        // Carried over whether or not "added" changed; a stored entry without the time keeps the
        // new entry's one.
        const json::value* cachedAt = stored->if_contains("cachedAt");
        if (cachedAt && !cachedAt->is_null()) (*fresh)["cachedAt"] = *cachedAt;
    }
    (*fresh)[key] = std::move(record);
    return entryText(*fresh);
}

} // namespace

QString mergeMovieEntry(const QString& storedText, const QString& newText)
{
    // "containerExtension" is taken from the list for movies only; the series list below has no
    // such field.
    return mergeEntry(storedText, newText, "movie", {"name", "added", "categoryId", "rating", "icon", "cover", "containerExtension"}, false);
}

QString mergeSeriesEntry(const QString& storedText, const QString& newText)
{
    return mergeEntry(storedText, newText, "series", {"name", "added", "categoryId", "rating", "icon", "cover"}, true);
}

} // namespace tavelin
