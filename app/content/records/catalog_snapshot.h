#pragma once

#include "app/content/records/live_stream.h"
#include "app/content/records/media_category.h"
#include "app/content/records/movie.h"
#include "app/content/records/series.h"

#include <QList>

#include <cstdint>

namespace tavelin {

// The six lists of a catalogue, in snapshot order.
enum class CatalogSection : std::uint8_t { movies, series, liveStreams, vodCategories, seriesCategories, liveCategories };

// A set of sections.
class CatalogSections {
public:
    CatalogSections() = default;
    CatalogSections(std::initializer_list<CatalogSection> sections)
    {
        for (const CatalogSection section : sections) insert(section);
    }

    void insert(CatalogSection section) { bits_ |= bit(section); }
    bool contains(CatalogSection section) const { return (bits_ & bit(section)) != 0; }
    bool isEmpty() const { return bits_ == 0; }

    bool operator==(const CatalogSections&) const = default;

private:
    static std::uint8_t bit(CatalogSection section) { return static_cast<std::uint8_t>(1u << static_cast<unsigned>(section)); }
    std::uint8_t bits_ = 0;
};

// The catalogue of one account. The lists are shared between copies, so a
// snapshot passes between screens without copying its items.
struct CatalogSnapshot {
    QList<Movie> movies;
    QList<Series> series;
    QList<LiveStream> liveStreams;
    QList<MediaCategory> vodCategories;
    QList<MediaCategory> seriesCategories;
    QList<MediaCategory> liveCategories;
    // Sections whose load failed: their lists are empty for want of an
    // answer, not because the provider has nothing there.
    CatalogSections failedSections;

    // What to show after a reload: the fresh lists, except that a section
    // whose reload failed keeps the previous list, and fresh series without
    // episodes keep the episodes already loaded for the same series when the
    // provider's modification time did not change.
    static CatalogSnapshot merge(const CatalogSnapshot& previous, const CatalogSnapshot& fresh);
    // Whether a reload changes anything a list shows: entry keys and change
    // signatures are compared per list, ignoring order and duplicates, and
    // sections that failed in the reload are left out.
    static bool differsFrom(const CatalogSnapshot& fresh, const CatalogSnapshot& current);
    // Fresh movies, series and channels whose key the previous lists lack.
    static qsizetype countNewItems(const CatalogSnapshot& fresh, const CatalogSnapshot& previous);

    bool operator==(const CatalogSnapshot&) const = default;
};

} // namespace tavelin
