#pragma once

#include <QObject>

namespace tavelin {

// The calls to the system keychain still waiting for their answer, for the
// whole process (the keychain is used from the UI thread only). On a fresh
// keyring the first call waits as long as the system's prompt to create one
// waits for the user, 30 s and more: start-up tells the user so.
class KeychainActivity final : public QObject {
    Q_OBJECT
public:
    static KeychainActivity& instance();

    int waitingCalls() const { return waiting_; }

    // Marks one call as waiting for as long as it lives.
    class Call {
    public:
        Call();
        ~Call();
        Call(const Call&) = delete;
        Call& operator=(const Call&) = delete;
    };

Q_SIGNALS:
    void changed();

private:
    int waiting_ = 0;
};

} // namespace tavelin
