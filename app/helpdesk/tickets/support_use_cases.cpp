/*
 * Checks and trims the input of the support operations before handing it to the repository, so a
 * refused call ends in a failure result and never reaches the repository. Text is trimmed first
 * and measured afterwards, and the trimmed copy is what gets sent. What the repository answers is
 * passed on unchanged.
 */
#include "app/helpdesk/tickets/support_use_cases.h"

namespace tavelin {
namespace {

const QString kTicketIdRequired = QStringLiteral("A ticket id is required");
const QString kInvalidMessage = QStringLiteral("An invalid message was given");

// Trimmed, not empty and within the limit.
bool fits(const QString& trimmed, qsizetype limit) { return !trimmed.isEmpty() && trimmed.size() <= limit; }

// Absent parameters and an empty id both count as missing. The id is not trimmed, so one made of
// blanks passes.
template <class Params>
bool hasTicketId(const std::optional<Params>& params)
{
    return params && !params->ticketId.isEmpty();
}

} // namespace

QCoro::Task<Result<CreateSupportTicketResult>> OpenSupportTicket::execute(std::optional<OpenSupportTicketParams> params)
{
    using R = Result<CreateSupportTicketResult>;
    // This test comes first because the lines below read through the optional, which must not be
    // empty then.
    if (!params) co_return R::failure(QStringLiteral("Ticket details are required"));
    const QString subject = params->subject.trimmed();
    // 120 units between blanks pass, since the blanks are gone by now; 121 units after trimming
    // are refused.
    if (!fits(subject, kSupportSubjectMaxLength)) co_return R::failure(QStringLiteral("An invalid subject was given"));
    const QString message = params->message.trimmed();
    if (!fits(message, kSupportMessageMaxLength)) co_return R::failure(kInvalidMessage);
    co_return co_await repository().openTicket(subject, params->type, message);
}

QCoro::Task<Result<std::vector<SupportTicket>>> LoadSupportTickets::execute(std::optional<NoParams>)
{
    // Not a coroutine: the repository's task goes to the caller as it is, and there is no input to
    // check.
    return repository().loadTickets();
}

QCoro::Task<Result<SupportTicketDetail>> LoadSupportTicket::execute(std::optional<LoadSupportTicketParams> params)
{
    if (!hasTicketId(params)) co_return Result<SupportTicketDetail>::failure(kTicketIdRequired);
    co_return co_await repository().loadTicket(params->ticketId);
}

QCoro::Task<Result<SupportMessage>> SendSupportMessage::execute(std::optional<SendSupportMessageParams> params)
{
    if (!hasTicketId(params)) co_return Result<SupportMessage>::failure(kTicketIdRequired);
    const QString message = params->message.trimmed();
    // A message of blanks only has become empty by now and is refused as invalid.
    if (!fits(message, kSupportMessageMaxLength)) co_return Result<SupportMessage>::failure(kInvalidMessage);
    co_return co_await repository().sendMessage(params->ticketId, message);
}

QCoro::Task<Result<SupportTicket>> SetSupportTicketOpen::execute(std::optional<SetSupportTicketOpenParams> params)
{
    if (!hasTicketId(params)) co_return Result<SupportTicket>::failure(kTicketIdRequired);
    co_return co_await repository().setTicketOpen(params->ticketId, params->open);
}

QCoro::Task<VoidResult> MarkSupportTicketRead::execute(std::optional<MarkSupportTicketReadParams> params)
{
    if (!hasTicketId(params)) co_return VoidResult::failure(kTicketIdRequired);
    co_return co_await repository().markTicketRead(params->ticketId);
}

QCoro::Task<VoidResult> DeleteSupportTicket::execute(std::optional<DeleteSupportTicketParams> params)
{
    if (!hasTicketId(params)) co_return VoidResult::failure(kTicketIdRequired);
    co_return co_await repository().deleteTicket(params->ticketId);
}

} // namespace tavelin
