/*
 * Carries a signal out of its handler through a socket pair: the handler writes one byte, the
 * notifier wakes the event loop, and `readSignal` empties the socket and calls `quit_`.
 */
#include "host/quit_signals.h"

#include <QCoreApplication>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tavelin {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT};

// The write end for the handler; a handler may only make async-signal-safe calls.
volatile std::sig_atomic_t signalPipe = -1;
struct sigaction previousActions[std::size(kSignals)];

void onSignal(int number)
{
    // `write` may change errno under the code the signal interrupted, so the old value is put
    // back.
    const int saved = errno;
    const char byte = static_cast<char>(number);
    if (signalPipe >= 0) (void)::write(signalPipe, &byte, 1);
    errno = saved;
}

} // namespace

QuitSignals::QuitSignals(std::function<void()> quit) : quit_(std::move(quit))
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pipe_) != 0) return;
    signalPipe = pipe_[0];
    notifier_ = std::make_unique<QSocketNotifier>(pipe_[1], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &QuitSignals::readSignal);
    // Handlers go in last, when the byte they write already has a reader.
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        struct sigaction action {};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        // Once caught, the next one of its kind takes the default way out.
        action.sa_flags = SA_RESTART | SA_RESETHAND;
        sigaction(kSignals[i], &action, &previousActions[i]);
    }
}

QuitSignals::~QuitSignals()
{
    if (pipe_[0] < 0) return;
    // The earlier handlers return first, so a new signal no longer leads to `signalPipe` while the
    // sockets close.
    for (std::size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &previousActions[i], nullptr);
    signalPipe = -1;
    notifier_.reset();
    ::close(pipe_[0]);
    ::close(pipe_[1]);
}

void QuitSignals::readSignal()
{
    char bytes[16];
    // The socket does not block, so reading ends once it is empty; signals waiting together give
    // one `quit_` call.
    while (::read(pipe_[1], bytes, sizeof bytes) > 0) {
    }
    if (quit_) quit_();
}

} // namespace tavelin
