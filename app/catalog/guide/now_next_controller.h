#pragma once

#include "app/catalog/guide/epg_request.h"
#include "app/catalog/guide/now_next_prefetch_queue.h"
#include "app/content/records/epg_data.h"
#include "app/core/app_logger.h"
#include "app/core/clock.h"
#include "app/core/state_holder.h"
#include "app/core/use_case.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>

namespace tavelin {

class GetSelectedAccount;

// What a channel row shows: the programme on air when the entry was made
// and the one after it.
struct NowNextEntry {
    std::optional<EpgProgram> current;
    std::optional<EpgProgram> next;
    Instant fetchedAt;
    // A guide answer arrived (false after a failure or without an account).
    bool hasData = false;
    // The upcoming programmes of the answer at fetchedAt.
    QList<EpgProgram> programmes;

    bool operator==(const NowNextEntry&) const = default;
};

struct NowNextState {
    // Channel key (its stream id as text) to entry, in the order first added.
    QHash<QString, NowNextEntry> entries;
    QStringList order;
    // Channels whose load has started and not yet been applied.
    QSet<QString> loading;

    const NowNextEntry* entry(const QString& channelKey) const;
    bool operator==(const NowNextState&) const = default;
};

// The now/next of channel rows: rows ask for their channel, the guide is
// loaded one channel at a time through the prefetch queue, an answer is
// reused for 10 minutes, and at most 500 channels are held. Results that
// arrive after a reset or close are dropped by a generation count.
class NowNextController : public StateHolder<NowNextState> {
public:
    static constexpr int kMaxEntries = 500;
    static constexpr std::int64_t kReuseMicros = 600000000LL;

    NowNextController(std::shared_ptr<UseCase<EpgRequest, EpgData>> getEpg, std::shared_ptr<GetSelectedAccount> getSelectedAccount,
        std::shared_ptr<AppLogger> logger, std::shared_ptr<Clock> clock = systemClock(), std::shared_ptr<Scheduler> scheduler = systemScheduler(),
        NowNextPrefetchQueue::Limits limits = NowNextPrefetchQueue::Limits());

    void request(const QString& channelKey, const QString& guideChannelId, const QString& channelName, bool urgent = false);
    // Only a background request waiting in the queue is dropped.
    void cancelBackground(const QString& channelKey);
    // Starts again empty (the account changed); loads in flight are ignored.
    void reset();
    void close() override;

    const NowNextPrefetchQueue& queue() const { return queue_; }

private:
    QCoro::Task<> load(QString channelKey, QString guideChannelId, QString channelName);
    void apply(const QString& channelKey, const std::optional<EpgData>& data, std::uint64_t generation);

    std::shared_ptr<UseCase<EpgRequest, EpgData>> getEpg_;
    std::shared_ptr<GetSelectedAccount> getSelectedAccount_;
    std::shared_ptr<AppLogger> logger_;
    std::shared_ptr<Clock> clock_;
    NowNextPrefetchQueue queue_;
    std::uint64_t generation_ = 0;
};

} // namespace tavelin
