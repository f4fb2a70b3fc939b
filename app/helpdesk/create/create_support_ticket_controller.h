#pragma once

#include "app/core/app_logger.h"
#include "app/core/state_holder.h"
#include "app/helpdesk/tickets/support_use_cases.h"

#include <QCoroTask>

#include <memory>
#include <optional>

namespace tavelin {

// The step of the new-ticket form.
enum class CreateTicketStatus { editing, submitting, success, alreadyOpen, error };

struct CreateSupportTicketState {
    SupportTicketType type = SupportTicketType::request;
    CreateTicketStatus status = CreateTicketStatus::editing;
    std::optional<SupportTicket> createdTicket;
    std::optional<QString> errorMessage;

    // Keeps type, status and ticket unless given; the error message is only
    // the change's own, so every other change clears it.
    CreateSupportTicketState changed(std::optional<SupportTicketType> newType, std::optional<CreateTicketStatus> newStatus,
        std::optional<SupportTicket> newTicket = std::nullopt, std::optional<QString> newError = std::nullopt) const;
    bool operator==(const CreateSupportTicketState&) const = default;
};

// The new-ticket form's state, for one visit.
class CreateSupportTicketController : public StateHolder<CreateSupportTicketState> {
public:
    CreateSupportTicketController(std::shared_ptr<OpenSupportTicket> openTicket, std::shared_ptr<AppLogger> logger, QObject* parent = nullptr);

    // Ignored while a submit runs or when the type is the current one.
    void setType(SupportTicketType type);
    // The texts as typed; the use case trims and checks them. A second
    // submit while one runs does nothing. Never fails.
    QCoro::Task<> submit(QString subject, QString message);

private:
    std::shared_ptr<OpenSupportTicket> openTicket_;
    std::shared_ptr<AppLogger> logger_;
};

class Translator;

// The snack text of a failed submit: a refusal by the service's rules reads
// as the one-open-ticket message, no message as the general one, any other
// as it stands (never looked up as a key).
QString supportCreateErrorText(const std::optional<QString>& errorMessage, const Translator& translator);

} // namespace tavelin
