#pragma once

#include "app/core/shared_load.h"
#include "platform/securestore/keychain_backend.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace tavelin {

// The items start-up is about to read, asked of the keychain all at once:
// the keychain answers them one after the other while the main thread is
// still busy with the window, where each reader would otherwise wait for a
// turn of that thread between one answer and the next question. Reads take
// their answers from here until end(); an item written or removed since is
// asked of the keychain again, behind the write.
//
// A miss is believed only as the store believes one: the open-check item is
// read first, and a miss after it was found means the item does not exist.
// Without the check item (a first start) the store's open check runs and
// the misses are asked again after it. Any other answer, and any miss of a
// keychain that did not show itself open, is left to the store's own read.
class KeychainReadAhead {
public:
    // What a read may take from here.
    struct Answer {
        bool known = false;           // false: ask the keychain
        std::optional<QString> value; // none: the keychain has no such item
    };
    // The store's open check (it writes the check item where it is missing).
    using OpenCheck = std::function<QCoro::Task<bool>()>;

    KeychainReadAhead(std::shared_ptr<KeychainBackend> backend, QString openCheckKey, OpenCheck checkOpen);

    // Asks for the keys (once; a later call while they are read is ignored).
    void start(const QStringList& keys);
    // The answer for key, once the keys are read; unknown for any other key.
    QCoro::Task<Answer> answer(QString key);
    // The item is being written or removed: its answer no longer stands.
    void forget(const QString& key);
    // Start-up is over: every later read asks the keychain.
    void end();

private:
    struct State {
        QSet<QString> standing; // the keys still answered from here
        QHash<QString, Answer> answers;
        SharedLoad<bool> reading;
    };

    static QCoro::Task<bool> readAll(std::shared_ptr<KeychainBackend> backend, QString openCheckKey, OpenCheck checkOpen, QStringList keys,
        std::shared_ptr<State> state);

    std::shared_ptr<KeychainBackend> backend_;
    QString openCheckKey_;
    OpenCheck checkOpen_;
    // Shared with a read still under way, which may outlive this object.
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

} // namespace tavelin
