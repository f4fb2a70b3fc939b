#pragma once

#include "app/kit/navigation/route_entry.h"
#include "app/kit/pages/screen_controller.h"

// moc cannot read the coroutine headers of the standard library.
#ifndef Q_MOC_RUN
#include "app/core/task_tracker.h"
#include "app/helpdesk/thread/support_message_list_model.h"
#include "app/helpdesk/thread/support_thread_controller.h"
#endif

#include <QMetaObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace tavelin {

class Translator;

// The screen of the route "support-thread": one ticket's conversation, its
// composer and the button that closes or reopens it.
class SupportThreadScreen : public ScreenController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Screen controllers come from their route")
    // "loading", "loaded" or "failure".
    Q_PROPERTY(QString status READ status NOTIFY stateChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY stateChanged)
    // The stored subject once loaded, the one passed in before.
    Q_PROPERTY(QString title READ title NOTIFY stateChanged)
    Q_PROPERTY(bool ticketOpen READ isTicketOpen NOTIFY stateChanged)
    Q_PROPERTY(QString typeName READ typeName NOTIFY stateChanged)
    Q_PROPERTY(QString typeLabelKey READ typeLabelKey NOTIFY stateChanged)
    Q_PROPERTY(bool sending READ isSending NOTIFY stateChanged)
    Q_PROPERTY(bool toggling READ isToggling NOTIFY stateChanged)
    Q_PROPERTY(bool awaitingReply READ isAwaitingReply NOTIFY stateChanged)
    Q_PROPERTY(bool canCompose READ canCompose NOTIFY stateChanged)
    Q_PROPERTY(QAbstractItemModel* messages READ messages CONSTANT)

public:
    static inline const QString kRoute = QStringLiteral("support-thread");

    // A new SupportThreadController over the container's use cases, for the
    // ticket of the route's SupportThreadParams, made when the page starts.
    explicit SupportThreadScreen(QObject* parent = nullptr);
    // The same over the given use cases and services.
    SupportThreadScreen(SupportThreadController::UseCases useCases, std::shared_ptr<SupportInbox> inbox, std::shared_ptr<Translator> translator,
        std::shared_ptr<AppLogger> logger, std::shared_ptr<NavigationService> navigation, std::shared_ptr<DialogService> dialogs,
        QObject* parent = nullptr);
    ~SupportThreadScreen() override;

    void onStart() override;
    void onStop() override;

    // The send button: the trimmed text, nothing when it is blank. On
    // success the page clears its field; on failure it keeps it and a snack
    // bar says so.
    Q_INVOKABLE void sendReply(const QString& text);
    QCoro::Task<> sendReplyTask(QString text);
    // Closes an open ticket, reopens a closed one.
    Q_INVOKABLE void toggleOpen();
    // Resumes once nothing this screen started is running.
    QCoro::Task<> whenIdle() { return tasks_.whenIdle(); }

    // None before the page has started.
    SupportThreadController* controller() const { return thread_.get(); }
    QString status() const;
    QString errorMessage() const;
    QString title() const;
    bool isTicketOpen() const { return loaded() && loaded()->ticket.isOpen(); }
    QString typeName() const;
    QString typeLabelKey() const;
    bool isSending() const { return loaded() && loaded()->sending; }
    bool isToggling() const { return loaded() && loaded()->toggling; }
    bool isAwaitingReply() const { return loaded() && loaded()->awaitingReply(); }
    bool canCompose() const { return loaded() && loaded()->canCompose(); }
    SupportMessageListModel* messages() { return &bubbles_; }

Q_SIGNALS:
    void stateChanged();
    // A loaded conversation gained or lost messages: the list scrolls to its end.
    void scrollToEndRequested();
    void replySent();
    // A snack bar of 4 s with a translated text.
    void snackRequested(const QString& text);

private:
    const SupportThreadLoaded* loaded() const;
    void follow();
    void startTask(QCoro::Task<> task) { tasks_.start(std::move(task)); }

    SupportThreadController::UseCases useCases_;
    std::shared_ptr<SupportInbox> inbox_;
    std::shared_ptr<Translator> translator_;
    std::shared_ptr<AppLogger> logger_;
    std::shared_ptr<SupportThreadController> thread_;
    SupportThreadParams params_;
    SupportThreadState shown_ = SupportThreadLoading{};
    SupportMessageListModel bubbles_;
    QMetaObject::Connection subscription_;
    QMetaObject::Connection localeSubscription_;
    TaskTracker tasks_;
};

// The route's entry: the page bound to a new screen per visit; it needs
// SupportThreadParams.
RouteEntry supportThreadRoute();

} // namespace tavelin
