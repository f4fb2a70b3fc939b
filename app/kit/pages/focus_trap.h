#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace tavelin {

// Keeps keyboard focus inside a region of the window while it is active, as a
// modal dialog needs: Tab and Shift+Tab move through the region's focusable
// items and wrap around inside it instead of reaching the items behind.
//
// It watches the window's key presses before any item sees them, so focus
// never leaves the region, not even for a moment.
class FocusTrap : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem* region READ region WRITE setRegion NOTIFY regionChanged)
    Q_PROPERTY(bool active READ isActive WRITE setActive NOTIFY activeChanged)

public:
    explicit FocusTrap(QObject* parent = nullptr);
    ~FocusTrap() override;

    QQuickItem* region() const { return region_; }
    void setRegion(QQuickItem* region);
    bool isActive() const { return active_; }
    void setActive(bool active);

    // Moves focus to the next (or previous) focusable item of the region,
    // wrapping around; false when the region has none.
    Q_INVOKABLE bool moveFocus(bool forward);

Q_SIGNALS:
    void regionChanged();
    void activeChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchWindow();
    bool contains(const QQuickItem* item) const;

    QPointer<QQuickItem> region_;
    QPointer<QQuickWindow> window_;
    QMetaObject::Connection windowChanged_;
    bool active_ = true;
};

} // namespace tavelin
