// Comparing and merging catalogue snapshots with the cache writer's entry
// keys and change signatures.
#include "app/catalog/cache/snapshot_comparison.h"

#include "app/catalog/cache/change_signature.h"

#include <QHash>
#include <QSet>

namespace tavelin {
namespace {

template <class T>
QHash<QString, std::uint64_t> signatureMap(const QList<T>& items)
{
    QHash<QString, std::uint64_t> map;
    map.reserve(items.size());
    for (const T& item : items) map.insert(entryKeyOf(item), signatureValue(item));
    return map;
}

template <class T>
bool sameList(const QList<T>& a, const QList<T>& b)
{
    if (a.isSharedWith(b)) return true;
    const QHash<QString, std::uint64_t> first = signatureMap(a);
    const QHash<QString, std::uint64_t> second = signatureMap(b);
    if (first.size() != second.size()) return false;
    for (auto it = first.constBegin(); it != first.constEnd(); ++it) {
        const auto other = second.constFind(it.key());
        if (other == second.constEnd() || *other != it.value()) return false;
    }
    return true;
}

template <class T>
qsizetype newItems(const QList<T>& fresh, const QList<T>& previous)
{
    QSet<QString> known;
    known.reserve(previous.size());
    for (const T& item : previous) known.insert(entryKeyOf(item));
    qsizetype count = 0;
    for (const T& item : fresh) {
        if (!known.contains(entryKeyOf(item))) ++count;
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
