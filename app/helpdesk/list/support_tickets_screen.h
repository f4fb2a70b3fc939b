#pragma once

#include "app/kit/navigation/route_entry.h"
#include "app/kit/pages/screen_controller.h"

// moc cannot read the coroutine headers of the standard library.
#ifndef Q_MOC_RUN
#include "app/core/task_tracker.h"
#include "app/helpdesk/list/support_ticket_list_model.h"
#include "app/helpdesk/list/support_tickets_controller.h"
#endif

#include <QMetaObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace tavelin {

class Translator;

// The screen of the route "support": the signed-in user's tickets with their
// filter, the menu of each card, the delete question and the floating button
// to the one open ticket or to a new one. The list is loaded again whenever
// the conversation or the form it opened has closed.
class SupportTicketsScreen : public ScreenController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Screen controllers come from their route")
    // "initial", "loading", "loaded" or "failure".
    Q_PROPERTY(QString status READ status NOTIFY stateChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY stateChanged)
    // "active", "closed" or "all".
    Q_PROPERTY(QString filter READ filterName NOTIFY stateChanged)
    Q_PROPERTY(bool hasOpenTicket READ hasOpenTicket NOTIFY stateChanged)
    Q_PROPERTY(QAbstractItemModel* tickets READ tickets CONSTANT)

public:
    static inline const QString kRoute = QStringLiteral("support");

    // A new SupportTicketsController over the container's use cases and inbox.
    explicit SupportTicketsScreen(QObject* parent = nullptr);
    SupportTicketsScreen(std::shared_ptr<SupportTicketsController> tickets, std::shared_ptr<Translator> translator,
        std::shared_ptr<AppLogger> logger, std::shared_ptr<NavigationService> navigation, std::shared_ptr<DialogService> dialogs,
        QObject* parent = nullptr);
    ~SupportTicketsScreen() override;

    void onStart() override;
    void onStop() override;

    Q_INVOKABLE void reload();
    Q_INVOKABLE void chooseFilter(const QString& filter);
    Q_INVOKABLE void toggleTicket(const QString& ticketId);
    Q_INVOKABLE void confirmDelete(const QString& ticketId);
    Q_INVOKABLE void openTicket(const QString& ticketId);
    // The floating button: the first open ticket, or the new-ticket form.
    Q_INVOKABLE void openFloatingAction();

    QCoro::Task<> confirmDeleteTask(QString ticketId);
    QCoro::Task<> openThreadTask(SupportTicket ticket);
    QCoro::Task<> openNewTicketTask();
    // Resumes once nothing this screen started is running.
    QCoro::Task<> whenIdle() { return tasks_.whenIdle(); }

    // A translated message from a page this one opened and that has closed.
    void showSnackText(const QString& text);

    const SupportTicketsController& controller() const { return *tickets_; }
    QString status() const;
    QString errorMessage() const;
    QString filterName() const;
    bool hasOpenTicket() const { return tickets_->firstOpenTicket().has_value(); }
    SupportTicketListModel* tickets() { return &cards_; }

Q_SIGNALS:
    void stateChanged();
    // A snack bar of 4 s with a translated text.
    void snackRequested(const QString& text);

private:
    void follow();
    void showSnack(const QString& key);
    void startTask(QCoro::Task<> task) { tasks_.start(std::move(task)); }

    std::shared_ptr<SupportTicketsController> tickets_;
    std::shared_ptr<Translator> translator_;
    SupportTicketListModel cards_;
    QMetaObject::Connection subscription_;
    QMetaObject::Connection localeSubscription_;
    TaskTracker tasks_;
};

// The route's entry: the page bound to a new screen and controller per visit.
RouteEntry supportTicketsRoute();

} // namespace tavelin
