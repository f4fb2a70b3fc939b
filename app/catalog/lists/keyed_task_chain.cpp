#include "app/catalog/lists/keyed_task_chain.h"

#include <exception>

namespace tavelin {

QCoro::Task<> KeyedTaskChain::run(QString key, std::function<QCoro::Task<>(Ticket)> work)
{
    const std::shared_ptr<Completion> previous = tails_.value(key);
    auto mine = std::make_shared<Completion>();
    tails_.insert(key, mine);
    if (previous) {
        auto waiter = Completion::waitFor(previous);
        co_await waiter;
    }
    std::exception_ptr error;
    try {
        auto running = work(mine);
        co_await running;
    } catch (...) {
        error = std::current_exception();
    }
    // The key leaves the table once its last work is done, so the table
    // holds only keys with work in flight.
    if (tails_.value(key) == mine) tails_.remove(key);
    mine->complete();
    if (error) std::rethrow_exception(error);
}

bool KeyedTaskChain::isLatest(const QString& key, const Ticket& ticket) const
{
    const auto it = tails_.constFind(key);
    return it != tails_.constEnd() && *it == ticket;
}

} // namespace tavelin
