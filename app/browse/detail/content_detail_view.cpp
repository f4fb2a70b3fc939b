/*
 * Turns the state of a ContentDetailsController into the properties and list models that the
 * detail page binds to. setController stores the controller, and attach waits until its services
 * and arguments exist. From then on a change of the page's state runs onDetailsState, while a
 * change of a user list runs refresh alone. Unless only the scroll offset moved, both rebuild the
 * cached hero, progress entry and episode rows and then emit changed, upon which QML reads the
 * getters again. Getters that reach into the services test attached_ first, and actions go
 * straight to the controller.
 */
#include "app/browse/detail/content_detail_view.h"

#include "app/browse/detail/content_details_controller.h"
#include "app/browse/detail/detail_rules.h"
#include "app/catalog/guide/programme_timing.h"

#include <algorithm>

namespace tavelin {

int DetailEpisodeListModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat: a valid parent is itself a row and has no children.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant DetailEpisodeListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rows_.size()) return {};
    const Row& row = rows_[index.row()];
    switch (role) {
    case EpisodeIdRole: return row.episode.id;
    case LabelRole: return row.label;
    case ArtworkUrlRole: return row.artworkUrl;
    case ProgressRole: return row.progress;
    default: return {};
    }
}

QHash<int, QByteArray> DetailEpisodeListModel::roleNames() const
{
    return {{EpisodeIdRole, "episodeId"}, {LabelRole, "label"}, {ArtworkUrlRole, "artworkUrl"}, {ProgressRole, "progress"}};
}

void DetailEpisodeListModel::show(QList<Row> rows)
{
    if (rows == rows_) return;
    // Progress is left out of this comparison, so that a change in it alone does not count as
    // other episodes. The size test comes first because std::equal walks rows_ as far as rows
    // reaches and would run past the end of a shorter list.
    const bool sameEpisodes = rows.size() == rows_.size()
        && std::equal(rows.begin(), rows.end(), rows_.begin(),
            [](const Row& a, const Row& b) { return a.episode == b.episode && a.label == b.label && a.artworkUrl == b.artworkUrl; });
    if (!sameEpisodes) {
        beginResetModel();
        rows_ = std::move(rows);
        endResetModel();
        return;
    }
    // Both lists now match row by row except in progress. If one of ten episodes goes from 0.2 to
    // 0.3, a single dataChanged for ProgressRole goes out and the page keeps its delegates and
    // scroll position, which a reset would lose.
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows[i].progress == rows_[i].progress) continue;
        rows_[i].progress = rows[i].progress;
        const QModelIndex changed = index(static_cast<int>(i));
        Q_EMIT dataChanged(changed, changed, {ProgressRole});
    }
}

int DetailScheduleListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant DetailScheduleListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rows_.size()) return {};
    const Row& row = rows_[index.row()];
    switch (role) {
    case TimeTextRole: return row.timeText;
    case TitleRole: return row.title;
    case DescriptionRole: return row.description;
    case OnNowRole: return row.onNow;
    case ProgressRole: return row.progress;
    default: return {};
    }
}

QHash<int, QByteArray> DetailScheduleListModel::roleNames() const
{
    return {{TimeTextRole, "timeText"}, {TitleRole, "title"}, {DescriptionRole, "description"}, {OnNowRole, "onNow"}, {ProgressRole, "progress"}};
}

