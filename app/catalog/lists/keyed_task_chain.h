#pragma once

#include "app/core/completion.h"

#include <QCoroTask>
#include <QHash>
#include <QString>

#include <functional>
#include <memory>

namespace tavelin {

// Runs the work queued under one key strictly one after another, in the order
// it was queued; work of different keys may interleave. A list change of one
// item must reach the service in the order the user made it, or an older
// change can overwrite a newer one.
class KeyedTaskChain {
public:
    // Identifies one queued piece of work.
    using Ticket = std::shared_ptr<const Completion>;

    // Waits until every earlier work of the key has finished (failed or not),
    // runs `work` with its ticket and returns when it is done; an error of the
    // work is passed on once the next work of the key may start.
    QCoro::Task<> run(QString key, std::function<QCoro::Task<>(Ticket)> work);

    // True while no later work has been queued under the key.
    bool isLatest(const QString& key, const Ticket& ticket) const;
    // Whether any work of the key is queued or running.
    bool isPending(const QString& key) const { return tails_.contains(key); }

private:
    QHash<QString, std::shared_ptr<Completion>> tails_;
};

} // namespace tavelin
