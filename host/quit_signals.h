#pragma once

#include <QObject>
#include <QSocketNotifier>

#include <functional>
#include <memory>

namespace tavelin {

// Turns SIGTERM and SIGINT (a session's logout, Ctrl+C in the terminal that
// started the program) into a call on the UI thread, so the program can end
// as when its window is closed instead of dying where it stands. A second
// signal of the same kind ends the process at once, for a quit that hangs.
// One at a time per process; the previous handlers come back when it goes.
class QuitSignals final : public QObject {
public:
    explicit QuitSignals(std::function<void()> quit);
    ~QuitSignals() override;
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

private:
    void readSignal();

    std::function<void()> quit_;
    int pipe_[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace tavelin
