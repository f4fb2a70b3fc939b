#pragma once

#include "app/catalog/cache/catalog_box.h"
#include "app/content/records/live_stream.h"
#include "app/content/records/media_category.h"
#include "app/content/records/movie.h"
#include "app/content/records/series.h"
#include "app/content/records/stream_type.h"
#include "app/core/instant.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace tavelin {

// The input of one list diff: plain data, so that it can cross to a worker.
template <class T>
struct CacheDiffRequest {
    QString accountKey;
    QList<T> items;
    // The signature box as read: entry key to change signature.
    TextEntries storedSignatures;
    // The keys of the data box.
    QStringList knownKeys;
    // Categories only: the kind written into each entry.
    CategoryType categoryType = CategoryType::movie;
    // The "cachedAt" of every entry this diff encodes, taken once.
    Instant now;
};

// What a diff found, again plain data.
struct CacheDiffResult {
    // Entry texts to write, in list order (new and changed items).
    TextEntries encoded;
    // Their signatures, in the same order.
    TextEntries signatures;
    // Keys among `encoded` that the data box already held.
    QSet<QString> changedKeys;
    // Data entries whose item left the list.
    QStringList removedKeys;
    // Signatures whose item left the list.
    QStringList staleSignatureKeys;
    // Distinct keys in the list.
    qsizetype total = 0;
};

// Which items to write and which entries to remove. An item whose stored
// signature equals its own (and whose entry exists) is left alone; a later
// item with the same key replaces an earlier one.
CacheDiffResult diffCacheList(const CacheDiffRequest<Movie>& request);
CacheDiffResult diffCacheList(const CacheDiffRequest<Series>& request);
CacheDiffResult diffCacheList(const CacheDiffRequest<LiveStream>& request);
CacheDiffResult diffCacheList(const CacheDiffRequest<MediaCategory>& request);

// The entry to store for a changed movie or series when a richer entry (from
// a detail load) was stored: the stored record with the list's own fields
// taken from the new entry. A series whose "added" changed loses its stored
// episodes (they are loaded again) and keeps its stored "cachedAt"
// otherwise. When either text is not an entry of that kind, the new text.
QString mergeMovieEntry(const QString& storedText, const QString& newText);
QString mergeSeriesEntry(const QString& storedText, const QString& newText);

} // namespace tavelin
