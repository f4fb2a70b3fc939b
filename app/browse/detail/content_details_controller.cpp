/*
 * Drives one detail page from the arguments of its route. Starting stores those arguments, logs
 * the opening and loads details or a guide into the model; the page's actions then combine the
 * route's item with the model's state to build player queues, list changes and trailer links. The
 * loads are coroutines that can still be waiting when the controller is destroyed, so they copy
 * what they need first and check a QPointer after a wait before they touch members. Members called
 * before onStart has filled services_ and params_ return early or fall back. Closing, stopping and
 * destruction all end in release(), which closes the model once.
 */
#include "app/browse/detail/content_details_controller.h"

#include "app/browse/detail/detail_remote_play_request.h"
#include "app/browse/home/user_list_holders.h"
#include "app/catalog/loading/catalog_use_cases.h"
#include "app/core/detached_task.h"
#include "app/core/errors.h"
#include "app/core/flavor_config.h"
#include "app/core/message_key.h"
#include "app/core/service_locator.h"
#include "app/kit/links/external_links.h"
#include "app/kit/navigation/navigation_service.h"

#include <QPointer>

#include <variant>

namespace tavelin {
namespace {

const QString kTag = QStringLiteral("ContentDetailsController");
const QString kNoAccount = QStringLiteral("No account selected. Please select an account.");

// Builds the services from the shared list holders and the service locator. dismissMiniPlayer and
// trailerSite are not set here and keep their default values.
ContentDetailsController::Services servicesFromContainer()
{
    ServiceLocator& locator = ServiceLocator::instance();
    const UserListHolders lists = UserListHolders::shared();
    ContentDetailsController::Services services;
    services.model = locator.get<ContentDetailsModel>();
    services.favorites = lists.favorites;
    services.watchLater = lists.watchLater;
    services.continueWatching = lists.continueWatching;
    services.getSelectedAccount = locator.get<GetSelectedAccount>();
    services.getMovieDetails = locator.get<GetMovieDetailsUseCase>();
    services.getSeriesDetails = locator.get<GetSeriesDetailsUseCase>();
    services.getEpg = locator.get<GetEpgUseCase>();
    services.openUrl = [](QString url) { return openExternalUrl(std::move(url)); };
    services.tvFlavour = isTvFlavourSafe();
    return services;
}

// Text that is not a number counts as 0, which no item has.
std::int64_t parseId(const QString& text)
{
    // ok is also false for an empty text, for trailing letters as in "12a" and for a number beyond
    // 64 bits, so these give 0 too, while "42" gives 42.
    bool ok = false;
    const std::int64_t id = text.toLongLong(&ok);
    return ok ? id : 0;
}

// The selected account; none without one or when the accounts cannot be read.
QCoro::Task<std::optional<ProviderAccount>> selectedAccount(std::shared_ptr<GetSelectedAccount> getSelectedAccount)
{
    auto lookup = getSelectedAccount->call();
    const Result<SelectedAccount> selected = co_await std::move(lookup);
    if (!selected.isSuccess()) co_return std::nullopt;
    co_return selected.value()->account;
}

// Narrows the selected account to its endpoint. A failed account lookup and a missing selection
// both arrive here as none, so the loaders report them with the same text, kNoAccount.
QCoro::Task<std::optional<ProviderEndpoint>> selectedEndpoint(std::shared_ptr<GetSelectedAccount> getSelectedAccount)
{
    auto lookup = selectedAccount(std::move(getSelectedAccount));
    const std::optional<ProviderAccount> account = co_await std::move(lookup);
    if (!account) co_return std::nullopt;
    co_return account->endpoint();
}

// The details of one item, or why there are none.
template <class V>
QCoro::Task<std::variant<V, QString>> fetchDetails(std::shared_ptr<UseCase<DetailsRequest, V>> details, ProviderEndpoint endpoint, QString idText,
    QString invalidId, QString noValue)
{
    // The parameters are taken by value because this coroutine can outlive its caller's
    // expression; a reference could dangle once it is suspended.
    const std::int64_t id = parseId(idText);
    // An unusable id ends here with its own message, before a request is made.
    if (id == 0) co_return invalidId;
    auto fetch = details->call(DetailsRequest{std::move(endpoint), id});
    const Result<V> result = co_await std::move(fetch);
    if (result.isSuccess()) co_return *result.value();
    // A failure without an error object still needs a reason for the log, which noValue supplies.
    // The caller tells success from failure by the alternative the variant holds.
    co_return result.error() ? result.error()->message() : noValue;
}

} // namespace

// A missing container extension becomes an empty text. The year is derived from the release date,
// and the fields not set here keep their defaults.
PlayerQueueItem queueItemOfMovie(const Movie& movie)
{
    PlayerQueueItem item;
    item.id = movie.streamId;
    item.title = movie.name;
    item.imageUrl = movie.cover;
    item.containerExtension = movie.containerExtension.value_or(QString());
    item.year = releaseYearOf(movie.releaseDate);
    return item;
}

// The title prefers the display name over the plain name and is cleaned either way. The subtitle
// is the title of the current programme, or empty when no programme or no title is known.
PlayerQueueItem queueItemOfChannel(const LiveStream& channel)
{
    PlayerQueueItem item;
    item.id = channel.streamId.value_or(QString());
    item.title = cleanChannelName(channel.displayName.value_or(channel.name));
    item.subtitle = channel.currentProgramme ? channel.currentProgramme->title.value_or(QString()) : QString();
    item.imageUrl = channel.iconUrl;
    item.guideChannelId = channel.channelId;
    return item;
}

// An episode without a thumbnail borrows the cover of its series, which is why the series is
// passed along. Season and episode numbers are set only for this kind of queue item.
PlayerQueueItem queueItemOfEpisode(const Episode& episode, const Series& series)
{
    PlayerQueueItem item;
    item.id = episode.id;
    item.title = episode.title;
    item.imageUrl = episode.thumbnailUrl.isEmpty() ? series.cover : episode.thumbnailUrl;
    item.containerExtension = episode.containerExtension;
    item.durationSecs = episode.durationSecs;
    item.season = episode.seasonNumber;
    item.episode = episode.episodeNumber;
    return item;
}

QList<LiveStream> sameCategoryChannels(const LiveStream& channel, const std::optional<CatalogSnapshot>& snapshot)
{
    if (!snapshot) return {channel};
    QList<LiveStream> channels;
    bool hasChannel = false;
    for (const LiveStream& other : snapshot->liveStreams) {
        // A channel belongs to the group through its main category or through its list of further
        // ones: for category 5, a channel with main category 2 and the list {2, 5} is kept.
        if (other.categoryId != channel.categoryId && !other.categoryIds.contains(channel.categoryId)) continue;
        channels.append(other);
        if (other.streamId == channel.streamId) hasChannel = true;
    }
    // Guarantees that the result contains the requested channel, so that play() finds a start
    // index for it even when the snapshot no longer lists it.
    if (!hasChannel) channels.prepend(channel);
    return channels;
}

ContentDetailsController::ContentDetailsController(QObject* parent)
    : ScreenController(parent), makeServices_(servicesFromContainer), analytics_(ServiceLocator::instance().get<AnalyticsService>())
{
}

// Takes its collaborators from the caller instead of the service locator. The services function is
// only stored here; onStart calls it.
ContentDetailsController::ContentDetailsController(std::function<Services()> services, std::shared_ptr<AnalyticsService> analytics,
    std::shared_ptr<AppLogger> logger, std::shared_ptr<NavigationService> navigation, std::shared_ptr<DialogService> dialogs, QObject* parent)
    : ScreenController(std::move(logger), std::move(navigation), std::move(dialogs), parent)
    , makeServices_(std::move(services))
    , analytics_(std::move(analytics))
{
}

ContentDetailsController::~ContentDetailsController()
{
    // Covers a controller destroyed without onClose or onStop. After either of them this call has
    // no effect.
    release();
}

void ContentDetailsController::onStart()
{
    ScreenController::onStart();
    // Made once and kept, so a repeated start goes on with the same model and its state.
    if (!services_) services_ = makeServices_();
    // Without route arguments the services exist but params_ stays empty, so no load starts and
    // itemId() gives none.
    if (!params().canConvert<ContentDetailParams>()) return;
    params_ = params().value<ContentDetailParams>();
    const std::optional<QString> id = itemId();
    // The event is sent without waiting, so the page does not depend on it. An item without an id
    // is logged with an invalid QVariant.
    startDetached(analytics_->logEvent(QStringLiteral("content_open"),
        AnalyticsParams{{QStringLiteral("content_type"), params_->contentType}, {QStringLiteral("stream_id"), id ? QVariant(*id) : QVariant()}}));
    // Runs before the load starts, because setSeriesDetails later replaces this choice with the
    // smallest season of the loaded series.
    services_->model->selectInitialSeason(*params_);
    // Content types other than these three start no load and leave the model's loading flag alone.
    if (params_->contentType == QStringLiteral("movie") || params_->contentType == QStringLiteral("series")) {
        startDetached(loadDetails());
    } else if (params_->contentType == QStringLiteral("live")) {
        startDetached(loadChannelGuide());
    }
}

void ContentDetailsController::onClose()
{
    release();
}

void ContentDetailsController::onStop()
{
    release();
    ScreenController::onStop();
}

// The flag is set first, so the calls from onClose, onStop and the destructor close the model only
// once. services_ is kept rather than reset, because model() hands out a plain pointer into it
// that must stay valid while the controller lives.
void ContentDetailsController::release()
{
    if (released_) return;
    released_ = true;
    if (services_) services_->model->close();
}

std::optional<QString> ContentDetailsController::itemId() const
{
    return params_ ? itemIdOf(params_->item) : std::nullopt;
}

StreamType ContentDetailsController::streamType() const
{
    return streamTypeFromValue(params_ ? std::optional<QString>(params_->contentType) : std::nullopt);
}

// Returns a copy, so later changes of the model do not alter the series a caller is working
// through.
std::optional<Series> ContentDetailsController::currentSeries() const
{
    if (services_ && services_->model->state().seriesDetails) return services_->model->state().seriesDetails;
    if (params_) {
        if (const auto* series = std::get_if<Series>(&params_->item)) return *series;
    }
    return std::nullopt;
}

// Before the start there is no watch progress to consult, so the plain play label is used.
// Afterwards the label follows from the progress entries, the item and the loaded series.
QString ContentDetailsController::primaryActionLabel() const
{
    if (!services_) return messageKey(u"detail_play");
    return primaryActionLabelKey(services_->continueWatching->state(), itemId(), streamType(), services_->model->state().seriesDetails);
}

// Ends a load without a result: the details in the model stay as they were, so the page goes on
// showing the route's item. It dereferences services_ unchecked, so callers must have checked it.
void ContentDetailsController::failLoad(const QString& reason)
{
    logger().logError(QStringLiteral("Content details not loaded: ") + reason, kTag);
    services_->model->stopLoading();
}

QCoro::Task<> ContentDetailsController::loadDetails()
{
    if (!params_ || !services_) co_return;
    // Kept in a local for use after the waits. The next check rejects other content types, which
    // leaves series as the only meaning of false.
    const bool movie = params_->contentType == QStringLiteral("movie");
    if (!movie && params_->contentType != QStringLiteral("series")) co_return;
    // The loads are not cancelled when the page goes: their results reach a
    // closed model, which drops them.
    const QPointer<ContentDetailsController> self(this);
    // The copied shared pointers keep the model and the use cases alive in the coroutine while it
    // waits, even if the controller is destroyed meanwhile.
    const Services services = *services_;
    const ContentDetailParams route = *params_;
    services.model->startLoading();
    try {
        auto lookup = selectedEndpoint(services.getSelectedAccount);
        const std::optional<ProviderEndpoint> endpoint = co_await std::move(lookup);
        // Needed after each wait: failLoad and the logger belong to the controller, which may be
        // gone by now. No stopLoading is needed then, as the destructor has closed the model.
        if (!self) co_return;
        if (!endpoint) {
            failLoad(kNoAccount);
            co_return;
        }
        if (movie) {
            // std::get throws when the item is not of the kind the content type names. Being
            // inside the try block, that ends as a failed load instead of leaving the coroutine.
            auto fetch = fetchDetails(services.getMovieDetails, *endpoint, std::get<Movie>(route.item).streamId, QStringLiteral("Invalid movie ID"),
                QStringLiteral("Failed to load movie details"));
            const std::variant<Movie, QString> details = co_await std::move(fetch);
            if (!self) co_return;
            if (const auto* loaded = std::get_if<Movie>(&details)) services.model->setMovieDetails(*loaded);
            else failLoad(std::get<QString>(details));
        } else {
            auto fetch = fetchDetails(services.getSeriesDetails, *endpoint, std::get<Series>(route.item).seriesId, QStringLiteral("Invalid series ID"),
                QStringLiteral("Failed to load series details"));
            const std::variant<Series, QString> details = co_await std::move(fetch);
            if (!self) co_return;
            if (const auto* loaded = std::get_if<Series>(&details)) services.model->setSeriesDetails(*loaded);
            else failLoad(std::get<QString>(details));
        }
    } catch (...) {
        const QString error = describeException(std::current_exception());
        // An exception can also surface after a wait, so the controller is checked here before its
        // logger is used.
        if (!self) co_return;
        logger().logError(QStringLiteral("Error loading content details: ") + error, kTag);
        // Without this the loading flag would stay set after an exception.
        failLoad(QStringLiteral("Error loading details: ") + error);
    }
}

QCoro::Task<> ContentDetailsController::loadChannelGuide()
{
    if (!params_ || !services_ || params_->contentType != QStringLiteral("live")) co_return;
    const auto* channel = std::get_if<LiveStream>(&params_->item);
    if (!channel) co_return;
    const QPointer<ContentDetailsController> self(this);
    const Services services = *services_;
    // A copy, because the pointer above leads into params_, which is gone if the controller is
    // destroyed during a wait.
    const LiveStream route = *channel;
    services.model->startLoading();
    try {
        auto lookup = selectedEndpoint(services.getSelectedAccount);
        const std::optional<ProviderEndpoint> endpoint = co_await std::move(lookup);
        if (!self) co_return;
        if (!endpoint) {
            failLoad(kNoAccount);
            co_return;
        }
        // A missing stream id is read as "0" and so ends in the invalid case below.
        const std::int64_t streamId = parseId(route.streamId.value_or(QStringLiteral("0")));
        // The guide is looked up by the channel's own guide id, else by its stream id. Stream id
        // "812" without a channel id gives 812 and "812"; with channel id "news.one" it gives 812
        // and "news.one".
        const QString guideChannelId = route.channelId ? *route.channelId : route.streamId.value_or(QStringLiteral("0"));
        if (streamId == 0 || guideChannelId.isEmpty()) {
            failLoad(QStringLiteral("Invalid channel ID"));
            co_return;
        }
        EpgRequest request{*endpoint, EpgChannelRef{streamId, guideChannelId, route.displayName.value_or(route.name)}};
        auto fetch = services.getEpg->call(std::move(request));
        const Result<EpgData> guide = co_await std::move(fetch);
        if (!self) co_return;
        if (guide.isSuccess()) {
            services.model->setChannelGuide(*guide.value());
        } else {
            // A guide that cannot be had only ends the loading state. Unlike failed details it is
            // not logged here, and the page stays usable without it.
            services.model->stopLoading();
        }
    } catch (...) {
        const QString error = describeException(std::current_exception());
        if (!self) co_return;
        logger().logError(QStringLiteral("Error loading EPG data: ") + error, kTag);
        services.model->stopLoading();
    }
}

void ContentDetailsController::play()
{
    if (!params_ || !services_) return;
    const QString& type = params_->contentType;
    if (type == QStringLiteral("movie")) {
        const Movie& routeMovie = std::get<Movie>(params_->item);
        const std::optional<Movie>& details = services_->model->state().movieDetails;
        // The loaded details supply the movie database id and the year when they are there. The
        // queue item itself and the category come from the route's movie.
        const Movie& shown = details ? *details : routeMovie;
        // Ids below 1 count as none: 0 is dropped, 603 is passed on.
        const std::optional<std::int64_t> tmdbId = shown.tmdbId && *shown.tmdbId >= 1 ? shown.tmdbId : std::nullopt;
        openPlayer(type, {queueItemOfMovie(routeMovie)}, 0, QString(), categoryNameOf(routeMovie.categoryId, params_->snapshot, false), tmdbId,
            QString(), releaseYearOf(shown.releaseDate));
    } else if (type == QStringLiteral("live")) {
        const LiveStream& channel = std::get<LiveStream>(params_->item);
        // Only the TV flavour queues the whole group, so that the player has the neighbouring
        // channels; otherwise the queue holds this channel alone.
        const QList<LiveStream> channels = services_->tvFlavour ? sameCategoryChannels(channel, params_->snapshot) : QList<LiveStream>{channel};
        int start = 0;
        // Finds where the chosen channel stands in the queue: with the ids 10, 11 and 12 and
        // channel 11 chosen, playback starts at index 1. The first match wins if an id occurs
        // twice.
        for (qsizetype i = 0; i < channels.size(); ++i) {
            if (channels[i].streamId == channel.streamId) {
                start = static_cast<int>(i);
                break;
            }
        }
        QList<PlayerQueueItem> queue;
        for (const LiveStream& each : channels) queue.append(queueItemOfChannel(each));
        openPlayer(type, std::move(queue), start, QString(), categoryNameOf(channel.categoryId, params_->snapshot, true));
    } else if (type == QStringLiteral("series")) {
        playSeries();
    }
}

void ContentDetailsController::playSeries()
{
    const std::optional<Series> series = currentSeries();
    if (!series) return;
    const QList<Episode> episodes = flattenSeriesEpisodes(*series);
    if (episodes.isEmpty()) return;
    // Watch progress comes first: the index of the episode to resume is used if there is one, and
    // otherwise the first episode of the season selected on the page.
    const int start = resumeEpisodeIndex(episodes, services_->continueWatching->state(), itemId())
                          .value_or(firstEpisodeIndexOfSelectedSeason(episodes, services_->model->state().selectedSeason));
    openSeriesAt(*series, episodes, start);
}

void ContentDetailsController::playEpisode(const Episode& episode)
{
    if (!params_ || !services_ || params_->contentType != QStringLiteral("series")) return;
    const std::optional<Series> series = currentSeries();
    if (!series) return;
    // The queue holds the episodes of the whole series, not just the one chosen, so playback can
    // move on from it. An episode whose id is not found starts the queue at index 0.
    const QList<Episode> episodes = flattenSeriesEpisodes(*series);
    int start = 0;
    for (qsizetype i = 0; i < episodes.size(); ++i) {
        if (episodes[i].id == episode.id) {
            start = static_cast<int>(i);
            break;
        }
    }
    openSeriesAt(*series, episodes, start);
}

// The queue keeps the order of the episodes, so an index into one is valid for the other. The
// series name becomes the collection title; category and movie id stay empty.
void ContentDetailsController::openSeriesAt(const Series& series, const QList<Episode>& episodes, int start)
{
    QList<PlayerQueueItem> queue;
    for (const Episode& episode : episodes) queue.append(queueItemOfEpisode(episode, series));
    openPlayer(QStringLiteral("series"), std::move(queue), start, series.name, QString(), std::nullopt, series.cast, releaseYearOf(series.releaseDate));
}

void ContentDetailsController::openPlayer(const QString& contentType, QList<PlayerQueueItem> queue, int startIndex, const QString& title,
    const QString& categoryName, std::optional<std::int64_t> tmdbId, const QString& cast, std::optional<int> year)
{
    // Stops an empty queue, for which no start index would be valid. playEpisode relies on this
    // for a series without episodes.
    if (queue.isEmpty() || !services_) return;
    PlayerPageParams page;
    page.contentType = contentType;
    page.queue = std::move(queue);
    page.startIndex = startIndex;
    page.collectionTitle = title;
    page.categoryName = categoryName;
    // The page needs the series' own id besides the queue, since the queue items carry episode
    // ids.
    if (contentType == QStringLiteral("series") && params_) page.seriesId = itemId();
    page.movieDbId = tmdbId;
    page.year = year;
    page.cast = cast;
    // Opening runs detached, so this function returns before the player page is necessarily shown.
    // The page is moved in and must not be used afterwards.
    startDetached(openPlayerRoute(*this, navigation(), std::move(page), services_->dismissMiniPlayer));
}

QCoro::Task<std::optional<RemotePlayPayload>> ContentDetailsController::buildRemotePlayRequest()
{
    if (!params_ || !services_) co_return std::nullopt;
    const QPointer<ContentDetailsController> self(this);
    auto lookup = selectedAccount(services_->getSelectedAccount);
    const std::optional<ProviderAccount> account = co_await std::move(lookup);
    // The controller is checked before its members are read again below. The progress and the
    // selected season are therefore those after the account lookup, not those when the button was
    // pressed.
    if (!self || !account) co_return std::nullopt;
    co_return detailRemotePlayRequest(*params_, *account, currentSeries(), services_->continueWatching->state(),
        services_->model->state().selectedSeason);
}

void ContentDetailsController::toggleFavorite()
{
    // The lambda may capture this and use services_ unchecked, because withItemId runs it at once
    // and only after checking services_. The toggle itself runs detached, with its outcome not
    // awaited here.
    withItemId(QStringLiteral("Cannot toggle favorite without a stream id"),
        [this](const QString& id) { startDetached(services_->favorites->toggle(id, streamType())); });
}

void ContentDetailsController::toggleWatchLater()
{
    withItemId(QStringLiteral("Cannot toggle watch later without a stream id"),
        [this](const QString& id) { startDetached(services_->watchLater->toggle(id, streamType())); });
}

void ContentDetailsController::removeFromHistory()
{
    // The entry is addressed by id and stream type together, as in the two toggles.
    withItemId(QStringLiteral("Cannot clear the history without a stream id"),
        [this](const QString& id) { startDetached(services_->continueWatching->remove(id, streamType())); });
}

void ContentDetailsController::withItemId(const QString& withoutId, const std::function<void(const QString&)>& action)
{
    const std::optional<QString> id = itemId();
    // An empty id is refused like a missing one, so no list entry is made under an empty key.
    // Missing services are reported with the same text.
    if (!services_ || !id || id->isEmpty()) {
        logger().logError(withoutId, kTag);
        return;
    }
    action(*id);
}

// Works on the state passed in. The item and the content type must agree, else there is no
// trailer. Once details are loaded, their trailer replaces the route's, even if they have none.
std::optional<QString> ContentDetailsController::trailerUrl(const ContentDetailsState& state) const
{
    if (!params_) return std::nullopt;
    const TrailerSite site = services_ ? services_->trailerSite : TrailerSite();
    if (const auto* movie = std::get_if<Movie>(&params_->item); movie && params_->contentType == QStringLiteral("movie")) {
        return trailerUrlOf(state.movieDetails ? state.movieDetails->youtubeTrailer : movie->youtubeTrailer, site);
    }
    if (const auto* series = std::get_if<Series>(&params_->item); series && params_->contentType == QStringLiteral("series")) {
        return trailerUrlOf(state.seriesDetails ? state.seriesDetails->youtubeTrailer : series->youtubeTrailer, site);
    }
    return std::nullopt;
}

void ContentDetailsController::openTrailer()
{
    if (!services_) return;
    const std::optional<QString> url = trailerUrl(services_->model->state());
    if (!url) return;
    startDetached(runTrailer(*url));
}

// Takes the link by value because it must survive the suspension. openTrailer has already checked
// services_, which is read here only before the wait.
QCoro::Task<> ContentDetailsController::runTrailer(QString url)
{
    const QPointer<ContentDetailsController> self(this);
    auto opening = services_->openUrl(std::move(url));
    const bool opened = co_await std::move(opening);
    // The message is for a link that failed to open while the page is still shown; a page that has
    // gone has no snack bar to show it.
    if (opened || !self || !self->isMounted()) co_return;
    Q_EMIT self->snackRequested(messageKey(u"error_open_link_failed"));
}

void ContentDetailsController::selectSeason(int season)
{
    if (services_) services_->model->selectSeason(season);
}

// Keeps the position in the model, where it is part of the page's state. Before the start there is
// no model and the offset is dropped.
void ContentDetailsController::setScrollOffset(double offset)
{
    if (services_) services_->model->setScrollOffset(offset);
}

} // namespace tavelin
