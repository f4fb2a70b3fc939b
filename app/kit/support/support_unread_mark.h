#pragma once

#include "app/core/state_holder.h"

#include <QMetaObject>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>

class QJSEngine;
class QQmlEngine;

namespace tavelin {

// Whether support has replies the user has not read, for the marks outside
// the support screens (the settings button of the top bar, the support
// entry of the settings). It follows the holder of the unread tickets once
// one is handed to it; until then nothing is unread.
class SupportUnreadMark : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool shown READ isShown NOTIFY shownChanged)

public:
    static SupportUnreadMark& instance();

    bool isShown() const { return shown_; }

    // Follows the holder from now on: shown while hasUnread() is true. A
    // holder that goes leaves nothing unread.
    void follow(StateHolderBase* holder, std::function<bool()> hasUnread);
    // Runs once, when a view first reads the mark (at once when one already
    // has): the holder is brought up to date only when something shows it.
    void whenFirstRead(std::function<void()> action);

    static SupportUnreadMark* create(QQmlEngine* engine, QJSEngine* scriptEngine);

Q_SIGNALS:
    void shownChanged();

private:
    SupportUnreadMark() = default;
    void setShown(bool shown);

    QMetaObject::Connection stateConnection_;
    QMetaObject::Connection goneConnection_;
    std::function<void()> firstRead_;
    bool read_ = false;
    bool shown_ = false;
};

} // namespace tavelin
