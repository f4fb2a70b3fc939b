#pragma once

#include "app/kit/navigation/route_entry.h"
#include "app/kit/pages/screen_controller.h"

// moc cannot read the coroutine headers of the standard library.
#ifndef Q_MOC_RUN
#include "app/core/task_tracker.h"
#include "app/helpdesk/create/create_support_ticket_controller.h"
#endif

#include <QMetaObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace tavelin {

class Translator;

// The screen of the route "support-ticket-create": the type chips, the
// subject and first message with their checks at submit time, and the
// reaction to each new step of the form. The page that opened it (when it
// passed itself) shows the message of a created ticket, since this page
// closes at once.
class CreateSupportTicketScreen : public ScreenController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Screen controllers come from their route")
    // "bug", "complaint", "request", "review" or "thanks".
    Q_PROPERTY(QString type READ typeName NOTIFY stateChanged)
    Q_PROPERTY(bool submitting READ isSubmitting NOTIFY stateChanged)
    // The translated checks' messages under the fields; empty when passed.
    Q_PROPERTY(QString subjectError READ subjectError NOTIFY validationChanged)
    Q_PROPERTY(QString messageError READ messageError NOTIFY validationChanged)

public:
    static inline const QString kRoute = QStringLiteral("support-ticket-create");

    explicit CreateSupportTicketScreen(QObject* parent = nullptr);
    CreateSupportTicketScreen(std::shared_ptr<CreateSupportTicketController> form, std::shared_ptr<Translator> translator,
        std::shared_ptr<AppLogger> logger, std::shared_ptr<NavigationService> navigation, std::shared_ptr<DialogService> dialogs,
        QObject* parent = nullptr);
    ~CreateSupportTicketScreen() override;

    void onStart() override;
    void onStop() override;

    Q_INVOKABLE void chooseType(const QString& type);
    // Checks both fields now (never while typing) and submits when they pass.
    Q_INVOKABLE void submit(const QString& subject, const QString& message);
    // Resumes once nothing this screen started is running.
    QCoro::Task<> whenIdle() { return tasks_.whenIdle(); }

    const CreateSupportTicketController& form() const { return *form_; }
    QString typeName() const { return wireValue(form_->state().type); }
    bool isSubmitting() const { return form_->state().status == CreateTicketStatus::submitting; }
    QString subjectError() const { return subjectError_; }
    QString messageError() const { return messageError_; }

Q_SIGNALS:
    void stateChanged();
    void validationChanged();
    // A snack bar of 4 s with a translated text.
    void snackRequested(const QString& text);

private:
    void follow();
    void startTask(QCoro::Task<> task) { tasks_.start(std::move(task)); }

    std::shared_ptr<CreateSupportTicketController> form_;
    std::shared_ptr<Translator> translator_;
    CreateTicketStatus shownStatus_ = CreateTicketStatus::editing;
    QString subjectError_;
    QString messageError_;
    QMetaObject::Connection subscription_;
    TaskTracker tasks_;
};

RouteEntry createSupportTicketRoute();

} // namespace tavelin
