/*
 * Mirrors the state of the category holder into a list model and a few text properties for the
 * page. User actions go to the holder, and the page changes only when the holder's signal comes
 * back through follow(), which updates the rows first and then notifies the bindings. The
 * subscription is made in onStart() and dropped in onStop() or the destructor.
 */
#include "app/browse/categories/category_visibility_page_controller.h"

#include "app/catalog/lists/category_visibility_controller.h"
#include "app/core/detached_task.h"
#include "app/core/service_locator.h"

namespace tavelin {

int CategoryToggleListModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant CategoryToggleListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) return {};
    const Row& row = rows_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case CategoryIdRole: return row.category.id;
    case Qt::DisplayRole:
    case NameRole: return row.category.name;
    case VisibleRole: return row.visible;
    default: return {};
    }
}

QHash<int, QByteArray> CategoryToggleListModel::roleNames() const
{
    return {{CategoryIdRole, "categoryId"}, {NameRole, "name"}, {VisibleRole, "shown"}};
}

void CategoryToggleListModel::show(const CategoryVisibilityState& state)
{
    const auto* loaded = state.as<CategoryVisibilityLoaded>();
    if (!loaded) {
        // Any state but loaded empties the list; when it is empty already, no reset is sent to the
        // views.
        if (rows_.empty()) return;
        beginResetModel();
        rows_.clear();
        endResetModel();
        return;
    }
    const QList<MediaCategory>& categories = loaded->categoriesOf();
    // The section is compared as well as the rows: two empty sections have equal rows, yet type_
    // must still change. The size test comes before std::equal, which gets no end for rows_ and
    // would otherwise read past it.
    const bool sameRows = loaded->selectedType == type_ && static_cast<std::size_t>(categories.size()) == rows_.size()
        && std::equal(categories.begin(), categories.end(), rows_.begin(), [](const MediaCategory& c, const Row& r) { return c == r.category; });
    if (!sameRows) {
        beginResetModel();
        // Set before the rows are built, because isVisible() is asked with it below.
        type_ = loaded->selectedType;
        rows_.clear();
        rows_.reserve(categories.size());
        for (const MediaCategory& category : categories) rows_.push_back(Row{category, state.isVisible(type_, category.id)});
        endResetModel();
        return;
    }
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const bool visible = state.isVisible(type_, rows_[i].category.id);
        if (visible == rows_[i].visible) continue;
        rows_[i].visible = visible;
        const QModelIndex changed = index(static_cast<int>(i));
        Q_EMIT dataChanged(changed, changed, {VisibleRole});
    }
}

CategoryVisibilityPageController::CategoryVisibilityPageController(QObject* parent)
    : ScreenController(parent), holder_(ServiceLocator::instance().get<CategoryVisibilityController>())
{
}

CategoryVisibilityPageController::CategoryVisibilityPageController(std::shared_ptr<CategoryVisibilityController> holder,
    std::shared_ptr<AppLogger> logger, std::shared_ptr<NavigationService> navigation, std::shared_ptr<DialogService> dialogs, QObject* parent)
    : ScreenController(std::move(logger), std::move(navigation), std::move(dialogs), parent), holder_(std::move(holder))
{
}

CategoryVisibilityPageController::~CategoryVisibilityPageController()
{
    QObject::disconnect(subscription_);
}

void CategoryVisibilityPageController::onStart()
{
    ScreenController::onStart();
    // Dropping an earlier connection first keeps a second start from running follow() twice for
    // each change.
    QObject::disconnect(subscription_);
    subscription_ = connect(holder_.get(), &StateHolderBase::stateChanged, this, &CategoryVisibilityPageController::follow);
    // The holder may have been loaded before this visit, and a new connection replays no past
    // signal, so the current state is shown at once.
    follow();
    startDetached(holder_->load());
}

void CategoryVisibilityPageController::onStop()
{
    QObject::disconnect(subscription_);
    ScreenController::onStop();
}

void CategoryVisibilityPageController::follow()
{
    categories_.show(holder_->state());
    Q_EMIT stateChanged();
}

void CategoryVisibilityPageController::selectType(const QString& type)
{
    holder_->selectType(streamTypeFromValue(type));
}

void CategoryVisibilityPageController::setVisibility(const QString& categoryId, bool visible)
{
    // The switch belongs to the section now loaded. In any other state there is no section to
    // apply it to, and the call is dropped.
    const auto* loaded = holder_->state().as<CategoryVisibilityLoaded>();
    if (!loaded) return;
    startDetached(holder_->setVisibility(categoryId, loaded->selectedType, visible));
}

QString CategoryVisibilityPageController::status() const
{
    const CategoryVisibilityState& state = holder_->state();
    if (state.is<CategoryVisibilityLoaded>()) return QStringLiteral("loaded");
    if (state.is<CategoryVisibilityError>()) return QStringLiteral("error");
    if (state.is<CategoryVisibilityLoading>()) return QStringLiteral("loading");
    return QStringLiteral("initial");
}

QString CategoryVisibilityPageController::errorMessage() const
{
    const auto* error = holder_->state().as<CategoryVisibilityError>();
    return error ? error->message : QString();
}

QString CategoryVisibilityPageController::selectedType() const
{
    const auto* loaded = holder_->state().as<CategoryVisibilityLoaded>();
    // While loading or after an error this reads as movie, whichever section was shown before.
    return wireText(loaded ? loaded->selectedType : StreamType::movie);
}

RouteEntry categoryVisibilityRoute()
{
    return appRoute(CategoryVisibilityPageController::kRoute, QUrl(QStringLiteral("qrc:/qt/qml/Tavelin/Browse/categories/qml/CategoryVisibilityPage.qml")),
        [] { return std::make_unique<CategoryVisibilityPageController>(); });
}

} // namespace tavelin
