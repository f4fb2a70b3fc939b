#include "app/kit/pages/focus_trap.h"

#include <QKeyEvent>
#include <QQuickWindow>

namespace tavelin {
namespace {

// Far more than any dialog holds; only stops a walk through a window whose
// focus chain never comes back into the region.
constexpr int kMaxFocusChainSteps = 10000;

} // namespace

FocusTrap::FocusTrap(QObject* parent) : QObject(parent) {}

FocusTrap::~FocusTrap()
{
    if (window_) window_->removeEventFilter(this);
}

void FocusTrap::setRegion(QQuickItem* region)
{
    if (region_ == region) return;
    QObject::disconnect(windowChanged_);
    region_ = region;
    if (region_) {
        windowChanged_ = connect(region_, &QQuickItem::windowChanged, this, [this] { watchWindow(); });
    }
    watchWindow();
    Q_EMIT regionChanged();
}

void FocusTrap::setActive(bool active)
{
    if (active_ == active) return;
    active_ = active;
    watchWindow();
    Q_EMIT activeChanged();
}

void FocusTrap::watchWindow()
{
    QQuickWindow* wanted = active_ && region_ ? region_->window() : nullptr;
    if (wanted == window_) return;
    if (window_) window_->removeEventFilter(this);
    window_ = wanted;
    if (window_) window_->installEventFilter(this);
}

bool FocusTrap::contains(const QQuickItem* item) const
{
    return item && region_ && (item == region_ || region_->isAncestorOf(item));
}

bool FocusTrap::moveFocus(bool forward)
{
    if (!region_ || !region_->window()) return false;
    QQuickItem* current = region_->window()->activeFocusItem();
    QQuickItem* start = contains(current) ? current : region_.data();
    QQuickItem* item = start;
    for (int step = 0; step < kMaxFocusChainSteps; ++step) {
        item = item->nextItemInFocusChain(forward);
        if (!item || item == start) break;
        if (item != region_ && contains(item)) {
            item->forceActiveFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return false;
}

bool FocusTrap::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != window_ || !active_ || !region_ || event->type() != QEvent::KeyPress) {
        return QObject::eventFilter(watched, event);
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
    const bool backward = key->key() == Qt::Key_Backtab || (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ShiftModifier));
    if (!backward && key->key() != Qt::Key_Tab) return false;
    // Taken even when the region has nothing to focus: focus stays put rather
    // than leaving for the items behind.
    moveFocus(!backward);
    return true;
}

} // namespace tavelin
