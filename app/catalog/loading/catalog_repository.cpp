/*
 * Serves one account's catalogue from its provider or from the local cache, choosing the provider
 * path by the endpoint's source type. A load fetches rows, turns them into records, hands copies
 * of the lists to a background cache write and returns the snapshot without waiting for that
 * write. Movie, series and panel guide lookups read the cache first and ask the provider when the
 * entry is missing or not good enough. Exceptions on the load and detail paths are caught, logged
 * or labelled, and returned as failed Results. The cache, the task tracker and the set of series
 * being refreshed are shared between calls, and a write ticket ties a late cache write to the
 * state at the time it was taken.
 */
#include "app/catalog/loading/catalog_repository.h"

#include "app/catalog/guide/programme_timing.h"
#include "app/catalog/loading/content_failure.h"
#include "app/content/records/xtream_guide_records.h"
#include "app/content/records/xtream_series_info.h"
#include "app/core/when_all.h"
#include "app/providers/guide/playlist_guide_service.h"
#include "app/providers/stalker/stalker_portal_client.h"

#include <QPair>

namespace tavelin {
namespace {

using SectionFailures = QList<QPair<QString, std::exception_ptr>>;

// Runs one provider call so that its failure cannot end the sections running beside it. The label
// and the callable are taken by value because the coroutine outlives the expression that starts
// it. The failure list is a reference, so the caller must keep it alive until this task has
// finished.
template <class Row>
QCoro::Task<QList<Row>> loadSection(QString label, std::function<QCoro::Task<QList<Row>>()> call, SectionFailures& failures,
    std::shared_ptr<AppLogger> logger)
{
    std::exception_ptr error;
    try {
        auto calling = call();
        // The await has to stay inside the try: returning the task itself would let its exception
        // surface in the caller and skip the recording below.
        co_return co_await std::move(calling);
    } catch (...) {
        error = std::current_exception();
    }
    // A failed section costs only itself: it is recorded and reads as empty.
    failures.append({label, error});
    logger->logError(QStringLiteral("Catalogue ") + label + QStringLiteral(" failed: ") + errorText(error), CatalogRepository::kTag);
    co_return QList<Row>();
}

// Rows to records; a long list on a worker.
template <class Row, class Record>
QCoro::Task<QList<Record>> mapRows(QList<Row> rows, Record (*map)(const Row&), std::shared_ptr<BackgroundExecutor> executor)
{
    // Read before the capture below moves the rows away; afterwards the size would no longer be
    // that of the input.
    const qsizetype count = rows.size();
    auto mapAll = [rows = std::move(rows), map]() {
        QList<Record> records;
        records.reserve(rows.size());
        // Keeps the order of the rows, one record per row. For a long list this runs on a worker,
        // so the mapping function must not depend on the calling thread.
        for (const Row& row : rows) records.append(map(row));
        return records;
    };
    // The limit itself already counts as long: a list of exactly kBackgroundListSize rows goes to
    // the executor, one row fewer is mapped right here.
    if (count < CatalogBoxStore::kBackgroundListSize) co_return mapAll();
    auto mapping = executor->compute(std::move(mapAll));
    co_return co_await std::move(mapping);
}

// A playlist's channels as records; a long playlist on a worker. The
// channels are shared data that never changes, so the worker reads them
// while the UI thread may too.
QCoro::Task<QList<LiveStream>> channelRecords(PlaylistChannels channels, std::shared_ptr<BackgroundExecutor> executor)
{
    // Same limit as in mapRows: strictly shorter playlists are converted on the calling thread.
    if (channels.size() < CatalogBoxStore::kBackgroundListSize) co_return channels.toList();
    auto mapping = executor->compute([channels = std::move(channels)] { return channels.toList(); });
    co_return co_await std::move(mapping);
}

// The non-empty guide ids of an account's cached channels.
QCoro::Task<QSet<QString>> cachedChannelIdsOf(std::shared_ptr<CatalogBoxStore> cache, QString accountKey)
{
    auto reading = cache->readCachedLiveStreams(std::move(accountKey));
    const QList<LiveStream> streams = co_await std::move(reading);
    QSet<QString> ids;
    for (const LiveStream& stream : streams) {
        // A channel may have no guide id or an empty one; both are skipped. The set also folds
        // duplicates: ids "a", "a", "" and none give just {"a"}.
        if (stream.channelId && !stream.channelId->isEmpty()) ids.insert(*stream.channelId);
    }
    co_return ids;
}

// The coroutine keeps its own copies: the provider that starts it may be
// replaced while it runs.
QCoro::Task<std::optional<QSet<QString>>> wantedChannelsOf(std::shared_ptr<CatalogBoxStore> cache, QString accountKey)
{
    // The returned optional always holds a set. An account without cached guide ids gives an empty
    // set, not nullopt.
    auto reading = cachedChannelIdsOf(std::move(cache), std::move(accountKey));
    co_return co_await std::move(reading);
}

// Builds the answer for one channel from programmes of whichever source. A missing channel name
// becomes an empty string, and an empty list gives a guide with hasEpgData false.
EpgData guideOf(const EpgChannelRef& channel, QList<EpgProgram> programmes)
{
    EpgData data;
    data.channelId = channel.guideKey;
    data.channelName = channel.channelName.value_or(QString());
    // Must come before the move on the next line, which takes the list's contents away.
    data.hasEpgData = !programmes.isEmpty();
    data.programs = std::move(programmes);
    return data;
}

// Tells whether a section was recorded as failed. The match is on the exact label text given to
// loadSection.
bool containsLabel(const SectionFailures& failures, const QString& label)
{
    for (const auto& failure : failures) {
        if (failure.first == label) return true;
    }
    return false;
}

// Turns a section's list into the form cacheInBackground expects: nullopt when the section failed,
// otherwise a copy that may be empty. The difference matters, since an empty list erases cached
// data and nullopt does not. The copy is cheap because QList shares its data until one side
// changes it.
template <class T>
std::optional<QList<T>> unlessFailed(const QList<T>& list, const SectionFailures& failures, const QString& label)
{
    return containsLabel(failures, label) ? std::nullopt : std::optional<QList<T>>(list);
}

} // namespace

CatalogRepository::CatalogRepository(std::shared_ptr<XtreamClientProvider> clients, std::shared_ptr<CatalogBoxStore> cache,
    std::shared_ptr<AppLogger> logger, std::shared_ptr<PlaylistGuideService> playlists, std::shared_ptr<StalkerPortalClient> portals,
    Options options)
    : clients_(std::move(clients)), cache_(std::move(cache)), logger_(std::move(logger)), playlists_(std::move(playlists)),
      portals_(std::move(portals)), options_(std::move(options))
{
    // The VOD client has no default in the options, so it is made here unless the caller brings
    // one. It takes the detail timeout from options_, which therefore has to be initialised
    // already. The other three have defaults and are replaced only if a caller passed null, so
    // later code can use all four without checking.
    if (!options_.vodInfo) options_.vodInfo = std::make_shared<VodInfoClient>(systemScheduler(), options_.detailTimeout);
    if (!options_.backgroundTasks) options_.backgroundTasks = std::make_shared<TaskTracker>();
    if (!options_.executor) options_.executor = defaultBackgroundExecutor();
    if (!options_.clock) options_.clock = systemClock();
}

// Gives a label in every case: with no translation function, or when that function throws, the
// fallback is used. A broken translation therefore cannot fail a load.
QString CatalogRepository::translateOr(const QString& key, const QString& fallback) const
{
    if (!options_.translateOr) return fallback;
    try {
        return options_.translateOr(key, fallback);
    } catch (...) {
        return fallback;
    }
}

// Looked up anew on each call, so the name follows whatever the translation function returns at
// that moment.
QString CatalogRepository::uncategorizedCategory() const
{
    return translateOr(messageKey(u"category_uncategorized"), QStringLiteral("Uncategorized"));
}

// Loading ------------------------------------------------------------------

QCoro::Task<Result<CatalogSnapshot>> CatalogRepository::loadContent(ProviderEndpoint endpoint, bool force)
{
    // The source type is read before the endpoint is moved into the chosen branch. Xtream leaves
    // the switch and is handled after it; force is passed on to the playlist path alone.
    switch (endpoint.sourceType()) {
    case AccountSourceType::m3u: {
        auto loading = loadPlaylist(std::move(endpoint), force);
        co_return co_await std::move(loading);
    }
    case AccountSourceType::stalker: {
        auto loading = loadPortal(std::move(endpoint));
        co_return co_await std::move(loading);
    }
    case AccountSourceType::xtream: break;
    }
    auto loading = loadXtream(std::move(endpoint));
    co_return co_await std::move(loading);
}

// Fetches six lists in two rounds, maps the streams to records and starts the cache write.
// Sections fail one by one; the load as a whole fails when no stream list has an entry or when
// something outside the sections throws. Members are used after the awaits, so the repository must
// live until the task ends.
QCoro::Task<Result<CatalogSnapshot>> CatalogRepository::loadXtream(ProviderEndpoint endpoint)
{
    std::exception_ptr error;
    try {
        const std::shared_ptr<XtreamCode> client = clients_->clientFor(endpoint);
        // Given to each of the six calls separately, so it does not bound the load as a whole.
        const Milliseconds limit = options_.sectionTimeout;
        // Filled by reference from all six sections. It lives in this coroutine's frame, and both
        // rounds are awaited before it is read.
        SectionFailures failures;

        // At most three calls in flight: the categories together, then the streams.
        std::function<QCoro::Task<QList<XtreamCategory>>()> liveCategoriesCall = [client, limit] { return client->liveCategories(limit); };
        // The variable is declared as std::function because loadSection deduces Row from that
        // type; a bare lambda would not match the template. The captured shared pointer keeps the
        // client alive during the call.
        std::function<QCoro::Task<QList<XtreamCategory>>()> vodCategoriesCall = [client, limit] { return client->vodCategories(limit); };
        std::function<QCoro::Task<QList<XtreamCategory>>()> seriesCategoriesCall = [client, limit] { return client->seriesCategories(limit); };
        // The labels are more than log text: they are compared again further down to find the
        // failed sections, so a label changed here must change there too.
        auto categories = whenAll(loadSection(QStringLiteral("live_categories"), liveCategoriesCall, failures, logger_),
            loadSection(QStringLiteral("vod_categories"), vodCategoriesCall, failures, logger_),
            loadSection(QStringLiteral("series_categories"), seriesCategoriesCall, failures, logger_));
        // Results come back in argument order. All three lists have the same type, so swapping two
        // names would still compile and would put categories under the wrong kind.
        auto [liveCategoryRows, vodCategoryRows, seriesCategoryRows] = co_await std::move(categories);

        std::function<QCoro::Task<QList<XtreamLiveStream>>()> liveCall = [client, limit] { return client->liveStreams(std::nullopt, limit); };
        std::function<QCoro::Task<QList<XtreamVodStream>>()> vodCall = [client, limit] { return client->vodStreams(std::nullopt, limit); };
        std::function<QCoro::Task<QList<XtreamSeries>>()> seriesCall = [client, limit] { return client->series(std::nullopt, limit); };
        auto streams = whenAll(loadSection(QStringLiteral("live_streams"), liveCall, failures, logger_),
            loadSection(QStringLiteral("vod_streams"), vodCall, failures, logger_),
            loadSection(QStringLiteral("series"), seriesCall, failures, logger_));
        auto [liveRows, vodRows, seriesRows] = co_await std::move(streams);

        // Each list decides for itself whether it needs a worker, so a short channel list can be
        // mapped here while a long film list goes to the executor. An exception from mapping is
        // not tied to a section and ends the whole load in the catch below.
        auto mapping = whenAll(mapRows<XtreamLiveStream, LiveStream>(std::move(liveRows), &LiveStream::fromXtream, options_.executor),
            mapRows<XtreamVodStream, Movie>(std::move(vodRows), &Movie::fromXtream, options_.executor),
            mapRows<XtreamSeries, Series>(std::move(seriesRows), &Series::fromXtream, options_.executor));
        auto [liveStreams, movies, series] = co_await std::move(mapping);

        // Judged by the streams, not by the failures. If live_streams failed but five movies
        // arrived, the load succeeds and reports the failed section; if live_streams failed and
        // the other two are empty, it fails.
        if (liveStreams.isEmpty() && movies.isEmpty() && series.isEmpty()) {
            // Categories without streams are an empty panel; nothing is written.
            QList<std::exception_ptr> errors;
            // The list stays empty when every call answered but there were no streams, so the key
            // has to be chosen without any error in that case.
            for (const auto& failure : std::as_const(failures)) errors.append(failure.second);
            co_return Result<CatalogSnapshot>::failure(contentFailureKeyOf(errors));
        }

        const auto toCategories = [](const QList<XtreamCategory>& rows) {
            QList<MediaCategory> out;
            out.reserve(rows.size());
            for (const XtreamCategory& row : rows) out.append(MediaCategory::fromXtream(row));
            return out;
        };
        CatalogSnapshot snapshot;
        snapshot.movies = std::move(movies);
        snapshot.series = std::move(series);
        snapshot.liveStreams = std::move(liveStreams);
        snapshot.vodCategories = toCategories(vodCategoryRows);
        snapshot.seriesCategories = toCategories(seriesCategoryRows);
        snapshot.liveCategories = toCategories(liveCategoryRows);
        // Pairs each loadSection label with the section reported to the caller. The names differ
        // in places: "vod_streams" stands for the movies section. A label missing here would leave
        // its failure out of failedSections.
        const std::pair<const char*, CatalogSection> sections[] = {{"vod_streams", CatalogSection::movies}, {"series", CatalogSection::series},
            {"live_streams", CatalogSection::liveStreams}, {"vod_categories", CatalogSection::vodCategories},
            {"series_categories", CatalogSection::seriesCategories}, {"live_categories", CatalogSection::liveCategories}};
        for (const auto& [label, section] : sections) {
            if (containsLabel(failures, QLatin1StringView(label))) snapshot.failedSections.insert(section);
        }

        // A failed section's cache stays as it was; a section that answered
        // empty empties its part of the cache.
        cacheInBackground(endpoint.accountKey(), unlessFailed(snapshot.liveCategories, failures, QStringLiteral("live_categories")),
            unlessFailed(snapshot.liveStreams, failures, QStringLiteral("live_streams")),
            unlessFailed(snapshot.vodCategories, failures, QStringLiteral("vod_categories")),
            unlessFailed(snapshot.movies, failures, QStringLiteral("vod_streams")), unlessFailed(snapshot.series, failures, QStringLiteral("series")),
            unlessFailed(snapshot.seriesCategories, failures, QStringLiteral("series_categories")));
        // Moved only after the cache write has received its copies. Moving the snapshot earlier
        // would hand over empty lists, and those would erase the cached catalogue.
        co_return Result<CatalogSnapshot>::success(std::move(snapshot));
    } catch (...) {
        error = std::current_exception();
    }
    // Reached by errors outside the sections, such as one from getting the client or from mapping;
    // section errors were already logged by loadSection.
    logger_->logError(QStringLiteral("Content load failed: ") + errorText(error), kTag);
    co_return Result<CatalogSnapshot>::failure(classifyContentError(error));
}

// A single portal call brings channels, films and both category lists, so there is no partial
// result here: an exception fails the load and leaves the cache alone.
QCoro::Task<Result<CatalogSnapshot>> CatalogRepository::loadPortal(ProviderEndpoint endpoint)
{
    std::exception_ptr error;
    try {
        const QString allLabel = translateOr(messageKey(u"home_category_all"), QStringLiteral("All"));
        auto loading = portals_->catalogFor(endpoint.accountKey(), endpoint.username(), endpoint.url(), allLabel);
        StalkerCatalog catalog = co_await std::move(loading);
        // Categories alone do not count as content. Returning here, ahead of the cache write,
        // keeps what was cached from an earlier load.
        if (catalog.channels.isEmpty() && catalog.movies.isEmpty()) co_return Result<CatalogSnapshot>::failure(contentfailure::kPanelEmpty);
        CatalogSnapshot snapshot;
        snapshot.movies = catalog.movies;
        snapshot.liveStreams = catalog.channels;
        snapshot.vodCategories = catalog.movieCategories;
        snapshot.liveCategories = catalog.liveCategories;
        // Portals have no series: what an earlier kind of this account left is emptied.
        cacheInBackground(endpoint.accountKey(), snapshot.liveCategories, snapshot.liveStreams, snapshot.vodCategories, snapshot.movies,
            QList<Series>(), QList<MediaCategory>());
        co_return Result<CatalogSnapshot>::success(std::move(snapshot));
    } catch (...) {
        error = std::current_exception();
    }
    logger_->logError(QStringLiteral("[STALKER] getContent failed: ") + describeException(error), kTag);
    co_return Result<CatalogSnapshot>::failure(classifyContentError(error));
}

// Turns a playlist into a snapshot with live channels and their categories only. Movies, series
// and their categories stay empty.
QCoro::Task<Result<CatalogSnapshot>> CatalogRepository::loadPlaylist(ProviderEndpoint endpoint, bool force)
{
    std::exception_ptr error;
    try {
        auto loading = playlists_->loadPlaylist(endpoint.accountKey(), uncategorizedCategory(), endpoint.url(), force);
        M3uParseResult playlist = co_await std::move(loading);
        // Checked before the channels are moved out below, and before any cache write, so an empty
        // playlist does not wipe the cached channels.
        if (playlist.channels.isEmpty()) co_return Result<CatalogSnapshot>::failure(contentfailure::kPanelEmpty);
        CatalogSnapshot snapshot;
        // Takes only the channels out of the parse result; the categories are a separate member
        // and are moved two lines further on.
        auto mapping = channelRecords(std::move(playlist.channels), options_.executor);
        snapshot.liveStreams = co_await std::move(mapping);
        snapshot.liveCategories = std::move(playlist.categories);
        // The guide loads on its own; the catalogue does not wait for it.
        if (options_.guide.ensureGuide) options_.backgroundTasks->start(options_.guide.ensureGuide(endpoint.accountKey()));
        // The last four lists are present but empty, which clears those parts of the cache. With
        // nullopt instead, films cached while the account was of another kind would remain.
        cacheInBackground(endpoint.accountKey(), snapshot.liveCategories, snapshot.liveStreams, QList<MediaCategory>(), QList<Movie>(),
            QList<Series>(), QList<MediaCategory>());
        co_return Result<CatalogSnapshot>::success(std::move(snapshot));
    } catch (...) {
        error = std::current_exception();
    }
    logger_->logError(QStringLiteral("[M3U] getContent failed: ") + describeException(error), kTag);
    co_return Result<CatalogSnapshot>::failure(classifyContentError(error));
}

// The background write ---------------------------------------------------

void CatalogRepository::cacheInBackground(QString accountKey, std::optional<QList<MediaCategory>> liveCategories,
    std::optional<QList<LiveStream>> liveStreams, std::optional<QList<MediaCategory>> vodCategories, std::optional<QList<Movie>> movies,
    std::optional<QList<Series>> series, std::optional<QList<MediaCategory>> seriesCategories)
{
    // Taken now: a clear that happens from here on stops this write.
    const CacheWriteTicket ticket = cache_->writeTicket(accountKey);
    // The tracker takes over the task and the load goes on at once, so the outcome of the write
    // never changes the Result the caller gets.
    options_.backgroundTasks->start(writeInBackground(ticket, std::move(liveCategories), std::move(liveStreams), std::move(vodCategories),
        std::move(movies), std::move(series), std::move(seriesCategories)));
}

// Writes the lists that are present and skips the absent ones. Every write carries the same
// ticket, so all of them are held to the moment the load handed over its data.
QCoro::Task<> CatalogRepository::writeInBackground(CacheWriteTicket ticket, std::optional<QList<MediaCategory>> liveCategories,
    std::optional<QList<LiveStream>> liveStreams, std::optional<QList<MediaCategory>> vodCategories, std::optional<QList<Movie>> movies,
    std::optional<QList<Series>> series, std::optional<QList<MediaCategory>> seriesCategories)
{
    // The two copies keep the cache and the logger alive until the writes end. Nothing after them
    // reads a member, so the repository may go away meanwhile; keep it that way when adding steps.
    const std::shared_ptr<CatalogBoxStore> cache = cache_;
    const std::shared_ptr<AppLogger> logger = logger_;
    try {
        // Refers into the ticket, which is this coroutine's own parameter and so lasts as long as
        // the writes do.
        const QString& key = ticket.accountKey;
        // Holds one task per present list. A playlist load gives six, since its empty lists are
        // present too; an Xtream load whose live_streams section failed gives five.
        std::vector<QCoro::Task<>> writes;
        if (movies) writes.push_back(cache->syncMovies(key, std::move(*movies), ticket));
        if (series) writes.push_back(cache->syncSeries(key, std::move(*series), ticket));
        if (liveStreams) writes.push_back(cache->syncLiveStreams(key, std::move(*liveStreams), ticket));
        if (vodCategories) writes.push_back(cache->syncCategories(key, CategoryType::movie, std::move(*vodCategories), ticket));
        if (seriesCategories) writes.push_back(cache->syncCategories(key, CategoryType::series, std::move(*seriesCategories), ticket));
        if (liveCategories) writes.push_back(cache->syncCategories(key, CategoryType::live, std::move(*liveCategories), ticket));
        auto writing = whenAll(std::move(writes));
        co_await std::move(writing);
    } catch (...) {
        // The error stops here because nobody awaits this task for a result; the log is the only
        // trace of it.
        logger->logIf(QStringLiteral("Background cache operation failed: ") + describeException(std::current_exception()));
    }
}

// Reading the cache ------------------------------------------------------

QCoro::Task<Result<CatalogSnapshot>> CatalogRepository::cachedSnapshot(ProviderEndpoint endpoint)
{
    std::exception_ptr error;
    try {
        const QString key = endpoint.accountKey();
        // Six reads awaited together. An error that comes out of them fails the whole snapshot,
        // with no record per section as in loadXtream.
        auto reading = whenAll(cache_->readCachedMovies(key), cache_->readCachedSeries(key), cache_->readCachedLiveStreams(key),
            cache_->readCachedCategories(key, CategoryType::movie), cache_->readCachedCategories(key, CategoryType::series),
            cache_->readCachedCategories(key, CategoryType::live));
        auto [movies, series, liveStreams, vodCategories, seriesCategories, liveCategories] = co_await std::move(reading);
        // Filled by position, so the order must follow the fields of CatalogSnapshot. Empty lists
        // are a success here, unlike in a load: an account with nothing cached gives an empty
        // snapshot, not a failure.
        CatalogSnapshot snapshot{std::move(movies), std::move(series), std::move(liveStreams), std::move(vodCategories),
            std::move(seriesCategories), std::move(liveCategories), {}};
        co_return Result<CatalogSnapshot>::success(std::move(snapshot));
    } catch (...) {
        error = std::current_exception();
    }
    logger_->logError(QStringLiteral("Cache read failed: ") + describeException(error), kTag);
    // One general key for any cache error; the provider error classes used by the loads do not
    // apply.
    co_return Result<CatalogSnapshot>::failure(contentfailure::kLoadGeneric);
}

QCoro::Task<Result<CachedCategories>> CatalogRepository::cachedCategories(ProviderEndpoint endpoint)
{
    std::exception_ptr error;
    try {
        const QString key = endpoint.accountKey();
        auto reading = whenAll(cache_->readCachedCategories(key, CategoryType::movie), cache_->readCachedCategories(key, CategoryType::series),
            cache_->readCachedCategories(key, CategoryType::live));
        auto [movieCategories, seriesCategories, liveCategories] = co_await std::move(reading);
        // Positional as well: movie, series, live, as CachedCategories declares them. The three
        // share one type, so the compiler would not notice a swap.
        co_return Result<CachedCategories>::success(
            CachedCategories{std::move(movieCategories), std::move(seriesCategories), std::move(liveCategories)});
    } catch (...) {
        error = std::current_exception();
    }
    logger_->logError(QStringLiteral("Category cache read failed: ") + describeException(error), kTag);
    co_return Result<CachedCategories>::failure(contentfailure::kLoadGeneric);
}

// Not a coroutine itself: it passes a copy of the cache pointer to a free one and returns that
// task, which therefore does not need the repository to stay alive.
QCoro::Task<QSet<QString>> CatalogRepository::cachedChannelIds(QString accountKey)
{
    return cachedChannelIdsOf(cache_, std::move(accountKey));
}

QCoro::Task<> CatalogRepository::clearAccount(ProviderEndpoint endpoint)
{
    const QString key = endpoint.accountKey();
    // The hook is optional, and calling an empty std::function would throw. What is held in memory
    // for the account is dropped first, then the stored cache is cleared and awaited.
    if (options_.guide.forget) options_.guide.forget(key);
    portals_->forgetCatalog(key);
    auto clearing = cache_->clearAccount(key);
    co_await std::move(clearing);
}

// Details ------------------------------------------------------------------

QCoro::Task<Result<Movie>> CatalogRepository::movieDetails(ProviderEndpoint endpoint, std::int64_t id)
{
    // Answered before the cache is touched, since no other step can help a playlist account.
    if (endpoint.sourceType() == AccountSourceType::m3u) co_return Result<Movie>::failure(QStringLiteral("M3U playlists have no VOD catalogue"));
    const QString idText = QString::number(id);
    std::exception_ptr error;
    try {
        auto reading = cache_->cachedMovie(endpoint.accountKey(), idText);
        const std::optional<Movie> cached = co_await std::move(reading);
        const bool portal = endpoint.sourceType() == AccountSourceType::stalker;
        // A cached film is complete with a description and a tmdbId; for a portal the description
        // is enough. So an Xtream film with a description but no tmdbId is fetched again, while
        // the same film from a portal is returned as it is.
        if (cached && !cached->description.isEmpty() && (cached->tmdbId || portal)) co_return Result<Movie>::success(*cached);
        if (portal) {
            if (!cached) co_return Result<Movie>::failure(QStringLiteral("No portal movie for id ") + idText);
            // A portal has no details call: the film as its list gave it.
            co_return Result<Movie>::success(*cached);
        }
        clients_->clientFor(endpoint);
        auto fetching = fetchVodInfo(endpoint, id);
        const XtreamVodInfo info = co_await std::move(fetching);
        // The id comes from the request, not from the reply, so the record is stored under the id
        // it was asked for.
        Movie movie = Movie::fromVodInfo(info, idText);
        // Awaited, unlike the write after a load, so the details are in place before the caller
        // gets them. An exception from this write ends in the catch and turns the call into a
        // failure. A copy is passed because the movie is still returned below.
        auto caching = cache_->cacheMovieDetails(endpoint.accountKey(), movie);
        co_await std::move(caching);
        co_return Result<Movie>::success(std::move(movie));
    } catch (...) {
        error = std::current_exception();
    }
    logger_->logError(QStringLiteral("[VOD_DETAIL] ") + idText + QStringLiteral(" failed: ") + describeException(error), kTag);
    co_return Result<Movie>::failure(catalogFailure(QStringLiteral("Error fetching VOD details for ID ") + idText, error));
}

QCoro::Task<XtreamVodInfo> CatalogRepository::fetchVodInfo(ProviderEndpoint endpoint, std::int64_t id)
{
    // The VOD client is always set by now: the constructor makes one when the options bring none.
    auto fetching = options_.vodInfo->fetch(std::move(endpoint), id);
    co_return co_await std::move(fetching);
}

QCoro::Task<Result<Series>> CatalogRepository::seriesDetails(ProviderEndpoint endpoint, std::int64_t id)
{
    // Turns away both playlists and portals, so everything below can rely on an Xtream client.
    if (endpoint.sourceType() != AccountSourceType::xtream) co_return Result<Series>::failure(QStringLiteral("This source has no series catalogue"));
    std::exception_ptr error;
    try {
        auto reading = cache_->cachedSeriesEntry(endpoint.accountKey(), QString::number(id));
        const std::optional<CachedSeries> entry = co_await std::move(reading);
        // An entry without episodes counts as not cached, and the details are fetched while the
        // caller waits.
        if (entry && !entry->series.seasonEpisodes.isEmpty()) {
            // In microseconds, like the limit of 86,400,000,000 (24 hours). An entry 25 hours old
            // has an age of 90,000,000,000 and is refreshed; one of exactly 24 hours is not.
            const std::int64_t age = options_.clock->now().microsecondsSince(entry->cachedAt);
            // Shown at once, stale or not; a stale one is refreshed behind it.
            if (age > kSeriesStaleMicros) scheduleSeriesRefresh(endpoint, id);
            co_return Result<Series>::success(entry->series);
        }
        auto fetching = fetchSeriesDetails(endpoint, id);
        Series series = co_await std::move(fetching);
        // Stored even when the reply had no episodes. Such an entry fails the check above, so the
        // next call asks the panel again.
        auto caching = cache_->cacheSeriesDetails(endpoint.accountKey(), series);
        co_await std::move(caching);
        co_return Result<Series>::success(std::move(series));
    } catch (...) {
        error = std::current_exception();
    }
    co_return Result<Series>::failure(catalogFailure(QStringLiteral("Error fetching series details"), error));
}

QCoro::Task<Series> CatalogRepository::fetchSeriesDetails(ProviderEndpoint endpoint, std::int64_t id)
{
    const std::shared_ptr<XtreamCode> client = clients_->clientFor(endpoint);
    XtreamSeries row;
    // The request row carries nothing but the id; the other fields keep their defaults.
    row.series_id = id;
    auto asking = client->seriesInfo(std::move(row), options_.detailTimeout);
    const XtreamSeriesInfo reply = co_await std::move(asking);
    co_return Series::fromSeriesInfo(reply, QString::number(id));
}

void CatalogRepository::scheduleSeriesRefresh(ProviderEndpoint endpoint, std::int64_t id)
{
    // The id stays in the set from here until refreshSeriesDetails removes it, so repeated reads
    // of a stale series do not start a second refresh.
    if (refreshingSeriesIds_.contains(id)) return;
    // Has to happen before the start: a QCoro task begins running when it is created and could
    // finish at once. Inserting afterwards would then leave the id in the set for good and block
    // later refreshes.
    refreshingSeriesIds_.insert(id);
    options_.backgroundTasks->start(refreshSeriesDetails(std::move(endpoint), id));
}

// Catches every error from the fetch and the write, so the removal of the id at the end is reached
// after a failure too. It uses members after its awaits and needs the repository until it ends.
QCoro::Task<> CatalogRepository::refreshSeriesDetails(ProviderEndpoint endpoint, std::int64_t id)
{
    std::exception_ptr error;
    try {
        auto fetching = fetchSeriesDetails(endpoint, id);
        Series series = co_await std::move(fetching);
        // A reply without episodes leaves the cached details as they are.
        if (!series.seasonEpisodes.isEmpty()) {
            auto caching = cache_->cacheSeriesDetails(endpoint.accountKey(), std::move(series));
            co_await std::move(caching);
        }
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        logger_->logError(QStringLiteral("Background refresh of series ") + QString::number(id) + QStringLiteral(" failed: ")
                + errorText(error),
            kTag);
    }
    // A later stale read may schedule a new refresh.
    refreshingSeriesIds_.remove(id);
}

// The guide ---------------------------------------------------------------

QCoro::Task<Result<EpgData>> CatalogRepository::loadEpg(ProviderEndpoint endpoint, EpgChannelRef channel)
{
    // Kept outside the try because playlistGuide handles its own errors and answers with an empty
    // guide instead of a failure.
    if (endpoint.sourceType() == AccountSourceType::m3u) {
        auto loading = playlistGuide(std::move(endpoint), std::move(channel));
        co_return co_await std::move(loading);
    }
    std::exception_ptr error;
    try {
        if (endpoint.sourceType() == AccountSourceType::stalker) {
            // Awaited inside the try, so an exception from the portal is caught here and becomes a
            // failed Result; portalGuide has no catch of its own.
            auto loading = portalGuide(std::move(endpoint), channel);
            co_return co_await std::move(loading);
        }
        auto loading = panelGuide(std::move(endpoint), channel);
        co_return co_await std::move(loading);
    } catch (...) {
        error = std::current_exception();
    }
    co_return Result<EpgData>::failure(catalogFailure(kGuideFailureLabel, error));
}

QCoro::Task<Result<EpgData>> CatalogRepository::playlistGuide(ProviderEndpoint endpoint, EpgChannelRef channel)
{
    try {
        const QString accountKey = endpoint.accountKey();
        // The playlist names the guide and its channels' guide ids.
        auto loadingPlaylist = playlists_->playlistFor(accountKey, uncategorizedCategory(), endpoint.url());
        // The playlist itself is not used here. The wait is what counts: the lookup below relies
        // on the service knowing this account's playlist first.
        co_await std::move(loadingPlaylist);
        auto lookingUp = playlists_->playlistGuideProgrammes(accountKey, channel.guideKey);
        QList<EpgProgram> programmes = co_await std::move(lookingUp);
        co_return Result<EpgData>::success(guideOf(channel, std::move(programmes)));
    } catch (...) {
        logger_->logError(QStringLiteral("[M3U] EPG lookup failed: ") + describeException(std::current_exception()), kTag);
    }
    // Reached only after a caught error. The caller gets the same success with hasEpgData false as
    // for a channel that has no programmes; the log shows the difference.
    co_return Result<EpgData>::success(guideOf(channel, {}));
}

QCoro::Task<Result<EpgData>> CatalogRepository::portalGuide(ProviderEndpoint endpoint, EpgChannelRef channel)
{
    // A stream id from 1 up is preferred: 42 becomes "42". With 0 or a negative id the guide key
    // is sent instead.
    const QString portalChannel = channel.streamId >= 1 ? QString::number(channel.streamId) : channel.guideKey;
    auto asking = portals_->shortEpg(portalChannel, endpoint.username(), endpoint.url());
    QList<EpgProgram> programmes = co_await std::move(asking);
    co_return Result<EpgData>::success(guideOf(channel, std::move(programmes)));
}

QCoro::Task<Result<EpgData>> CatalogRepository::panelGuide(ProviderEndpoint endpoint, EpgChannelRef channel)
{
    const QString accountKey = endpoint.accountKey();
    // Taken before the panel is asked: a clear while it answers keeps the
    // answer out of the cache.
    const CacheWriteTicket ticket = cache_->writeTicket(accountKey);
    auto reading = cache_->cachedEpg(accountKey, channel.guideKey);
    const std::optional<CachedEpgData> entry = co_await std::move(reading);
    // A valid entry is returned without getting a client or calling the panel, and that includes
    // an empty answer cached earlier.
    if (entry && isCachedEpgValid(*entry, options_.clock->now())) co_return Result<EpgData>::success(entry->epgData);

    std::shared_ptr<XtreamCode> client = clients_->clientFor(endpoint);
    auto asking = askPanel(std::move(client), endpoint, channel);
    // Failures of the short EPG and the guide table are dealt with inside. An exception from the
    // XMLTV lookup does come through; then nothing is cached and loadEpg reports the failure.
    EpgData data = co_await std::move(asking);
    // An empty answer is cached too, so an unreachable panel is asked again
    // only after ten minutes.
    auto writing = cache_->cacheEpg(accountKey, data, ticket);
    co_await std::move(writing);
    co_return Result<EpgData>::success(std::move(data));
}

// Tries up to three sources in turn and stops at the first that gives a usable programme. Each
// later source replaces the list only if its own is usable, so a poor answer never displaces an
// earlier one.
QCoro::Task<EpgData> CatalogRepository::askPanel(std::shared_ptr<XtreamCode> client, ProviderEndpoint endpoint, EpgChannelRef channel)
{
    XtreamLiveStream request;
    request.stream_id = channel.streamId;
    request.epg_channel_id = channel.guideKey;
    request.name = channel.channelName;

    // Holds the best answer so far. A source that throws leaves it as it was.
    QList<EpgProgram> programmes;
    try {
        auto asking = client->shortEpg(request, kGuideCallTimeout);
        const XtreamShortEpg shortEpg = co_await std::move(asking);
        programmes = shortEpgToEpgData(shortEpg, channel.guideKey, channel.channelName.value_or(QString())).programs;
    } catch (...) {
        logger_->logError(QStringLiteral("[EPG] Short EPG failed: ") + describeException(std::current_exception()), kTag);
    }

    // The time is read again for every check because a call may take seconds, and a programme that
    // was still usable before it may have ended since.
    if (!hasUsableProgramme(programmes, options_.clock->now())) {
        // Has its own try so that a failing table call neither loses the short guide's programmes
        // nor prevents the XMLTV step.
        try {
            auto asking = client->epgTable(request, kGuideCallTimeout);
            const XtreamDataTable table = co_await std::move(asking);
            QList<EpgProgram> fromTable = tableToProgrammes(table);
            // Ended programmes of the short guide are kept unless the table
            // has something better.
            if (hasUsableProgramme(fromTable, options_.clock->now())) programmes = std::move(fromTable);
        } catch (...) {
            logger_->logError(QStringLiteral("[EPG] EPG table failed: ") + describeException(std::current_exception()), kTag);
        }
    }

    // The panel's whole XMLTV guide is the last resort, and only for a
    // channel with a guide id of its own.
    if (!hasUsableProgramme(programmes, options_.clock->now()) && !channel.guideKey.isEmpty() &&
        channel.guideKey != QString::number(channel.streamId)) {
        // Reached for a guide key such as "news.1" on stream 42, but not for the key "42", which
        // merely repeats the stream id.
        const QString accountKey = endpoint.accountKey();
        // Kept by the guide service for the account; it holds the cache, not
        // the repository, so it stays valid whatever outlives what.
        const std::shared_ptr<CatalogBoxStore> cache = cache_;
        // The cached channel ids are not read here but when the guide service calls this function.
        WantedChannelProvider wanted = [cache, accountKey] { return wantedChannelsOf(cache, accountKey); };
        auto lookingUp = playlists_->panelGuideProgrammes(accountKey, channel.guideKey, std::move(wanted), endpoint.xmltvUrl());
        QList<EpgProgram> fromGuide = co_await std::move(lookingUp);
        if (hasUsableProgramme(fromGuide, options_.clock->now())) programmes = std::move(fromGuide);
    }
    // If no source was usable, this still returns what the short EPG gave: three ended programmes
    // come back as three, with hasEpgData true.
    co_return guideOf(channel, std::move(programmes));
}

// Line status ------------------------------------------------------------

QCoro::Task<Result<ServerInfo>> CatalogRepository::serverInfo(ProviderEndpoint endpoint)
{
    // Chooses by source type as loadContent does, with Xtream handled after the switch.
    switch (endpoint.sourceType()) {
    case AccountSourceType::stalker: {
        auto checking = portalServerInfo(*portals_, std::move(endpoint));
        co_return co_await std::move(checking);
    }
    case AccountSourceType::m3u: {
        // Passes the same category name as loadPlaylist and playlistGuide do, so the playlist
        // service is asked with the same name on all three paths.
        auto checking = playlistServerInfo(*playlists_, std::move(endpoint), uncategorizedCategory());
        co_return co_await std::move(checking);
    }
    case AccountSourceType::xtream: break;
    }
    auto checking = xtreamServerInfo(*clients_, std::move(endpoint));
    co_return co_await std::move(checking);
}

} // namespace tavelin
