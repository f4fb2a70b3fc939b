/*
 * Declares the support operations as use cases over one shared repository. Each takes an optional
 * parameter struct and answers with a Result; the common base passes the logger up to UseCase and
 * keeps the repository. The concrete classes inherit that constructor and add only execute(),
 * which is protected and so cannot be called on them from outside.
 */
#pragma once

#include "app/core/use_case.h"
#include "app/helpdesk/tickets/support_repository.h"

#include <memory>
#include <optional>
#include <vector>

namespace tavelin {

// Inclusive limits, in UTF-16 code units of the trimmed text.
inline constexpr qsizetype kSupportSubjectMaxLength = 120;
// A character outside the basic plane, such as most emoji, counts as two of the 1000.
inline constexpr qsizetype kSupportMessageMaxLength = 1000;

// The texts may be given untrimmed; OpenSupportTicket trims its own copies.
struct OpenSupportTicketParams {
    QString subject;
    SupportTicketType type = SupportTicketType::request;
    QString message;
};

struct SendSupportMessageParams {
    QString ticketId;
    QString message;
};

struct SetSupportTicketOpenParams {
    QString ticketId;
    // The wanted state, not a toggle: it is passed on as given.
    bool open = true;
};

// The three aliases below name this one type, so functions cannot be overloaded on them.
struct SupportTicketIdParams {
    QString ticketId;
};
using LoadSupportTicketParams = SupportTicketIdParams;
using MarkSupportTicketReadParams = SupportTicketIdParams;
using DeleteSupportTicketParams = SupportTicketIdParams;

// Each checks its parameters, and only then calls the repository.
template <class P, class V>
class SupportUseCase : public UseCase<P, V> {
public:
    // The repository must not be null, as repository() dereferences it without a check.
    SupportUseCase(std::shared_ptr<SupportRepository> repository, std::shared_ptr<AppLogger> logger)
        : UseCase<P, V>(std::move(logger)), repository_(std::move(repository)) {}

protected:
    // The reference is backed by this object's shared pointer, so don't keep it beyond the use
    // case's life.
    SupportRepository& repository() const { return *repository_; }

private:
    std::shared_ptr<SupportRepository> repository_;
};

// The checks run in the order details, subject, message, so when both texts are bad the failure
// names the subject.
class OpenSupportTicket final : public SupportUseCase<OpenSupportTicketParams, CreateSupportTicketResult> {
public:
    using SupportUseCase::SupportUseCase;

protected:
    QCoro::Task<Result<CreateSupportTicketResult>> execute(std::optional<OpenSupportTicketParams> params) override;
};

class LoadSupportTickets final : public SupportUseCase<NoParams, std::vector<SupportTicket>> {
public:
    using SupportUseCase::SupportUseCase;

protected:
    QCoro::Task<Result<std::vector<SupportTicket>>> execute(std::optional<NoParams>) override;
};

class LoadSupportTicket final : public SupportUseCase<LoadSupportTicketParams, SupportTicketDetail> {
public:
    using SupportUseCase::SupportUseCase;

protected:
    QCoro::Task<Result<SupportTicketDetail>> execute(std::optional<LoadSupportTicketParams> params) override;
};

class SendSupportMessage final : public SupportUseCase<SendSupportMessageParams, SupportMessage> {
public:
    using SupportUseCase::SupportUseCase;

protected:
    QCoro::Task<Result<SupportMessage>> execute(std::optional<SendSupportMessageParams> params) override;
};

class SetSupportTicketOpen final : public SupportUseCase<SetSupportTicketOpenParams, SupportTicket> {
public:
    using SupportUseCase::SupportUseCase;

protected:
    QCoro::Task<Result<SupportTicket>> execute(std::optional<SetSupportTicketOpenParams> params) override;
};

// With void as the value type the result is a VoidResult, which tells success or failure and
// carries no data.
class MarkSupportTicketRead final : public SupportUseCase<MarkSupportTicketReadParams, void> {
public:
    using SupportUseCase::SupportUseCase;

protected:
    QCoro::Task<VoidResult> execute(std::optional<MarkSupportTicketReadParams> params) override;
};

class DeleteSupportTicket final : public SupportUseCase<DeleteSupportTicketParams, void> {
public:
    using SupportUseCase::SupportUseCase;

protected:
    QCoro::Task<VoidResult> execute(std::optional<DeleteSupportTicketParams> params) override;
};

} // namespace tavelin
