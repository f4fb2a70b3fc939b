#pragma once

#include <QObject>

#include <optional>
#include <utility>

namespace tavelin {

// The signal half of a state holder; templates cannot declare signals.
class StateHolderBase : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    bool isClosed() const { return closed_; }
    // After close, nothing more is published; late results are dropped.
    virtual void close() { closed_ = true; }

Q_SIGNALS:
    void stateChanged();

private:
    bool closed_ = false;
};

// A state holder publishes immutable state values (equality by value) and
// never the same state twice in a row.
template <class State>
class StateHolder : public StateHolderBase {
public:
    explicit StateHolder(State initial, QObject* parent = nullptr) : StateHolderBase(parent), state_(std::move(initial)) {}

    const State& state() const { return state_; }

    // The holder's own emit: ignores a state equal to the current one once
    // any state has been published.
    void emitState(State next)
    {
        if (published_ && next == state_) {
            return;
        }
        state_ = std::move(next);
        published_ = true;
        Q_EMIT stateChanged();
    }

private:
    State state_;
    bool published_ = false;
};

// The one way state holders publish: nothing happens once the holder is closed.
template <class State>
void emitIfOpen(StateHolder<State>& holder, State next)
{
    if (holder.isClosed()) {
        return;
    }
    holder.emitState(std::move(next));
}

} // namespace tavelin
