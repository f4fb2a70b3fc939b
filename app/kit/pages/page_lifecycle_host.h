#pragma once

#include "app/kit/pages/page_visibility.h"
#include "app/kit/pages/screen_controller.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace tavelin {

class AppLifecycleObserver;

// The life of one page: it binds the controller to the page, drives the
// controller's hooks from the page's start and end, from the application's
// lifecycle and from the page's visibility, and guards going back.
//
// It follows the application's lifecycle through one registration only, so
// every change reaches the page once.
class PageLifecycleHost : public QObject, public PageVisibilityTarget {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Pages come from the navigator")
    Q_PROPERTY(tavelin::ScreenController* controller READ controller CONSTANT)
    Q_PROPERTY(QVariant params READ params CONSTANT)
    Q_PROPERTY(QString routeName READ routeName CONSTANT)
    Q_PROPERTY(bool pageVisible READ isPageVisible NOTIFY visibilityChanged)

public:
    PageLifecycleHost(QString routeName, std::shared_ptr<ScreenController> controller, QVariant params,
        std::shared_ptr<AppLifecycleObserver> lifecycle, PageVisibilityRegistry* visibility, QObject* parent = nullptr);
    ~PageLifecycleHost() override;

    ScreenController* controller() const { return controller_.get(); }
    const QVariant& params() const { return params_; }
    const QString& routeName() const { return routeName_; }
    bool isStarted() const { return started_; }
    bool isDisposed() const { return disposed_; }

    // The page has come up; the item is its context (none in tests without a window).
    Q_INVOKABLE void start(QQuickItem* page);
    // The user asks to go back: refused while the controller is not active.
    Q_INVOKABLE bool requestBack();
    // The page has gone: the controller stops and every tie is released.
    void dispose();

    // The page's own answer to going back; allows by default.
    std::function<bool()> backRequestHandler;

    QString pageKind() const override;
    std::optional<WidgetVisibility> visibility() const override { return visibility_; }
    void applyVisibility(WidgetVisibility visibility) override;
    bool isPageVisible() const { return visibility_ == WidgetVisibility::VISIBLE; }

Q_SIGNALS:
    // The page's own hooks.
    void pageStarted();
    void pageResumed();
    void pagePaused();
    void pageClosed();
    void pageStopped();
    void pageBecameVisible();
    void pageBecameInvisible();
    void visibilityChanged();

private:
    void onApplicationState(Qt::ApplicationState state);
    void onDetached();

    QString routeName_;
    std::shared_ptr<ScreenController> controller_;
    QVariant params_;
    std::shared_ptr<AppLifecycleObserver> lifecycle_;
    PageVisibilityRegistry* visibilityRegistry_;
    QMetaObject::Connection stateConnection_;
    QMetaObject::Connection detachConnection_;
    std::optional<WidgetVisibility> visibility_;
    bool started_ = false;
    bool disposed_ = false;
};

} // namespace tavelin
