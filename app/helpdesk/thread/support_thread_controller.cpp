/*
 * Runs one ticket's conversation as a state that is copied, edited and published whole. The
 * constructor starts the load, which for an unread ticket goes on to mark it read in the service
 * and in the shared inbox. Sending and toggling each raise a flag of their own before the request
 * and lower it on a fresh copy of the state afterwards, so the two may overlap and finish in
 * either order without undoing each other.
 */
#include "app/helpdesk/thread/support_thread_controller.h"

#include "app/core/detached_task.h"

#include <QPointer>

namespace tavelin {
namespace {

const QString kTag = QStringLiteral("SupportThreadController");

} // namespace

bool scrollsToEndOnChange(const SupportThreadState& previous, const SupportThreadState& next)
{
    const auto* before = std::get_if<SupportThreadLoaded>(&previous);
    const auto* after = std::get_if<SupportThreadLoaded>(&next);
    // Only the counts are compared: going from 4 messages to 5 scrolls, while a raised flag or a
    // new read time does not. From loading to loaded, before is null and the answer is false.
    return before && after && before->messages.size() != after->messages.size();
}

SupportThreadController::SupportThreadController(QString ticketId, UseCases useCases, std::shared_ptr<AppLogger> logger,
    std::shared_ptr<SupportInbox> inbox, std::shared_ptr<Clock> clock, QObject* parent)
    : StateHolder<SupportThreadState>(SupportThreadLoading{}, parent), ticketId_(std::move(ticketId)), useCases_(std::move(useCases)),
      logger_(std::move(logger)), inbox_(std::move(inbox)), clock_(std::move(clock))
{
    startDetached(load());
}

QCoro::Task<> SupportThreadController::load()
{
    if (!loaded()) publish(SupportThreadLoading{});
    QPointer<SupportThreadController> self(this);
    std::shared_ptr<LoadSupportTicket> load = useCases_.load;
    // The parameters are built before the wait: GCC destroys a temporary
    // inside a co_await expression too early.
    auto params = std::make_optional(LoadSupportTicketParams{ticketId_});
    const Result<SupportTicketDetail> result = co_await load->call(std::move(params));
    if (!self || isClosed()) co_return;
    if (!result.isSuccess()) {
        logger_->logError(QStringLiteral("Failed to load ticket ") + ticketId_ + QStringLiteral(": ") + result.errorMessage(), kTag);
        publish(SupportThreadFailure{result.errorMessage().isEmpty() ? QStringLiteral("Failed to load ticket") : result.errorMessage()});
        co_return;
    }
    const SupportTicketDetail& detail = *result.value();
    publish(SupportThreadLoaded{detail.ticket, detail.messages, false, false});
    // The conversation is already published, so it can be read while this second request runs.
    if (detail.ticket.isUnread()) co_await markRead(detail.ticket);
}

QCoro::Task<> SupportThreadController::markRead(SupportTicket ticket)
{
    QPointer<SupportThreadController> self(this);
    std::shared_ptr<MarkSupportTicketRead> mark = useCases_.markRead;
    // Held locally because it is used after the wait even when the controller, and inbox_ with it,
    // has gone.
    std::shared_ptr<SupportInbox> inbox = inbox_;
    auto params = std::make_optional(MarkSupportTicketReadParams{ticket.id});
    const VoidResult result = co_await mark->call(std::move(params));
    if (!result.isSuccess()) {
        // logger_ belongs to the controller, so the failure is logged only while that still
        // exists.
        if (self) logger_->logError(QStringLiteral("Failed to mark ticket ") + ticket.id + QStringLiteral(" read: ") + result.errorMessage(), kTag);
        co_return;
    }
    // The app-wide set learns of it even when the screen has gone meanwhile.
    inbox->markRead(ticket.id);
    if (!self) co_return;
    changed_ = true;
    // The state may have changed during the wait; without a loaded conversation there is no ticket
    // to update.
    if (const auto* current = loaded(); current && current->ticket.id == ticket.id) {
        SupportThreadLoaded next = *current;
        // The request returns no record, so the read time comes from the local clock, in UTC.
        next.ticket = next.ticket.withLastReadAt(clock_->now().toUtc());
        publish(std::move(next));
    }
}

QCoro::Task<bool> SupportThreadController::sendMessage(QString text)
{
    const SupportThreadLoaded* current = loaded();
    if (!current || current->sending || !current->ticket.isOpen()) co_return false;
    // current points into the state that publish replaces, so the copy is taken first and current
    // is not used after it.
    SupportThreadLoaded sending = *current;
    sending.sending = true;
    publish(std::move(sending));
    QPointer<SupportThreadController> self(this);
    std::shared_ptr<SendSupportMessage> send = useCases_.send;
    auto params = std::make_optional(SendSupportMessageParams{ticketId_, text});
    const Result<SupportMessage> result = co_await send->call(std::move(params));
    // With no conversation left to update, the caller still learns whether the message was stored.
    if (!self || !loaded()) co_return result.isSuccess();
    SupportThreadLoaded next = *loaded();
    next.sending = false;
    if (!result.isSuccess()) {
        logger_->logError(QStringLiteral("Failed to send message on ticket ") + ticketId_ + QStringLiteral(": ") + result.errorMessage(), kTag);
        // Published on failure too: if sending stayed set, the guard at the top would refuse every
        // later message.
        publish(std::move(next));
        co_return false;
    }
    changed_ = true;
    // Added at the end to keep the oldest first. A longer list with an unchanged start is also
    // what SupportMessageListModel::show turns into an inserted row instead of a reset.
    next.messages.push_back(*result.value());
    publish(std::move(next));
    co_return true;
}

QCoro::Task<> SupportThreadController::setOpen(bool open)
{
    const SupportThreadLoaded* current = loaded();
    // Only another toggle blocks this one; a message being sent does not.
    if (!current || current->toggling) co_return;
    SupportThreadLoaded toggling = *current;
    toggling.toggling = true;
    publish(std::move(toggling));
    QPointer<SupportThreadController> self(this);
    std::shared_ptr<SetSupportTicketOpen> setOpen = useCases_.setOpen;
    auto params = std::make_optional(SetSupportTicketOpenParams{ticketId_, open});
    const Result<SupportTicket> result = co_await setOpen->call(std::move(params));
    if (!self || !loaded()) co_return;
    SupportThreadLoaded next = *loaded();
    next.toggling = false;
    if (result.isSuccess()) {
        changed_ = true;
        // The returned record replaces the whole ticket, while the messages stay as they are.
        next.ticket = *result.value();
    } else {
        logger_->logError(QStringLiteral("Failed to set ticket ") + ticketId_ + QStringLiteral(" open=") +
                (open ? QStringLiteral("true") : QStringLiteral("false")) + QStringLiteral(": ") + result.errorMessage(),
            kTag);
    }
    // Reached after success and failure alike, so that toggling is lowered and the next call can
    // pass the guard.
    publish(std::move(next));
}

} // namespace tavelin
