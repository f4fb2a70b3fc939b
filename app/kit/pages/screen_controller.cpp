#include "app/kit/pages/screen_controller.h"

#include "app/core/service_locator.h"
#include "app/kit/navigation/navigation_service.h"
#include "app/kit/pages/dialog_service.h"
#include "app/kit/pages/page_marker_service.h"

namespace tavelin {

// The members, and so the lookups, in the order logger, navigation, dialogs
// (the arguments of one call would be looked up in the compiler's order).
ScreenController::ScreenController(QObject* parent)
    : QObject(parent), logger_(ServiceLocator::instance().get<AppLogger>()), navigation_(ServiceLocator::instance().get<NavigationService>()),
      dialogs_(ServiceLocator::instance().get<DialogService>())
{
    // The container is ready for pages once its marker can be had.
    (void)ServiceLocator::instance().get<PageMarkerService>();
}

ScreenController::ScreenController(std::shared_ptr<AppLogger> logger, std::shared_ptr<NavigationService> navigation,
    std::shared_ptr<DialogService> dialogs, QObject* parent)
    : QObject(parent), logger_(std::move(logger)), navigation_(std::move(navigation)), dialogs_(std::move(dialogs))
{
}

ScreenController::~ScreenController() = default;

void ScreenController::onStart()
{
    setActive(true);
}

void ScreenController::onStop()
{
    stopped_ = true;
    setActive(false);
}

void ScreenController::markActive()
{
    setActive(true);
}

void ScreenController::markInactive()
{
    setActive(false);
}

void ScreenController::setActive(bool active)
{
    if (active_ == active) return;
    active_ = active;
    Q_EMIT activeChanged();
}

void ScreenController::setVisible(bool visible)
{
    if (visible_ == visible) return;
    visible_ = visible;
    Q_EMIT visibleChanged();
}

void ScreenController::goBack()
{
    if (const std::shared_ptr<NavigationService> navigation = navigation_.lock()) navigation->popRouteIfPossible();
}

NavigationService& ScreenController::navigation() const
{
    const std::shared_ptr<NavigationService> navigation = navigation_.lock();
    if (!navigation) throw StateError(QStringLiteral("The navigation is gone."));
    return *navigation;
}

QQuickItem* ScreenController::pageContext() const
{
    if (!pageSet_) {
        throw StateError(QStringLiteral("Field 'pageContext' has not been initialized."));
    }
    return page_;
}

void ScreenController::setPageContext(QQuickItem* page)
{
    page_ = page;
    pageSet_ = true;
    pageGiven_ = page != nullptr;
}

QObject* findControllerOfType(QQuickItem* item, const QMetaObject& type)
{
    const QString asker = item ? QString::fromUtf8(item->metaObject()->className()) : QStringLiteral("null");
    for (QQuickItem* current = item; current; current = current->parentItem()) {
        const QVariant held = current->property("controller");
        if (QObject* controller = held.value<QObject*>(); controller && controller->metaObject()->inherits(&type)) {
            return controller;
        }
    }
    throw NotFoundException(QString::fromUtf8(type.className()).section(u':', -1), asker);
}

} // namespace tavelin
