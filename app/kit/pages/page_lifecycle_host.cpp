#include "app/kit/pages/page_lifecycle_host.h"

#include "app/kit/lifecycle/app_lifecycle_observer.h"

namespace tavelin {

PageLifecycleHost::PageLifecycleHost(QString routeName, std::shared_ptr<ScreenController> controller, QVariant params,
    std::shared_ptr<AppLifecycleObserver> lifecycle, PageVisibilityRegistry* visibility, QObject* parent)
    : QObject(parent)
    , routeName_(std::move(routeName))
    , controller_(std::move(controller))
    , params_(std::move(params))
    , lifecycle_(std::move(lifecycle))
    , visibilityRegistry_(visibility)
{
    // The arguments are the controller's from the start: the navigator may
    // ask it how to show the page before the page is built.
    if (controller_) controller_->setParams(params_);
}

PageLifecycleHost::~PageLifecycleHost()
{
    dispose();
}

QString PageLifecycleHost::pageKind() const
{
    // The controller's type decides the kind; a page without one is its own.
    return controller_ ? QString::fromUtf8(controller_->metaObject()->className()) : QStringLiteral("route:") + routeName_;
}

void PageLifecycleHost::start(QQuickItem* page)
{
    if (started_ || disposed_) return;
    started_ = true;
    if (lifecycle_) {
        stateConnection_ = connect(lifecycle_.get(), &AppLifecycleObserver::applicationStateChanged, this, &PageLifecycleHost::onApplicationState);
        detachConnection_ = connect(lifecycle_.get(), &AppLifecycleObserver::detached, this, &PageLifecycleHost::onDetached);
    }
    if (controller_) {
        controller_->setPageContext(page);
        controller_->setParams(params_);
        controller_->markActive();
        controller_->setVisible(true);
    }
    Q_EMIT pageStarted();
    if (controller_) controller_->onStart();
    if (visibilityRegistry_) visibilityRegistry_->pageShown(this);
}

bool PageLifecycleHost::requestBack()
{
    if (!controller_ || !controller_->isActive()) {
        return controller_ == nullptr;
    }
    return backRequestHandler ? backRequestHandler() : true;
}

void PageLifecycleHost::onApplicationState(Qt::ApplicationState state)
{
    switch (state) {
    case Qt::ApplicationActive:
        if (controller_) {
            controller_->markActive();
            controller_->setVisible(true);
        }
        Q_EMIT pageResumed();
        if (controller_) controller_->onResume();
        break;
    case Qt::ApplicationInactive:
        if (controller_) controller_->markInactive();
        break;
    case Qt::ApplicationHidden:
        break;
    case Qt::ApplicationSuspended:
        Q_EMIT pagePaused();
        if (controller_) controller_->markInactive();
        break;
    }
}

void PageLifecycleHost::onDetached()
{
    Q_EMIT pageClosed();
    if (controller_) controller_->onClose();
}

void PageLifecycleHost::applyVisibility(WidgetVisibility visibility)
{
    if (visibility_ == visibility) return;
    visibility_ = visibility;
    if (visibility == WidgetVisibility::VISIBLE) {
        Q_EMIT pageBecameVisible();
        if (controller_) controller_->setVisible(true);
    } else {
        Q_EMIT pageBecameInvisible();
        if (controller_) controller_->setVisible(false);
    }
    Q_EMIT visibilityChanged();
}

void PageLifecycleHost::dispose()
{
    if (disposed_) return;
    disposed_ = true;
    disconnect(stateConnection_);
    disconnect(detachConnection_);
    if (!started_) return;
    if (controller_) controller_->onStop();
    Q_EMIT pageStopped();
    if (visibilityRegistry_) visibilityRegistry_->pageGone(this);
}

} // namespace tavelin