void DetailScheduleListModel::show(QList<Row> rows)
{
    // Unlike the episode list, any difference resets the whole model, even one in progress alone.
    if (rows == rows_) return;
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

ContentDetailView::ContentDetailView(QObject* parent) : QObject(parent) {}

ContentDetailView::~ContentDetailView() = default;

QObject* ContentDetailView::controller() const
{
    return controller_;
}

void ContentDetailView::setController(QObject* controller)
{
    // An object of another type casts to null and so detaches the view just as null does.
    auto* detail = qobject_cast<ContentDetailsController*>(controller);
    if (detail == controller_) return;
    // Without this the former controller and its holders would go on redrawing a view that no
    // longer shows them.
    for (const QMetaObject::Connection& connection : connections_) disconnect(connection);
    connections_.clear();
    attached_ = false;
    // Forgetting the drawn state makes the next controller's first state count as new, even when
    // it equals the last one.
    drawn_.reset();
    controller_ = detail;
    if (detail) {
        // The page binds before its controller starts; the controller takes
        // its holders and arguments within its start, after it turned active.
        connections_.append(connect(detail, &ScreenController::activeChanged, this, &ContentDetailView::attach, Qt::QueuedConnection));
        // Serves a controller that has already started. For one that has not, attach returns at
        // once and the queued connection calls it again after the start has run through; a direct
        // connection would fire before the holders and arguments are there.
        attach();
    }
    Q_EMIT controllerChanged();
}

void ContentDetailView::attach()
{
    if (attached_ || !controller_ || !controller_->services() || !controller_->detailParams()) return;
    // Set before onDetailsState, which returns early while it is false; it also keeps later
    // activeChanged signals from connecting the holders twice.
    attached_ = true;
    const ContentDetailsController::Services& services = *controller_->services();
    connections_.append(connect(services.model.get(), &StateHolderBase::stateChanged, this, &ContentDetailView::onDetailsState));
    // These lists affect the hero's toggles, the progress line and the episodes but not the
    // schedule, hence refresh and not onDetailsState.
    for (StateHolderBase* holder : {static_cast<StateHolderBase*>(services.favorites.get()), static_cast<StateHolderBase*>(services.watchLater.get()),
             static_cast<StateHolderBase*>(services.continueWatching.get())}) {
        if (holder) connections_.append(connect(holder, &StateHolderBase::stateChanged, this, &ContentDetailView::refresh));
    }
    onDetailsState();
}

void ContentDetailView::onDetailsState()
{
    if (!attached_ || !controller_) return;
    // A copy, because its offset is overwritten below: with the old offset put in, the comparison
    // sees only the other fields. Going from offset 0 to 120 with nothing else changed gives
    // scrolled true and redraw false, so the lists and the hero are left alone while the page
    // scrolls.
    ContentDetailsState state = controller_->services()->model->state();
    const bool scrolled = !drawn_ || drawn_->scrollOffset != state.scrollOffset;
    state.scrollOffset = drawn_ ? drawn_->scrollOffset : state.scrollOffset;
    const bool redraw = !drawn_ || !(*drawn_ == state);
    // Read afresh from the model, since the copy may carry the old offset and the next comparison
    // needs the real one.
    drawn_ = controller_->services()->model->state();
    if (redraw) {
        refreshSchedule();
        refresh();
    }
    if (scrolled) Q_EMIT scrollOffsetChanged();
}

void ContentDetailView::refresh()
{
    if (!attached_ || !controller_) return;
    const ContentDetailsController::Services& services = *controller_->services();
    hero_ = buildDetailHeroData(*controller_->detailParams(), services.model->state());
    progressEntry_ = findProgressEntry(services.continueWatching->state(), controller_->itemId(), controller_->streamType());
    refreshEpisodes();
    // Comes last, because the bindings read hero_, progressEntry_ and the other values as soon as
    // it is emitted.
    Q_EMIT changed();
}

void ContentDetailView::refreshEpisodes()
{
    // Stays empty for a movie, a channel or a season without an entry, and showing it then clears
    // the rows of an earlier selection.
    QList<DetailEpisodeListModel::Row> rows;
    const std::optional<Series> series = controller_->currentSeries();
    if (series && contentType() == QStringLiteral("series")) {
        const ContentDetailsController::Services& services = *controller_->services();
        const QList<Episode>* season = series->seasonEpisodes.find(services.model->state().selectedSeason);
        if (season) {
            int position = 1;
            for (const Episode& episode : *season) {
                DetailEpisodeListModel::Row row;
                row.episode = episode;
                // Numbered by place in the season, starting at 1, and not by a number of the
                // episode's own: the first row reads "1. " and its title.
                row.label = QString::number(position++) + QStringLiteral(". ") + episode.title;
                row.artworkUrl = episode.thumbnailUrl.isEmpty() ? series->cover : episode.thumbnailUrl;
                row.progress = episodeProgressFraction(services.continueWatching->state(), episode.id).value_or(-1);
                rows.append(std::move(row));
            }
        }
    }
    episodes_.show(std::move(rows));
}

void ContentDetailView::refreshSchedule()
{
    const std::optional<EpgData>& guide = controller_->services()->model->state().channelGuide;
    // Read once, so that both lists and all their rows are judged against the same moment.
    const Instant now = clock_->now();
    auto rowsOf = [&](const QList<EpgProgram>& programmes) {
        QList<DetailScheduleListModel::Row> rows;
        for (const EpgProgram& programme : programmes) {
            DetailScheduleListModel::Row row;
            row.timeText = scheduleTimeText(programme);
            row.title = programme.title.value_or(QString());
            row.description = programme.description.value_or(QString());
            row.onNow = isProgrammeRunning(programme, now);
            row.progress = programmeProgress(programme, now).value_or(-1);
            rows.append(std::move(row));
        }
        return rows;
    };
    // Without a guide both models are emptied, so a former channel's programmes do not linger.
    schedule_.show(guide ? rowsOf(upcomingProgrammes(guide->programs, now)) : QList<DetailScheduleListModel::Row>());
    comingSchedule_.show(guide ? rowsOf(programmesOfTheNextDay(guide->programs, now)) : QList<DetailScheduleListModel::Row>());
}

QString ContentDetailView::contentType() const
{
    return attached_ ? controller_->detailParams()->contentType : QString();
}

bool ContentDetailView::loading() const
{
    return attached_ && controller_->services()->model->state().isLoading;
}

QStringList ContentDetailView::metaItems() const
{
    QStringList items;
    for (const QString& item : hero_.metaItems) {
        // Blank entries are dropped and the rest trimmed: "2019", " ", " Drama " becomes "2019",
        // "Drama".
        if (!item.trimmed().isEmpty()) items.append(item.trimmed());
    }
    return items;
}

QString ContentDetailView::ratingText() const
{
    // A missing rating and one of 0 or less both give an empty text; 7.46 gives "7.5".
    return hero_.rating && *hero_.rating > 0 ? QString::number(*hero_.rating, 'f', 1) : QString();
}

QString ContentDetailView::primaryLabelKey() const
{
    return attached_ ? controller_->primaryActionLabel() : QStringLiteral("detail_play");
}

bool ContentDetailView::hasTrailer() const
{
    return attached_ && controller_->trailerUrl(controller_->services()->model->state()).has_value();
}

bool ContentDetailView::showsProgressLine() const
{
    // A total duration that is missing or 0 gives no share to draw, so the line stays hidden
    // although a progress entry exists.
    return progressEntry_ && !hero_.isLive && progressEntry_->totalDuration && *progressEntry_->totalDuration != 0;
}

double ContentDetailView::progressFraction() const
{
    return progressEntry_ ? progressFractionOf(*progressEntry_) : 0;
}

int ContentDetailView::minutesLeft() const
{
    return progressEntry_ ? minutesLeftOf(*progressEntry_) : 0;
}

bool ContentDetailView::showsToggles() const
{
    if (!attached_) return false;
    // A channel may come without an id, and the user lists are looked up by id, so there is
    // nothing to toggle then.
    const std::optional<QString> id = controller_->itemId();
    return id && !id->isEmpty();
}

bool ContentDetailView::showsWatchLater() const
{
    return showsToggles() && !hero_.isLive;
}

bool ContentDetailView::favorite() const
{
    return attached_ && isFavorite(controller_->services()->favorites->state(), controller_->itemId(), controller_->streamType());
}

bool ContentDetailView::inWatchLater() const
{
    return attached_ && isInWatchLater(controller_->services()->watchLater->state(), controller_->itemId(), controller_->streamType());
}

QVariantList ContentDetailView::seasons() const
{
    QVariantList numbers;
    if (!attached_ || contentType() != QStringLiteral("series")) return numbers;
    const std::optional<Series> series = controller_->currentSeries();
    if (!series) return numbers;
    QList<std::int64_t> sorted;
    for (const auto& [season, episodes] : series->seasonEpisodes) sorted.append(season);
    // Sorted as numbers, so the order does not depend on how the seasons are stored: 10, 2, 1
    // becomes 1, 2, 10.
    std::sort(sorted.begin(), sorted.end());
    for (const std::int64_t season : sorted) numbers.append(QVariant::fromValue(static_cast<int>(season)));
    return numbers;
}

int ContentDetailView::selectedSeason() const
{
    return attached_ ? static_cast<int>(controller_->services()->model->state().selectedSeason) : 1;
}

bool ContentDetailView::showsSchedule() const
{
    // True for a guide without programmes too, whereas showsComingSchedule also asks for at least
    // one.
    return attached_ && controller_->services()->model->state().channelGuide.has_value();
}

QString ContentDetailView::compactHeaderUrl() const
{
    // The namespace is needed: inside the class the bare name finds this method, which takes no
    // arguments, and not the free function.
    return attached_ ? tavelin::compactHeaderUrl(*controller_->detailParams(), controller_->services()->model->state()) : QString();
}

double ContentDetailView::scrollOffset() const
{
    return attached_ ? controller_->services()->model->state().scrollOffset : 0.0;
}

bool ContentDetailView::showsComingSchedule() const
{
    if (!attached_) return false;
    const std::optional<EpgData>& guide = controller_->services()->model->state().channelGuide;
    return guide && !guide->programs.isEmpty();
}

QVariantMap ContentDetailView::episodeGrid(double width) const
{
    const EpisodeGridMetrics metrics = episodeGridMetrics(width);
    return {{QStringLiteral("columns"), metrics.columns}, {QStringLiteral("tileWidth"), metrics.tileWidth},
        {QStringLiteral("rowHeight"), metrics.rowHeight}, {QStringLiteral("spacing"), EpisodeGridMetrics::kSpacing}};
}

void ContentDetailView::play()
{
    if (controller_) controller_->play();
}

void ContentDetailView::playEpisodeAt(int row)
{
    // The row comes from QML and is checked against the current rows, which a change of season may
    // have shortened.
    if (!controller_ || row < 0 || row >= episodes_.rows().size()) return;
    controller_->playEpisode(episodes_.rows()[row].episode);
}

void ContentDetailView::toggleFavorite()
{
    if (controller_) controller_->toggleFavorite();
}

void ContentDetailView::toggleWatchLater()
{
    if (controller_) controller_->toggleWatchLater();
}

void ContentDetailView::removeFromHistory()
{
    if (controller_) controller_->removeFromHistory();
}

void ContentDetailView::openTrailer()
{
    if (controller_) controller_->openTrailer();
}

void ContentDetailView::selectSeason(int season)
{
    if (controller_) controller_->selectSeason(season);
}

void ContentDetailView::goBack()
{
    if (controller_) controller_->goBack();
}

void ContentDetailView::setScrollOffset(double offset)
{
    // The offset is not kept here: scrollOffset reads it from the model's state, and
    // scrollOffsetChanged goes out once that state changes.
    if (controller_) controller_->setScrollOffset(offset);
}

} // namespace tavelin
