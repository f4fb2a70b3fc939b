/*
 * Fills three list models by matching the favourites state against the catalogue from the route's
 * parameters. onStart picks the favourites holder, reads the parameters and subscribes; follow
 * then runs once directly and again on every change of the holder. It refreshes the models before
 * announcing the change, because the properties bound to that signal are computed from them. A
 * chosen row comes back through openItem, which pushes the detail page with the same catalogue.
 */
#include "app/browse/favorites/favorites_page_controller.h"

#include "app/browse/home/user_list_holders.h"
#include "app/catalog/lists/stream_list_controllers.h"
#include "app/core/detached_task.h"
#include "app/kit/navigation/navigation_service.h"

#include <variant>

namespace tavelin {
namespace {

QString titleOf(const CatalogItem& item)
{
    // The lambda is compiled for every kind the item can hold, so a kind added to CatalogItem must
    // have a name of the same type.
    return std::visit([](const auto& value) { return value.name; }, item);
}

QString artworkOf(const CatalogItem& item)
{
    if (const auto* channel = std::get_if<LiveStream>(&item)) return channel->iconUrl.value_or(QString());
    if (const auto* movie = std::get_if<Movie>(&item)) return movie->cover;
    // std::get throws for an item that is not a series, so a further kind needs its own branch
    // before this line.
    return std::get<Series>(item).cover;
}

template <class T>
QList<CatalogItem> asItems(const QList<T>& values)
{
    QList<CatalogItem> items;
    items.reserve(values.size());
    for (const T& value : values) items.append(CatalogItem(value));
    return items;
}

} // namespace

int FavoritesSectionModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent means a row is being asked for its children, and a flat list has none.
    return parent.isValid() ? 0 : static_cast<int>(items_.size());
}

QVariant FavoritesSectionModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= items_.size()) return {};
    const CatalogItem& item = items_[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case TitleRole: return titleOf(item);
    case ArtworkUrlRole: return artworkOf(item);
    case ItemKeyRole: return itemIdOf(item).value_or(QString());
    default: return {};
    }
}

QHash<int, QByteArray> FavoritesSectionModel::roleNames() const
{
    // QML delegates reach the values by these names, so renaming one breaks the delegates that use
    // it.
    return {{TitleRole, "title"}, {ArtworkUrlRole, "artworkUrl"}, {ItemKeyRole, "itemKey"}};
}

void FavoritesSectionModel::show(QList<CatalogItem> items)
{
    // A reset makes views rebuild their delegates. Since every favourites change refills all three
    // sections, this check leaves those whose items stayed the same untouched.
    if (items == items_) return;
    beginResetModel();
    items_ = std::move(items);
    endResetModel();
}

FavoritesPageController::FavoritesPageController(QObject* parent) : ScreenController(parent) {}

FavoritesPageController::FavoritesPageController(std::shared_ptr<FavoritesController> favorites, std::shared_ptr<AppLogger> logger,
    std::shared_ptr<NavigationService> navigation, std::shared_ptr<DialogService> dialogs, QObject* parent)
    : ScreenController(std::move(logger), std::move(navigation), std::move(dialogs), parent), favorites_(std::move(favorites))
{
}

FavoritesPageController::~FavoritesPageController()
{
    // Covers a controller destroyed without onStop; disconnecting an empty or already cut
    // connection does nothing.
    disconnect(subscription_);
}

void FavoritesPageController::onStart()
{
    ScreenController::onStart();
    // A holder given to the constructor is kept. The route's constructor leaves it null until
    // here, which is why status and errorMessage check for null.
    if (!favorites_) favorites_ = UserListHolders::shared().favorites;
    if (params().canConvert<FavoritesPageParams>()) params_ = params().value<FavoritesPageParams>();
    // The check prevents a second connection when onStart is repeated, yet allows a new one after
    // onStop.
    if (!subscription_) subscription_ = connect(favorites_.get(), &StateHolderBase::stateChanged, this, &FavoritesPageController::follow);
    // The signal reports later changes only, so the state already held has to be drawn here.
    follow();
}

void FavoritesPageController::onStop()
{
    disconnect(subscription_);
    ScreenController::onStop();
}

void FavoritesPageController::follow()
{
    const FavoritesState& state = favorites_->state();
    // Without usable parameters the favourites are looked up in an empty catalogue.
    const CatalogSnapshot snapshot = params_ ? params_->snapshot : CatalogSnapshot();
    movies_.show(asItems(resolveFavoriteMovies(state, snapshot)));
    series_.show(asItems(resolveFavoriteSeries(state, snapshot)));
    channels_.show(asItems(resolveFavoriteChannels(state, snapshot)));
    Q_EMIT stateChanged();
}

void FavoritesPageController::openContentDetail(const CatalogItem& item)
{
    ContentDetailParams detail{item, contentTypeOf(item), {}, params_ ? std::optional<CatalogSnapshot>(params_->snapshot) : std::nullopt};
    startDetached(navigation().push(QStringLiteral("content-detail"), QVariant::fromValue(detail)));
}

void FavoritesPageController::openItem(const QString& sectionType, int row)
{
    FavoritesSectionModel* items = section(sectionType);
    // An unknown section or a row outside the current list is ignored.
    if (!items || row < 0 || row >= items->items().size()) return;
    openContentDetail(items->items()[row]);
}

FavoritesSectionModel* FavoritesPageController::section(const QString& type)
{
    if (type == QStringLiteral("movie")) return &movies_;
    if (type == QStringLiteral("series")) return &series_;
    if (type == QStringLiteral("live")) return &channels_;
    return nullptr;
}

QString FavoritesPageController::status() const
{
    if (!favorites_) return QStringLiteral("initial");
    const FavoritesState& state = favorites_->state();
    if (state.is<FavoritesLoaded>()) return QStringLiteral("loaded");
    if (state.is<FavoritesError>()) return QStringLiteral("error");
    if (state.is<FavoritesLoading>()) return QStringLiteral("loading");
    return QStringLiteral("initial");
}

QString FavoritesPageController::errorMessage() const
{
    const auto* error = favorites_ ? favorites_->state().as<FavoritesError>() : nullptr;
    return error ? error->message : QString();
}

bool FavoritesPageController::isEmpty() const
{
    // The status is tested first because the models are also empty before loading has finished,
    // when the page must not yet say there are no favourites.
    return status() == QStringLiteral("loaded") && movies_.items().isEmpty() && series_.items().isEmpty() && channels_.items().isEmpty();
}

RouteEntry favoritesRouteEntry()
{
    return appRoute(FavoritesPageController::kRoute, QUrl(QStringLiteral("qrc:/qt/qml/Tavelin/Browse/favorites/qml/FavoritesPage.qml")),
        [] { return std::make_unique<FavoritesPageController>(); });
}

} // namespace tavelin
