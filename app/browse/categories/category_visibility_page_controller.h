#pragma once

#include "app/content/records/media_category.h"
#include "app/content/records/stream_type.h"
#include "app/kit/navigation/route_entry.h"
#include "app/kit/pages/screen_controller.h"

#include <QAbstractListModel>
#include <QMetaObject>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <vector>

namespace tavelin {

class CategoryVisibilityController;
class CategoryVisibilityState;

// The categories of the section on screen, each with its switch.
class CategoryToggleListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
public:
    enum Role { CategoryIdRole = Qt::UserRole + 1, NameRole, VisibleRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Shows the state's section; when only switches changed, only their rows
    // are told, so the list keeps its place.
    void show(const CategoryVisibilityState& state);

private:
    struct Row {
        MediaCategory category;
        bool visible = true;
    };

    StreamType type_ = StreamType::movie;
    std::vector<Row> rows_;
};

// The screen of the route "category-visibility": one section of categories
// at a time, a switch each, over the application-wide holder.
class CategoryVisibilityPageController : public ScreenController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Screen controllers come from their route")
    // "initial", "loading", "loaded" or "error".
    Q_PROPERTY(QString status READ status NOTIFY stateChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY stateChanged)
    // The wire text of the section shown: "movie", "series" or "live".
    Q_PROPERTY(QString selectedType READ selectedType NOTIFY stateChanged)
    Q_PROPERTY(QAbstractItemModel* categories READ categories CONSTANT)

public:
    static inline const QString kRoute = QStringLiteral("category-visibility");

    // Takes the holder and the common services from the container.
    explicit CategoryVisibilityPageController(QObject* parent = nullptr);
    CategoryVisibilityPageController(std::shared_ptr<CategoryVisibilityController> holder, std::shared_ptr<AppLogger> logger,
        std::shared_ptr<NavigationService> navigation, std::shared_ptr<DialogService> dialogs, QObject* parent = nullptr);
    ~CategoryVisibilityPageController() override;

    void onStart() override;
    void onStop() override;

    Q_INVOKABLE void selectType(const QString& type);
    Q_INVOKABLE void setVisibility(const QString& categoryId, bool visible);

    QString status() const;
    QString errorMessage() const;
    QString selectedType() const;
    QAbstractItemModel* categories() { return &categories_; }

Q_SIGNALS:
    void stateChanged();

private:
    void follow();

    std::shared_ptr<CategoryVisibilityController> holder_;
    CategoryToggleListModel categories_;
    QMetaObject::Connection subscription_;
};

// The route's entry: the page, bound to a new controller for every visit.
RouteEntry categoryVisibilityRoute();

} // namespace tavelin
