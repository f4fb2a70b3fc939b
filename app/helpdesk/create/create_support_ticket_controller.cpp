#include "app/helpdesk/create/create_support_ticket_controller.h"

#include "app/core/message_key.h"
#include "app/kit/localization/translator.h"

#include <QPointer>

namespace tavelin {
namespace {

const QString kTag = QStringLiteral("CreateSupportTicketController");

} // namespace

CreateSupportTicketState CreateSupportTicketState::changed(std::optional<SupportTicketType> newType,
    std::optional<CreateTicketStatus> newStatus, std::optional<SupportTicket> newTicket, std::optional<QString> newError) const
{
    CreateSupportTicketState next;
    next.type = newType.value_or(type);
    next.status = newStatus.value_or(status);
    next.createdTicket = newTicket ? std::move(newTicket) : createdTicket;
    next.errorMessage = std::move(newError);
    return next;
}

CreateSupportTicketController::CreateSupportTicketController(
    std::shared_ptr<OpenSupportTicket> openTicket, std::shared_ptr<AppLogger> logger, QObject* parent)
    : StateHolder<CreateSupportTicketState>(CreateSupportTicketState{}, parent), openTicket_(std::move(openTicket)), logger_(std::move(logger))
{
}

void CreateSupportTicketController::setType(SupportTicketType type)
{
    if (state().status == CreateTicketStatus::submitting || state().type == type) return;
    emitIfOpen(*this, state().changed(type, std::nullopt));
}

QCoro::Task<> CreateSupportTicketController::submit(QString subject, QString message)
{
    if (state().status == CreateTicketStatus::submitting) co_return;
    emitIfOpen(*this, state().changed(std::nullopt, CreateTicketStatus::submitting));
    QPointer<CreateSupportTicketController> self(this);
    std::shared_ptr<OpenSupportTicket> open = openTicket_;
    // Built before the wait: GCC destroys a temporary inside a co_await too early.
    auto params = std::make_optional(OpenSupportTicketParams{subject, state().type, message});
    const Result<CreateSupportTicketResult> result = co_await open->call(std::move(params));
    if (!self || isClosed()) co_return;
    if (!result.isSuccess()) {
        logger_->logError(QStringLiteral("Failed to open support ticket: ") + result.errorMessage(), kTag);
        emitIfOpen(*this, state().changed(std::nullopt, CreateTicketStatus::error, std::nullopt, result.errorMessage()));
        co_return;
    }
    const CreateSupportTicketResult& created = *result.value();
    if (created.status == CreateSupportTicketStatus::alreadyOpen) {
        emitIfOpen(*this, state().changed(std::nullopt, CreateTicketStatus::alreadyOpen));
        co_return;
    }
    emitIfOpen(*this, state().changed(std::nullopt, CreateTicketStatus::success, created.ticket));
}

QString supportCreateErrorText(const std::optional<QString>& errorMessage, const Translator& translator)
{
    if (!errorMessage || errorMessage->isEmpty()) return translator.t(messageKey(u"support_action_failed"));
    if (*errorMessage == messageKey(u"support_rule_violation")) return translator.t(messageKey(u"support_error_already_open"));
    return *errorMessage;
}

} // namespace tavelin
