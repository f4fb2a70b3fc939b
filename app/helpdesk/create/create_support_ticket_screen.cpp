#include "app/helpdesk/create/create_support_ticket_screen.h"

#include "app/core/message_key.h"
#include "app/core/service_locator.h"
#include "app/helpdesk/list/support_tickets_screen.h"
#include "app/kit/localization/translator.h"

namespace tavelin {
namespace {

QCoro::Task<> submitWith(std::shared_ptr<CreateSupportTicketController> form, QString subject, QString message)
{
    auto submitting = form->submit(std::move(subject), std::move(message));
    co_await std::move(submitting);
}

} // namespace

CreateSupportTicketScreen::CreateSupportTicketScreen(QObject* parent)
    : ScreenController(parent),
      form_(std::make_shared<CreateSupportTicketController>(
          ServiceLocator::instance().get<OpenSupportTicket>(), ServiceLocator::instance().get<AppLogger>())),
      translator_(ServiceLocator::instance().get<Translator>())
{
}

CreateSupportTicketScreen::CreateSupportTicketScreen(std::shared_ptr<CreateSupportTicketController> form, std::shared_ptr<Translator> translator,
    std::shared_ptr<AppLogger> logger, std::shared_ptr<NavigationService> navigation, std::shared_ptr<DialogService> dialogs, QObject* parent)
    : ScreenController(std::move(logger), std::move(navigation), std::move(dialogs), parent), form_(std::move(form)),
      translator_(std::move(translator))
{
}

CreateSupportTicketScreen::~CreateSupportTicketScreen()
{
    QObject::disconnect(subscription_);
    form_->close();
}

void CreateSupportTicketScreen::onStart()
{
    ScreenController::onStart();
    if (!subscription_) subscription_ = connect(form_.get(), &StateHolderBase::stateChanged, this, &CreateSupportTicketScreen::follow);
    follow();
}

void CreateSupportTicketScreen::onStop()
{
    QObject::disconnect(subscription_);
    form_->close();
    ScreenController::onStop();
}

void CreateSupportTicketScreen::chooseType(const QString& type)
{
    for (SupportTicketType candidate : kSupportTicketTypes) {
        if (wireValue(candidate) == type) form_->setType(candidate);
    }
}

void CreateSupportTicketScreen::submit(const QString& subject, const QString& message)
{
    subjectError_ = subject.trimmed().isEmpty() ? translator_->t(messageKey(u"support_subject_required")) : QString();
    messageError_ = message.trimmed().isEmpty() ? translator_->t(messageKey(u"support_message_required")) : QString();
    Q_EMIT validationChanged();
    if (subjectError_.isEmpty() && messageError_.isEmpty()) startTask(submitWith(form_, subject, message));
}

void CreateSupportTicketScreen::follow()
{
    const CreateSupportTicketState& state = form_->state();
    const bool statusChanged = state.status != shownStatus_;
    shownStatus_ = state.status;
    Q_EMIT stateChanged();
    if (!statusChanged || !isMounted()) return;
    switch (state.status) {
    case CreateTicketStatus::success: {
        const QString done = translator_->t(messageKey(u"support_create_done"));
        // This page closes now: the list that opened it shows the message.
        if (auto* opener = qobject_cast<SupportTicketsScreen*>(params().value<QObject*>())) opener->showSnackText(done);
        else Q_EMIT snackRequested(done);
        goBack();
        break;
    }
    case CreateTicketStatus::alreadyOpen: Q_EMIT snackRequested(translator_->t(messageKey(u"support_error_already_open"))); break;
    case CreateTicketStatus::error: Q_EMIT snackRequested(supportCreateErrorText(state.errorMessage, *translator_)); break;
    case CreateTicketStatus::editing:
    case CreateTicketStatus::submitting: break;
    }
}

RouteEntry createSupportTicketRoute()
{
    return appRoute(CreateSupportTicketScreen::kRoute, QUrl(QStringLiteral("qrc:/qt/qml/Tavelin/Helpdesk/qml/CreateSupportTicketPage.qml")),
        [] { return std::make_unique<CreateSupportTicketScreen>(); });
}

} // namespace tavelin
