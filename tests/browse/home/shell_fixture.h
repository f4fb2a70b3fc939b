/*
 * Supplies the home tests with a world that has working recent searches, and with catalogues built
 * by a fixed pattern. ShellWorld takes over the process-wide service locator for its lifetime: the
 * constructor empties and fills it, the destructor empties it again, so two worlds must not exist
 * at the same time. generatedCatalogue derives ids, titles and categories from the loop index
 * alone, which lets a test work out the expected values by hand.
 */
#pragma once

#include "app/catalog/search/recent_searches_repository.h"
#include "app/catalog/search/recent_searches_store.h"
#include "app/catalog/search/recent_searches_use_cases.h"
#include "app/core/service_locator.h"
#include "tests/browse/home/home_fixture.h"
#include "tests/support/box_test_environment.h"

namespace tavelin::testing {

// A home route as the shell sees it: the HomeWorld's controller, with the
// recent searches kept in a real record store, which the page's search model
// takes from the container.
struct ShellWorld : HomeWorld {
    // The base and the boxes member are complete before this body runs, so boxes.opener can be
    // handed to the store although boxes is declared further down.
    ShellWorld()
    {
        ServiceLocator& locator = ServiceLocator::instance();
        locator.reset();
        locator.registerSingleton<AppLogger>(logger);
        // One repository is shared by the three use cases, so a term recorded through one is seen
        // by the others.
        auto repository = std::make_shared<RecentSearchesRepository>(std::make_shared<RecentSearchesStore>(logger, boxes.opener), logger);
        locator.registerSingleton<GetRecentSearches>(std::make_shared<GetRecentSearches>(repository, logger));
        locator.registerSingleton<RecordRecentSearch>(std::make_shared<RecordRecentSearch>(repository, logger));
        locator.registerSingleton<ClearRecentSearches>(std::make_shared<ClearRecentSearches>(repository, logger));
    }
    // This body runs before boxes is destroyed, so the locator lets go of the use cases while the
    // store's environment still exists.
    ~ShellWorld() { ServiceLocator::instance().reset(); }

    BoxTestEnvironment boxes;
};

// A catalogue of every kind: `movies` films in two categories, a few series
// and channels, with artwork addresses under `artworkBase` when given.
inline CatalogSnapshot generatedCatalogue(int movies, const QString& artworkBase = QString())
{
    CatalogSnapshot snapshot;
    // Movies are spread over categories 1 and 2 only. The third stays empty but still appears in
    // the rail.
    snapshot.vodCategories = {MediaCategory{QStringLiteral("1"), QStringLiteral("Action")}, MediaCategory{QStringLiteral("2"), QStringLiteral("Drama")},
        MediaCategory{QStringLiteral("3"), QStringLiteral("Documentaries about the long history of everything")}};
    snapshot.seriesCategories = {MediaCategory{QStringLiteral("11"), QStringLiteral("Crime")}};
    snapshot.liveCategories = {MediaCategory{QStringLiteral("21"), QStringLiteral("News")}, MediaCategory{QStringLiteral("22"), QStringLiteral("Sports")}};
    const QStringList words{QStringLiteral("Night"), QStringLiteral("River"), QStringLiteral("Silent"), QStringLiteral("Golden"), QStringLiteral("Last"),
        QStringLiteral("Ocean"), QStringLiteral("Winter"), QStringLiteral("Echo")};
    for (int i = 0; i < movies; ++i) {
        // The first word changes with every movie, the second after every eight, and the number
        // keeps titles unique. For i = 9 the words are 9 % 8 = 1 and (9 / 8 + 3) % 8 = 4, which
        // gives "River Last 9" with id 1009 in category 2.
        Movie m = movie(QString::number(1000 + i), words[i % words.size()] + u' ' + words[(i / words.size() + 3) % words.size()] + u' ' + QString::number(i),
            i % 2 == 0 ? QStringLiteral("1") : QStringLiteral("2"));
        // Posters repeat after 40, so movie 45 shares the address /poster/5.png with movie 5.
        if (!artworkBase.isEmpty()) m.cover = artworkBase + QStringLiteral("/poster/") + QString::number(i % 40) + QStringLiteral(".png");
        snapshot.movies.append(m);
    }
    for (int i = 0; i < 12; ++i) {
        // The words start two places further on and the numbers at 1, so the first series is
        // "Silent Files 1" and the sixth "Echo Files 6".
        Series s = series(QString::number(5000 + i), words[(i + 2) % words.size()] + QStringLiteral(" Files ") + QString::number(i + 1), QStringLiteral("11"));
        if (!artworkBase.isEmpty()) s.cover = artworkBase + QStringLiteral("/poster/") + QString::number((i + 7) % 40) + QStringLiteral(".png");
        snapshot.series.append(s);
    }
    for (int i = 0; i < 16; ++i) {
        LiveStream c = channel(QString::number(9000 + i), QStringLiteral("Channel ") + QString::number(i + 1), i % 2 == 0 ? QStringLiteral("21") : QStringLiteral("22"));
        // Channels 0, 3, 6, 9, 12 and 15 stay without a logo even when artwork is asked for, so
        // both kinds of channel occur.
        if (!artworkBase.isEmpty() && i % 3 != 0) c.iconUrl = artworkBase + QStringLiteral("/logo/") + QString::number(i) + QStringLiteral(".png");
        snapshot.liveStreams.append(c);
    }
    return snapshot;
}

} // namespace tavelin::testing
