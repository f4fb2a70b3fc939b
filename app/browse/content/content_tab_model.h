#pragma once

#include "app/browse/content/content_browser_model.h"
#include "app/browse/detail/content_detail_params.h"

#include <QAbstractListModel>
#include <QMetaObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <vector>

namespace tavelin {

class DesktopSearchModel;

// One tile of a content grid, as the tile views read it.
struct TileData {
    QString itemId;
    QString title;
    QString imageUrl;
    // The watched fraction, or below 0 for no progress strip.
    double progress = -1;
};

// The tiles of one content tab: the browser's visible items narrowed by the
// search query. The rows are reset only when the list object changes, so a
// new state with the same list (a new progress, say) only refreshes what the
// tiles show and the grid keeps its scroll position.
class TileListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
public:
    enum Role { ItemIdRole = Qt::UserRole + 1, TitleRole, ImageUrlRole, ProgressRole };

    using QAbstractListModel::QAbstractListModel;

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    virtual TileData tileAt(int row) const = 0;
};

// One entry of the category rail: a filter entry or a category.
struct RailEntry {
    enum class Kind { continueWatching, favorites, watchLater, all, category };
    Kind kind = Kind::all;
    // A message key for the filter entries and "all"; empty for a category.
    QString labelKey;
    // The category's name.
    QString name;
    QString icon;
    QString categoryId;
    bool selected = false;

    bool sameEntry(const RailEntry& other) const { return kind == other.kind && categoryId == other.categoryId && name == other.name; }
};

// One list of rail entries (the fixed filters, or "all" and the categories).
// Built lazily by the rail's list view: a provider may have hundreds.
class RailEntryListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
public:
    enum Role { LabelKeyRole = Qt::UserRole + 1, NameRole, IconRole, SelectedRole, CategoryIdRole, KindRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Replaces the entries; when only the selection moved, only those rows are told.
    void show(std::vector<RailEntry> entries);
    const std::vector<RailEntry>& entries() const { return entries_; }

private:
    std::vector<RailEntry> entries_;
};

// What the views of one content tab bind to: the tiles, the rail, the sort
// order and the search result count, over the tab's browser model and the
// home page's shared search query. Taps come back here and go to the browser
// model or, for a tile, to the opener of the detail screen.
class ContentTabModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the home shell for each content tab")
    // "movie", "series" or "live".
    Q_PROPERTY(QString contentType READ contentType CONSTANT)
    Q_PROPERTY(bool offersWatchLater READ offersWatchLater CONSTANT)
    Q_PROPERTY(QAbstractItemModel* tiles READ tiles CONSTANT)
    Q_PROPERTY(QAbstractItemModel* fixedEntries READ fixedEntries CONSTANT)
    Q_PROPERTY(QAbstractItemModel* categoryEntries READ categoryEntries CONSTANT)
    // The number of tiles after the search.
    Q_PROPERTY(int tileCount READ tileCount NOTIFY tilesChanged)
    // The trimmed query applied to the tiles.
    Q_PROPERTY(QString query READ query NOTIFY tilesChanged)
    Q_PROPERTY(int sortOrder READ sortOrder NOTIFY sortChanged)
    Q_PROPERTY(bool defaultSort READ isDefaultSort NOTIFY sortChanged)
    // The allowed orders, each {"order": int, "labelKey": text}, the default first.
    Q_PROPERTY(QVariantList sortOrders READ sortOrders CONSTANT)

public:
    using Opener = std::function<void(const CatalogItem& item, const QString& contentType)>;

    // The tab of one kind over its browser model; the rail's categories come
    // from the loaded snapshot of the home content.
    static std::unique_ptr<ContentTabModel> movies(MovieBrowserModel& model, const StateHolder<HomeContentState>& content,
        DesktopSearchModel& search, Opener open);
    static std::unique_ptr<ContentTabModel> series(SeriesBrowserModel& model, const StateHolder<HomeContentState>& content,
        DesktopSearchModel& search, Opener open);
    static std::unique_ptr<ContentTabModel> live(LiveBrowserModel& model, const StateHolder<HomeContentState>& content,
        DesktopSearchModel& search, Opener open);

    ~ContentTabModel() override;

    virtual QString contentType() const = 0;
    virtual bool offersWatchLater() const = 0;
    QAbstractItemModel* tiles() { return tileModel(); }
    QAbstractItemModel* fixedEntries() { return &fixed_; }
    QAbstractItemModel* categoryEntries() { return &categories_; }
    virtual int tileCount() const = 0;
    virtual QString query() const = 0;
    virtual int sortOrder() const = 0;
    virtual bool isDefaultSort() const = 0;
    virtual QVariantList sortOrders() const = 0;

    Q_INVOKABLE virtual void setSortOrder(int order) = 0;
    // The tile at that row of `tiles` opens its detail screen.
    Q_INVOKABLE virtual void openTile(int row) = 0;
    Q_INVOKABLE void activateFixedEntry(int row);
    Q_INVOKABLE void activateCategoryEntry(int row);

Q_SIGNALS:
    void tilesChanged();
    void sortChanged();

protected:
    using QObject::QObject;
    virtual TileListModel* tileModel() = 0;
    virtual void activate(const RailEntry& entry) = 0;

    RailEntryListModel fixed_;
    RailEntryListModel categories_;
};

} // namespace tavelin
