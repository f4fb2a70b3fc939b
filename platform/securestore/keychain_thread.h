#pragma once

#include "platform/securestore/keychain_backend.h"

#include <QCoroTask>

#include <functional>

class QObject;

namespace tavelin {

// The thread the keychain library's jobs run on, with an event loop of its
// own. The keychain's answers then come while the main thread is held up:
// a window waits for each frame drawn for an expose, and start-up's keychain
// reads waited with it. The library queues its jobs in an object made on
// the thread of the first job and expects every job on that thread: there
// is one such thread for the whole process, ended with the application
// object.
class KeychainThread {
public:
    // Reports a job's reply; called once, on the keychain thread.
    using Finished = std::function<void(KeychainReply)>;
    // Makes one job as a child of `owner` and starts it, on the keychain thread.
    using Start = std::function<void(QObject* owner, Finished finished)>;

    static KeychainThread& instance();

    // Runs the job there; the awaiting coroutine resumes on its own thread.
    QCoro::Task<KeychainReply> run(Start start);

private:
    KeychainThread() = default;
};

} // namespace tavelin
