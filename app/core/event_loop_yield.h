#pragma once

#include <QTimer>

#include <coroutine>

namespace tavelin {

// co_await yieldToEventLoop() lets the event loop of the current thread run
// once before the coroutine goes on, so long work on the UI thread that is
// cut into slices does not freeze the screen.
class YieldToEventLoop {
public:
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) { QTimer::singleShot(0, [handle] { handle.resume(); }); }
    void await_resume() const noexcept {}
};

inline YieldToEventLoop yieldToEventLoop() { return {}; }

} // namespace tavelin
