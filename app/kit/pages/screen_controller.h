#pragma once

#include "app/core/app_logger.h"
#include "app/core/errors.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace tavelin {

class DialogService;
class NavigationService;

// The behaviour of one screen: loading, commands, navigation, dialogs. A page
// binds to one controller, which lives exactly as long as the page.
class ScreenController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Screen controllers come from their route")
    Q_PROPERTY(bool active READ isActive NOTIFY activeChanged)
    Q_PROPERTY(bool visible READ isVisible NOTIFY visibleChanged)

public:
    // Takes the logger, the navigation and the dialogs from the container.
    explicit ScreenController(QObject* parent = nullptr);
    ScreenController(std::shared_ptr<AppLogger> logger, std::shared_ptr<NavigationService> navigation,
        std::shared_ptr<DialogService> dialogs, QObject* parent = nullptr);
    ~ScreenController() override;

    // Hooks; every override calls the base (onStop after releasing what it holds).
    virtual void onStart();
    virtual void onResume() {}
    virtual void onClose() {}
    virtual void onStop();

    void markActive();
    void markInactive();
    // Pops this page without asking its back guard.
    Q_INVOKABLE void goBack();

    bool isActive() const { return active_; }
    bool isVisible() const { return visible_; }
    // The page is shown and not gone: started by its page and not stopped
    // since, and its item (when it had one) still exists. Work that finishes
    // later checks it before it shows anything.
    bool isMounted() const { return pageSet_ && !stopped_ && (!pageGiven_ || page_); }
    void setVisible(bool visible);

    // The page item; throws StateError before the page has set it.
    QQuickItem* pageContext() const;
    void setPageContext(QQuickItem* page);
    const QVariant& params() const { return params_; }
    void setParams(QVariant params) { params_ = std::move(params); }

Q_SIGNALS:
    void activeChanged();
    void visibleChanged();

protected:
    const AppLogger& logger() const { return *logger_; }
    // Throws StateError once the navigation is gone.
    NavigationService& navigation() const;
    DialogService& dialogs() const { return *dialogs_; }

private:
    void setActive(bool active);

    std::shared_ptr<AppLogger> logger_;
    // Not owned: the navigation owns the pages, and with them their
    // controllers, so holding it here would keep both alive for good.
    std::weak_ptr<NavigationService> navigation_;
    std::shared_ptr<DialogService> dialogs_;
    QPointer<QQuickItem> page_;
    bool pageSet_ = false;
    bool pageGiven_ = false;
    bool stopped_ = false;
    QVariant params_;
    bool active_ = false;
    bool visible_ = false;
};

// The error of a failed controller lookup: "<wanted> not found for <asker>".
class NotFoundException : public AppError {
public:
    NotFoundException(const QString& wanted, const QString& asker)
        : AppError(wanted + QStringLiteral(" not found for ") + asker) {}
};

// The controller of the nearest page above the item whose controller is a T.
template <class T>
T* findController(QQuickItem* item);

QObject* findControllerOfType(QQuickItem* item, const QMetaObject& type);

template <class T>
T* findController(QQuickItem* item)
{
    return static_cast<T*>(findControllerOfType(item, T::staticMetaObject));
}

} // namespace tavelin
