// Comparing and merging catalogue snapshots with the cache writer's entry
// keys and change signatures. These run on the UI thread when a shown
// catalogue is refreshed, over lists of a hundred thousand items, so the
// common cases (nothing changed, the same order) take a pass without
// building any map.
#include "app/catalog/cache/snapshot_comparison.h"

#include "app/catalog/cache/change_signature.h"

#include <QHash>
#include <QSet>


namespace tavelin {
namespace {

// Whether two items have the same list fields: equal fields first (cheap,
// and texts that share their data compare at once), the signatures only
// when some field differs, since the signature treats some different
// values alike (a missing text and an empty one).
bool sameListFields(const Movie& a, const Movie& b)
{
    if (a.name == b.name && a.icon == b.icon && a.cover == b.cover && a.categoryId == b.categoryId && a.rating == b.rating
        && a.added == b.added && a.containerExtension == b.containerExtension) {
        return true;
    }
    return signatureValue(a) == signatureValue(b);
}

bool sameListFields(const Series& a, const Series& b)
{
    if (a.name == b.name && a.icon == b.icon && a.cover == b.cover && a.categoryId == b.categoryId && a.rating == b.rating && a.added == b.added) {
        return true;
    }
    return signatureValue(a) == signatureValue(b);
}

bool sameListFields(const LiveStream& a, const LiveStream& b)
{
    if (a.name == b.name && a.url == b.url && a.iconUrl == b.iconUrl && a.categoryId == b.categoryId && a.categoryIds == b.categoryIds
        && a.channelId == b.channelId && a.displayName == b.displayName && a.tvArchive == b.tvArchive
        && a.tvArchiveDuration == b.tvArchiveDuration && a.httpHeaders == b.httpHeaders) {
        return true;
    }
    return signatureValue(a) == signatureValue(b);
}

bool sameListFields(const MediaCategory& a, const MediaCategory& b) { return a.name == b.name || signatureValue(a) == signatureValue(b); }

// The items by key; of several items with one key the later wins.
template <class T>
QHash<QStringView, const T*> keyTable(const QList<T>& items)
{
    QHash<QStringView, const T*> table;
    table.reserve(items.size());
    for (const T& item : items) table.insert(entryKeyOf(item), &item);
    return table;
}

template <class T>
bool sameList(const QList<T>& a, const QList<T>& b)
{
    if (a.isSharedWith(b)) return true;
    // The same keys in the same order with the same list fields: the same
    // key-to-signature maps, duplicates and all.
    if (a.size() == b.size()) {
        bool pairwise = true;
        for (qsizetype i = 0; i < a.size() && pairwise; ++i) {
            pairwise = entryKeyOf(a[i]) == entryKeyOf(b[i]) && sameListFields(a[i], b[i]);
        }
        if (pairwise) return true;
    }
    const QHash<QStringView, const T*> first = keyTable(a);
    const QHash<QStringView, const T*> second = keyTable(b);
    if (first.size() != second.size()) return false;
    for (auto it = first.constBegin(); it != first.constEnd(); ++it) {
        const auto other = second.constFind(it.key());
        if (other == second.constEnd() || !sameListFields(**it, **other)) return false;
    }
    return true;
}

template <class T>
qsizetype newItems(const QList<T>& fresh, const QList<T>& previous)
{
    // Items at the same place with the same key are not new; only the rest
    // is looked up among the previous keys.
    qsizetype same = 0;
    while (same < fresh.size() && same < previous.size() && entryKeyOf(fresh[same]) == entryKeyOf(previous[same])) ++same;
    if (same == fresh.size()) return 0;
    QSet<QStringView> known;
    known.reserve(previous.size());
    for (const T& item : previous) known.insert(entryKeyOf(item));
    qsizetype count = 0;
    for (qsizetype i = same; i < fresh.size(); ++i) {
        if (!known.contains(entryKeyOf(fresh[i]))) ++count;
    }
    return count;
}

template <class T>
const QList<T>& pick(const QList<T>& previous, const QList<T>& fresh, bool failed)
{
    return failed ? previous : fresh;
}

QList<Series> mergeSeries(const QList<Series>& previous, const QList<Series>& fresh)
{
    QHash<QString, const Series*> withEpisodes;
    for (const Series& series : previous) {
        if (!series.seasonEpisodes.isEmpty()) withEpisodes.insert(series.seriesId, &series);
    }
    if (withEpisodes.isEmpty()) return fresh;
    QList<Series> merged;
    merged.reserve(fresh.size());
    for (const Series& series : fresh) {
        const auto loaded = series.seasonEpisodes.isEmpty() ? withEpisodes.constFind(series.seriesId) : withEpisodes.constEnd();
        if (loaded != withEpisodes.constEnd() && (*loaded)->added == series.added) {
            merged.append(series.copyWith(std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                (*loaded)->seasonEpisodes));
        } else {
            merged.append(series);
        }
    }
    return merged;
}

} // namespace

CatalogSnapshot CatalogSnapshot::merge(const CatalogSnapshot& previous, const CatalogSnapshot& fresh)
{
    // A section that really came back empty is shown empty, as the cache now
    // holds it; only a section whose load failed keeps what was shown.
    const CatalogSections& failed = fresh.failedSections;
    CatalogSnapshot merged;
    merged.movies = pick(previous.movies, fresh.movies, failed.contains(CatalogSection::movies));
    merged.series = failed.contains(CatalogSection::series) ? previous.series : mergeSeries(previous.series, fresh.series);
    merged.liveStreams = pick(previous.liveStreams, fresh.liveStreams, failed.contains(CatalogSection::liveStreams));
    merged.vodCategories = pick(previous.vodCategories, fresh.vodCategories, failed.contains(CatalogSection::vodCategories));
    merged.seriesCategories = pick(previous.seriesCategories, fresh.seriesCategories, failed.contains(CatalogSection::seriesCategories));
    merged.liveCategories = pick(previous.liveCategories, fresh.liveCategories, failed.contains(CatalogSection::liveCategories));
    return merged;
}

bool CatalogSnapshot::differsFrom(const CatalogSnapshot& fresh, const CatalogSnapshot& current)
{
    // A failed section says nothing about the provider's list: it neither
    // changes the cache nor what is shown.
    const CatalogSections& failed = fresh.failedSections;
    if (!failed.contains(CatalogSection::movies) && !sameList(fresh.movies, current.movies)) return true;
    if (!failed.contains(CatalogSection::series) && !sameList(fresh.series, current.series)) return true;
    if (!failed.contains(CatalogSection::liveStreams) && !sameList(fresh.liveStreams, current.liveStreams)) return true;
    if (!failed.contains(CatalogSection::vodCategories) && !sameList(fresh.vodCategories, current.vodCategories)) return true;
    if (!failed.contains(CatalogSection::seriesCategories) && !sameList(fresh.seriesCategories, current.seriesCategories)) return true;
    if (!failed.contains(CatalogSection::liveCategories) && !sameList(fresh.liveCategories, current.liveCategories)) return true;
    return false;
}

qsizetype CatalogSnapshot::countNewItems(const CatalogSnapshot& fresh, const CatalogSnapshot& previous)
{
    return newItems(fresh.movies, previous.movies) + newItems(fresh.series, previous.series) + newItems(fresh.liveStreams, previous.liveStreams);
}

bool sameAccountSelection(const ProviderAccount& a, const ProviderAccount& b)
{
    return a.id() == b.id() && a.endpoint().accountKey() == b.endpoint().accountKey();
}

} // namespace tavelin
