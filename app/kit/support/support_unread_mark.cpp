#include "app/kit/support/support_unread_mark.h"

#include <QJSEngine>

#include <utility>

namespace tavelin {

SupportUnreadMark& SupportUnreadMark::instance()
{
    static SupportUnreadMark* mark = new SupportUnreadMark;
    return *mark;
}

void SupportUnreadMark::follow(StateHolderBase* holder, std::function<bool()> hasUnread)
{
    disconnect(stateConnection_);
    disconnect(goneConnection_);
    if (!holder) {
        setShown(false);
        return;
    }
    stateConnection_ = connect(holder, &StateHolderBase::stateChanged, this, [this, hasUnread] { setShown(hasUnread()); });
    goneConnection_ = connect(holder, &QObject::destroyed, this, [this] { setShown(false); });
    setShown(hasUnread());
}

void SupportUnreadMark::whenFirstRead(std::function<void()> action)
{
    if (read_) {
        if (action) action();
        return;
    }
    firstRead_ = std::move(action);
}

void SupportUnreadMark::setShown(bool shown)
{
    if (shown == shown_) return;
    shown_ = shown;
    Q_EMIT shownChanged();
}

SupportUnreadMark* SupportUnreadMark::create(QQmlEngine*, QJSEngine*)
{
    SupportUnreadMark* mark = &instance();
    QJSEngine::setObjectOwnership(mark, QJSEngine::CppOwnership);
    if (!mark->read_) {
        mark->read_ = true;
        if (auto action = std::exchange(mark->firstRead_, {})) action();
    }
    return mark;
}

} // namespace tavelin
