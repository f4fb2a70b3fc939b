#pragma once

#include "app/browse/detail/content_detail_params.h"
#include "app/browse/detail/content_details_model.h"
#include "app/browse/detail/detail_rules.h"
#include "app/browse/home/open_player_route.h"
#include "app/catalog/guide/epg_request.h"
#include "app/catalog/lists/continue_watching_controller.h"
#include "app/catalog/lists/stream_list_controllers.h"
#include "app/catalog/loading/catalog_use_cases.h"
#include "app/core/use_case.h"
#include "app/kit/pages/screen_controller.h"
#include "app/kit/telemetry/analytics_service.h"
#include "app/player/engine/player_page_params.h"
#include "app/player/remote/remote_play_request_builder.h"
#include "app/providers/accounts/account_use_cases.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace tavelin {

// A queue item for each kind of content.
PlayerQueueItem queueItemOfMovie(const Movie& movie);
PlayerQueueItem queueItemOfChannel(const LiveStream& channel);
PlayerQueueItem queueItemOfEpisode(const Episode& episode, const Series& series);
// The channels of the channel's group in snapshot order, the channel in
// front when the group lacks it; the channel alone without a snapshot.
QList<LiveStream> sameCategoryChannels(const LiveStream& channel, const std::optional<CatalogSnapshot>& snapshot);

// The screen controller of the route "content-detail": one movie, series or
// channel. It loads the details or the channel's guide, and serves the
// page's actions: play (the only place the player's arguments are built),
// play one episode, the user-list toggles, removal from continue watching
// and the trailer; its play-on-TV button sends what play would open.
class ContentDetailsController : public ScreenController, public RemotePlayRequestBuilder {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Screen controllers come from their route")

public:
    static inline const QString kRoute = QStringLiteral("content-detail");

    // What the controller works with, taken when it starts.
    struct Services {
        std::shared_ptr<ContentDetailsModel> model;
        std::shared_ptr<FavoritesController> favorites;
        std::shared_ptr<WatchLaterController> watchLater;
        std::shared_ptr<ContinueWatchingController> continueWatching;
        std::shared_ptr<GetSelectedAccount> getSelectedAccount;
        std::shared_ptr<UseCase<DetailsRequest, Movie>> getMovieDetails;
        std::shared_ptr<UseCase<DetailsRequest, Series>> getSeriesDetails;
        std::shared_ptr<UseCase<EpgRequest, EpgData>> getEpg;
        // Opens a link outside the app; false when it could not.
        std::function<QCoro::Task<bool>(QString)> openUrl;
        DismissMiniPlayer dismissMiniPlayer;
        TrailerSite trailerSite;
        bool tvFlavour = false;
    };

    // Takes the analytics now, and the rest from the container and the app
    // root when it starts.
    explicit ContentDetailsController(QObject* parent = nullptr);
    ContentDetailsController(std::function<Services()> services, std::shared_ptr<AnalyticsService> analytics, std::shared_ptr<AppLogger> logger,
        std::shared_ptr<NavigationService> navigation, std::shared_ptr<DialogService> dialogs, QObject* parent = nullptr);
    ~ContentDetailsController() override;

    void onStart() override;
    void onClose() override;
    void onStop() override;

    QCoro::Task<> loadDetails();
    QCoro::Task<> loadChannelGuide();

    Q_INVOKABLE void play();
    void playEpisode(const Episode& episode);
    void openPlayer(const QString& contentType, QList<PlayerQueueItem> queue, int startIndex, const QString& title = QString(),
        const QString& categoryName = QString(), std::optional<std::int64_t> tmdbId = std::nullopt, const QString& cast = QString(),
        std::optional<int> year = std::nullopt);
    Q_INVOKABLE void toggleFavorite();
    Q_INVOKABLE void toggleWatchLater();
    Q_INVOKABLE void removeFromHistory();
    std::optional<QString> trailerUrl(const ContentDetailsState& state) const;
    Q_INVOKABLE void openTrailer();
    // None without the route's item or a selected account.
    QCoro::Task<std::optional<RemotePlayPayload>> buildRemotePlayRequest() override;
    // A message for the page's snack bar (the play-on-TV button's).
    Q_INVOKABLE void showMessage(const QString& key) { Q_EMIT snackRequested(key); }
    Q_INVOKABLE void selectSeason(int season);
    Q_INVOKABLE void setScrollOffset(double offset);

    // The route's arguments; none when the route was opened without them.
    const std::optional<ContentDetailParams>& detailParams() const { return params_; }
    std::optional<QString> itemId() const;
    StreamType streamType() const;
    // The loaded details, else the route's series.
    std::optional<Series> currentSeries() const;
    ContentDetailsModel* model() const { return services_ ? services_->model.get() : nullptr; }
    // The holders and use cases the controller works with; none before it started.
    const std::optional<Services>& services() const { return services_; }
    // The label key of the primary action.
    QString primaryActionLabel() const;

Q_SIGNALS:
    // A message key for the page's snack-bar host.
    void snackRequested(const QString& key);

private:
    void failLoad(const QString& reason);
    void playSeries();
    // The series' episodes in playing order, from the one at `start`.
    void openSeriesAt(const Series& series, const QList<Episode>& episodes, int start);
    // Runs the action with the item's id; logs the text when it has none.
    void withItemId(const QString& withoutId, const std::function<void(const QString&)>& action);
    QCoro::Task<> runTrailer(QString url);
    void release();

    std::function<Services()> makeServices_;
    std::optional<Services> services_;
    std::shared_ptr<AnalyticsService> analytics_;
    std::optional<ContentDetailParams> params_;
    bool released_ = false;
};

} // namespace tavelin
