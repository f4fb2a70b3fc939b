#pragma once

#include "app/kit/navigation/route_entry.h"
#include "app/kit/pages/screen_controller.h"

// moc cannot read the coroutine and concept headers these pull in.
#ifndef Q_MOC_RUN
#include "app/browse/content/favorites_page_params.h"
#include "app/browse/detail/content_detail_params.h"
#endif

#include <QAbstractListModel>
#include <QMetaObject>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace tavelin {

class FavoritesController;

// The favourites of one kind as catalogue items, for one section of the page.
class FavoritesSectionModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
public:
    enum Role { TitleRole = Qt::UserRole + 1, ArtworkUrlRole, ItemKeyRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void show(QList<CatalogItem> items);
    const QList<CatalogItem>& items() const { return items_; }

private:
    QList<CatalogItem> items_;
};

// The screen of the route "favorites": the selected account's favourite
// films, series and channels, looked up in the catalogue the opener passed,
// in three sections. It draws whatever the app-wide favourites hold and
// follows every change, so a favourite removed on a detail page opened from
// here is gone when the user comes back; it never loads them itself.
class FavoritesPageController : public ScreenController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Screen controllers come from their route")
    // "initial", "loading", "loaded" or "error".
    Q_PROPERTY(QString status READ status NOTIFY stateChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY stateChanged)
    // Loaded, and not one favourite is in the catalogue.
    Q_PROPERTY(bool empty READ isEmpty NOTIFY stateChanged)
    Q_PROPERTY(QAbstractItemModel* movies READ movies CONSTANT)
    Q_PROPERTY(QAbstractItemModel* series READ series CONSTANT)
    Q_PROPERTY(QAbstractItemModel* channels READ channels CONSTANT)

public:
    static inline const QString kRoute = QStringLiteral("favorites");

    // Takes the app-wide favourites and the common services from the container.
    explicit FavoritesPageController(QObject* parent = nullptr);
    FavoritesPageController(std::shared_ptr<FavoritesController> favorites, std::shared_ptr<AppLogger> logger,
        std::shared_ptr<NavigationService> navigation, std::shared_ptr<DialogService> dialogs, QObject* parent = nullptr);
    ~FavoritesPageController() override;

    void onStart() override;
    void onStop() override;

    // Opens the item's detail page with the page's catalogue.
    void openContentDetail(const CatalogItem& item);
    // The item at `row` of the section "movie", "series" or "live".
    Q_INVOKABLE void openItem(const QString& section, int row);

    QString status() const;
    QString errorMessage() const;
    bool isEmpty() const;
    QAbstractItemModel* movies() { return &movies_; }
    QAbstractItemModel* series() { return &series_; }
    QAbstractItemModel* channels() { return &channels_; }

Q_SIGNALS:
    void stateChanged();

private:
    void follow();
    FavoritesSectionModel* section(const QString& type);

    std::shared_ptr<FavoritesController> favorites_;
    std::optional<FavoritesPageParams> params_;
    FavoritesSectionModel movies_;
    FavoritesSectionModel series_;
    FavoritesSectionModel channels_;
    QMetaObject::Connection subscription_;
};

// The route's entry: the page, bound to a new controller for every visit; it
// needs FavoritesPageParams.
RouteEntry favoritesRouteEntry();

} // namespace tavelin
