#pragma once

#include "app/core/scheduler.h"

#include <QCoroTask>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

namespace tavelin {

struct NowNextQueueLimits {
    int maxConcurrent = 1;
    // The least time between the starts of two loads.
    Milliseconds gap{400};
    int maxUrgent = 6;
    int maxBackground = 60;
    // The longest the queue waits for one load.
    Milliseconds timeout{15000};
};

// Spaces out the guide loads of channel rows so that scrolling a long list
// does not flood a panel: one load waited for at a time, starts at least
// 400 ms apart. Urgent requests (rows on screen) keep only the six most
// recent and are served newest first; background prefetches keep up to 60
// and are served oldest first. A load that takes longer than 15 s frees the
// queue but is not cancelled.
class NowNextPrefetchQueue {
public:
    using Load = std::function<QCoro::Task<>()>;
    using Limits = NowNextQueueLimits;

    explicit NowNextPrefetchQueue(std::shared_ptr<Scheduler> scheduler, Limits limits = Limits());
    ~NowNextPrefetchQueue();
    NowNextPrefetchQueue(const NowNextPrefetchQueue&) = delete;
    NowNextPrefetchQueue& operator=(const NowNextPrefetchQueue&) = delete;

    // A key asked again moves to the newest place and leaves the background.
    void enqueueUrgent(const QString& key, Load task);
    // Ignored for a key already waiting (either way) or a full background.
    void enqueueBackground(const QString& key, Load task);
    void removeBackground(const QString& key);
    // Drops everything waiting; loads being waited for go on.
    void clear();
    // For good: nothing waits and nothing starts any more.
    void close();

    QStringList urgentKeys() const;
    QStringList backgroundKeys() const;
    int running() const { return running_; }

private:
    using Waiting = QList<QPair<QString, Load>>;

    void pump();
    void release(std::uint64_t id);
    static qsizetype indexOf(const Waiting& waiting, const QString& key);
    static QCoro::Task<> runLoad(NowNextPrefetchQueue* queue, Load task, std::uint64_t id, std::shared_ptr<bool> alive);

    std::shared_ptr<Scheduler> scheduler_;
    Limits limits_;
    Waiting urgent_;
    Waiting background_;
    int running_ = 0;
    bool ready_ = true;
    bool closed_ = false;
    std::unique_ptr<TimerHandle> gapTimer_;
    // The 15 s limit of each load being waited for.
    std::map<std::uint64_t, std::unique_ptr<TimerHandle>> waits_;
    std::uint64_t nextId_ = 0;
    // Loads outlive the queue; they check this before coming back.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace tavelin
