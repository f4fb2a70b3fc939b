#pragma once

#include <QCoroTask>
#include <QString>

namespace tavelin {

// One answer of the platform keychain to one call, as the keychain library
// reports it, before any reading of what it means.
struct KeychainReply {
    enum class Status {
        ok,
        notFound,     // the library found no such item (a locked keychain says this too)
        accessDenied, // the keychain is locked, or the user refused to unlock it
        noBackend,    // no keychain service to talk to
        failed,       // any other failure
    };

    Status status = Status::ok;
    QString value; // the text of a successful read
    QString error; // the library's description of a failure

    static KeychainReply ok(QString value = {}) { return KeychainReply{Status::ok, std::move(value), {}}; }
    static KeychainReply failure(Status status, QString error) { return KeychainReply{status, {}, std::move(error)}; }
};

// The raw calls of the platform keychain. Kept apart from the store so that
// the rules on top of them (what "not found" may be believed to mean) can be
// tried against a keychain that behaves like a locked one.
class KeychainBackend {
public:
    virtual ~KeychainBackend() = default;

    virtual QCoro::Task<KeychainReply> read(QString key) = 0;
    virtual QCoro::Task<KeychainReply> write(QString key, QString value) = 0;
    virtual QCoro::Task<KeychainReply> remove(QString key) = 0;
};

} // namespace tavelin
