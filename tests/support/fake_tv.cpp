/*
 * Plays a TV through detached coroutines: signIn registers the device and starts the watch, the
 * watch starts one take for each new command, and take claims it and passes it to answer. These
 * coroutines can outlast the moment the object starts to go, so they check a weak copy of alive_
 * after each wait before they touch members. running_ counts the takes under way, and the
 * destructor waits for it to reach zero.
 */
#include "tests/support/fake_tv.h"

#include "app/core/detached_task.h"
#include "app/users/device/device_id_provider.h"
#include "platform/securestore/in_memory_secure_store.h"
#include "tests/support/run_task.h"

namespace tavelin::testing {

FakeTv::FakeTv(BackendConfig service, QString deviceId, QString os, std::shared_ptr<Clock> clock, std::shared_ptr<Scheduler> scheduler)
    : deviceId_(std::move(deviceId)), os_(std::move(os)), keychain_(std::make_shared<InMemorySecureStore>())
{
    // Stored under the provider's own key before anything uses the store, so the provider finds
    // the id that comeOnline registers.
    keychain_->seed(DeviceIdProvider::kKey, deviceId_);
    client_ = std::make_shared<BackendClient>(std::move(service), keychain_, std::move(clock), std::move(scheduler));
    devices_ = std::make_shared<DeviceIdProvider>(keychain_);
    repository_ = std::make_shared<BackendRemotePlayRepository>(std::make_shared<RemotePlayApi>(client_, devices_), std::make_shared<AppLogger>());
}

FakeTv::~FakeTv()
{
    // The order matters: takes resumed during the wait below must already find the TV gone, and
    // with the feed dropped no new ones start.
    alive_.reset();
    pending_.reset();
    // A claim still on its way ends while the client it speaks through is
    // there; its frames would wait for a reply for good once it is gone.
    waitUntil([running = running_] { return *running == 0; });
}

QCoro::Task<> FakeTv::signIn(QString email, QString password)
{
    auto signingIn = client_->auth().signInWithPassword(email, password);
    co_await signingIn;
    co_await comeOnline();
    listen();
}

QCoro::Task<> FakeTv::comeOnline()
{
    json::object params{{"p_device_id", toJsonString(deviceId_)}, {"p_os", toJsonString(os_)}};
    auto call = client_->rpc(QStringLiteral("register_tv_device"), std::move(params));
    co_await call;
}

void FakeTv::answerWith(Answer answer, std::optional<QString> reason)
{
    answer_ = answer;
    reason_ = std::move(reason);
}

void FakeTv::listen()
{
    pending_ = repository_->watchPendingCommand();
    pending_->listen([this](const Result<QString>& newest) {
        // An id is marked as seen before its claim starts, so a repeated delivery is ignored, and
        // so is one whose claim failed.
        if (!newest.isSuccess() || seen_.contains(*newest.value())) return;
        seen_.append(*newest.value());
        startDetached(take(*newest.value()));
    });
}

QCoro::Task<> FakeTv::take(QString commandId)
{
    const std::weak_ptr<bool> alive = alive_;
    // Lowers the count on every way out of the coroutine. It shares ownership of the counter, so
    // it needs nothing from the TV.
    struct Running {
        std::shared_ptr<int> count;
        ~Running() { --*count; }
    };
    ++*running_;
    const Running running{running_};
    auto claiming = repository_->claim(commandId);
    const Result<RemotePlayClaim> claim = co_await claiming;
    // The first test has to be alive, as the lines after it use members. A call can succeed and
    // still bring no claim.
    if (alive.expired() || !claim.isSuccess() || !*claim.value()) co_return;
    claimed_.append(**claim.value());
    // Emitted once the command is in claimed_ and before answer_ is read, so a directly connected
    // slot can still change this answer through answerWith.
    Q_EMIT commandClaimed();
    co_await answer(commandId, answer_, reason_);
}

QCoro::Task<> FakeTv::answerLast(Answer answer, std::optional<QString> reason)
{
    if (claimed_.isEmpty()) co_return;
    // The parameter hides the method of the same name, hence `this->`.
    co_await this->answer(claimed_.last().id, answer, std::move(reason));
}

QCoro::Task<> FakeTv::answer(QString commandId, Answer answer, std::optional<QString> reason)
{
    if (answer == Answer::silence) co_return;
    const std::weak_ptr<bool> alive = alive_;
    // The reason travels only with a failure; one given along with a start is dropped.
    auto acking = repository_->ack(commandId, answer == Answer::fail ? reason : std::nullopt, answer == Answer::start);
    const Result<bool> acked = co_await acking;
    // Counts only acks that succeeded and returned true.
    if (!alive.expired() && acked.isSuccess() && *acked.value()) ++answered_;
}

} // namespace tavelin::testing
