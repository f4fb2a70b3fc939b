#include "platform/securestore/keychain_read_ahead.h"

#include "app/core/when_all.h"

#include <vector>

namespace tavelin {
namespace {

using Status = KeychainReply::Status;

// Every key asked before the first answer is awaited: the keychain queues
// them and answers them back to back.
QCoro::Task<std::vector<KeychainReply>> readEach(const std::shared_ptr<KeychainBackend>& backend, const QStringList& keys)
{
    std::vector<QCoro::Task<KeychainReply>> reads;
    reads.reserve(keys.size());
    for (const QString& key : keys) reads.push_back(backend->read(key));
    return whenAll(std::move(reads));
}

} // namespace

KeychainReadAhead::KeychainReadAhead(std::shared_ptr<KeychainBackend> backend, QString openCheckKey, OpenCheck checkOpen)
    : backend_(std::move(backend)), openCheckKey_(std::move(openCheckKey)), checkOpen_(std::move(checkOpen))
{
}

void KeychainReadAhead::start(const QStringList& keys)
{
    if (state_->reading.isRunning() || keys.isEmpty()) return;
    state_->standing = QSet<QString>(keys.begin(), keys.end());
    state_->answers.clear();
    // Readers join it; its answers stay in the state it shares.
    state_->reading.start([backend = backend_, checkKey = openCheckKey_, checkOpen = checkOpen_, keys, state = state_] {
        return readAll(backend, checkKey, checkOpen, keys, state);
    });
}

QCoro::Task<bool> KeychainReadAhead::readAll(std::shared_ptr<KeychainBackend> backend, QString openCheckKey, OpenCheck checkOpen,
    QStringList keys, std::shared_ptr<State> state)
{
    QStringList asked = keys;
    asked.prepend(openCheckKey);
    auto reading = readEach(backend, asked);
    std::vector<KeychainReply> replies = co_await reading;
    const Status check = replies.front().status;
    replies.erase(replies.begin());

    bool open = check == Status::ok;
    if (!open && check == Status::notFound) {
        // No check item, or a locked keychain: the store's check tells, and
        // writes the item on a first start. A miss before it proves nothing,
        // so the misses are asked again behind it.
        auto checking = checkOpen();
        open = co_await checking;
        if (open) {
            QStringList missed;
            std::vector<std::size_t> where;
            for (std::size_t i = 0; i < replies.size(); ++i) {
                if (replies[i].status != Status::notFound) continue;
                missed.append(keys[static_cast<qsizetype>(i)]);
                where.push_back(i);
            }
            auto again = readEach(backend, missed);
            std::vector<KeychainReply> second = co_await again;
            for (std::size_t i = 0; i < where.size(); ++i) replies[where[i]] = std::move(second[i]);
        }
    }
    for (std::size_t i = 0; i < replies.size(); ++i) {
        const KeychainReply& reply = replies[i];
        const QString& key = keys[static_cast<qsizetype>(i)];
        if (reply.status == Status::ok) {
            state->answers.insert(key, Answer{true, reply.value});
        } else if (reply.status == Status::notFound && open) {
            state->answers.insert(key, Answer{true, std::nullopt});
        }
    }
    co_return open;
}

QCoro::Task<KeychainReadAhead::Answer> KeychainReadAhead::answer(QString key)
{
    const std::shared_ptr<State> state = state_;
    if (!state->standing.contains(key)) co_return Answer{};
    if (state->reading.isRunning()) {
        auto joined = state->reading.join();
        co_await joined;
    }
    // Written, removed or past start-up while the keys were read.
    if (!state->standing.contains(key)) co_return Answer{};
    co_return state->answers.value(key);
}

void KeychainReadAhead::forget(const QString& key)
{
    state_->standing.remove(key);
    state_->answers.remove(key);
}

void KeychainReadAhead::end()
{
    state_->standing.clear();
    state_->answers.clear();
}

} // namespace tavelin
