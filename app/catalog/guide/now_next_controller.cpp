/*
 * Turns requests for a channel's running and following programme into queued loads and publishes
 * the answers as one state. request() drops channels that are loading or were answered recently
 * and queues load(), which asks for the selected account and then its guide; apply() picks the two
 * programmes and trims old entries. reset() and close() raise generation_, so answers belonging to
 * an earlier generation are discarded. Each change is made on a copy of the state and emitted
 * whole, which keeps entries, order and loading in step.
 */
#include "app/catalog/guide/now_next_controller.h"

#include "app/catalog/guide/programme_timing.h"
#include "app/core/errors.h"
#include "app/providers/accounts/account_use_cases.h"

#include <QPointer>

#include <algorithm>

namespace tavelin {
namespace {

const QString kTag = QStringLiteral("NowNextController");

} // namespace

// The pointer leads into the entries hash, so it must not be kept once that hash changes or its
// state is gone.
const NowNextEntry* NowNextState::entry(const QString& channelKey) const
{
    const auto found = entries.constFind(channelKey);
    return found == entries.constEnd() ? nullptr : &*found;
}

NowNextController::NowNextController(std::shared_ptr<UseCase<EpgRequest, EpgData>> getEpg, std::shared_ptr<GetSelectedAccount> getSelectedAccount,
    std::shared_ptr<AppLogger> logger, std::shared_ptr<Clock> clock, std::shared_ptr<Scheduler> scheduler, NowNextPrefetchQueue::Limits limits)
    : StateHolder(NowNextState()), getEpg_(std::move(getEpg)), getSelectedAccount_(std::move(getSelectedAccount)), logger_(std::move(logger)),
      clock_(std::move(clock)), queue_(std::move(scheduler), limits)
{
}

void NowNextController::request(const QString& channelKey, const QString& guideChannelId, const QString& channelName, bool urgent)
{
    if (channelKey.isEmpty() || isClosed()) return;
    // Answers without data are held as well, so a failed load is not repeated until the reuse time
    // has passed.
    if (const NowNextEntry* held = state().entry(channelKey); held && clock_->now().microsecondsSince(held->fetchedAt) < kReuseMicros) return;
    if (state().loading.contains(channelKey)) return;
    // The strings are captured by value because the queue may run the task after the caller's
    // references have ended.
    NowNextPrefetchQueue::Load task = [this, channelKey, guideChannelId, channelName] { return load(channelKey, guideChannelId, channelName); };
    if (urgent) {
        queue_.enqueueUrgent(channelKey, std::move(task));
    } else {
        queue_.enqueueBackground(channelKey, std::move(task));
    }
}

void NowNextController::cancelBackground(const QString& channelKey) { queue_.removeBackground(channelKey); }

void NowNextController::reset()
{
    // Raised first, so a load that is waiting now finds a different number when it resumes. The
    // empty state also clears its loading mark.
    ++generation_;
    queue_.clear();
    emitIfOpen(*this, NowNextState());
}

void NowNextController::close()
{
    ++generation_;
    queue_.close();
    StateHolder::close();
}

QCoro::Task<> NowNextController::load(QString channelKey, QString guideChannelId, QString channelName)
{
    // A load may outlive the controller (the queue stops waiting after 15 s).
    QPointer<NowNextController> self(this);
    const std::uint64_t generation = generation_;
    if (isClosed()) co_return;
    NowNextState next = state();
    // Set before the first wait, so request() turns away the same channel while this load runs.
    next.loading.insert(channelKey);
    emitIfOpen(*this, std::move(next));
    try {
        auto selecting = getSelectedAccount_->call();
        const Result<SelectedAccount> selected = co_await selecting;
        // self has to be tested first, since the other two conditions read members of an object
        // that may be gone after the wait.
        if (!self || isClosed() || generation != generation_) co_return;
        if (!selected.isSuccess() || !selected.value()->account) {
            // Even without an account an answer is stored; returning without it would leave the
            // channel marked as loading.
            apply(channelKey, std::nullopt, generation);
            co_return;
        }
        EpgRequest request;
        request.endpoint = selected.value()->account->endpoint();
        bool numeric = false;
        const std::int64_t streamId = channelKey.toLongLong(&numeric);
        request.channel.streamId = numeric ? streamId : 0;
        // Channel key "812" with no guide id gives streamId 812 and guideKey "812", the same
        // fallback as for catalogue streams.
        request.channel.guideKey = guideChannelId.isEmpty() ? channelKey : guideChannelId;
        request.channel.channelName = channelName;
        auto asking = getEpg_->call(std::move(request));
        const Result<EpgData> result = co_await asking;
        if (!self || isClosed() || generation != generation_) co_return;
        apply(channelKey, result.isSuccess() ? result.value() : std::nullopt, generation);
    } catch (...) {
        // The logger is a member too, so nothing can be logged once the controller is gone.
        if (!self) co_return;
        logger_->logError(QStringLiteral("EPG now/next failed: ") + describeException(std::current_exception()), kTag);
        if (generation == generation_) apply(channelKey, std::nullopt, generation);
    }
}

void NowNextController::apply(const QString& channelKey, const std::optional<EpgData>& data, std::uint64_t generation)
{
    if (isClosed() || generation != generation_) return;
    const Instant now = clock_->now();
    NowNextEntry entry;
    entry.fetchedAt = now;
    // Tells a guide that arrived without programmes (true) from a load that gave none (false).
    entry.hasData = data.has_value();
    if (data) entry.programmes = upcomingProgrammes(data->programs, now);
    // At 20:10, a programme from 20:00 to 20:30 becomes current and the one starting at 20:30
    // becomes next. A second running programme that began earlier is passed over. The loop stops
    // at the first later start, so next depends on the order of the list.
    for (const EpgProgram& programme : std::as_const(entry.programmes)) {
        if (!entry.current && isProgrammeRunning(programme, now)) {
            entry.current = programme;
            continue;
        }
        if (programme.startTime && !programme.startTime->isBefore(now)) {
            entry.next = programme;
            break;
        }
    }

    NowNextState next = state();
    // A channel answered again keeps its place in the order, so each key is listed once.
    if (!next.entries.contains(channelKey)) next.order.append(channelKey);
    next.entries.insert(channelKey, std::move(entry));
    if (next.entries.size() > kMaxEntries) {
        // The oldest answers go first; the channel just answered always stays.
        QStringList others;
        for (const QString& key : std::as_const(next.order)) {
            if (key != channelKey) others.append(key);
        }
        // Equal times keep the order in which the channels were first answered, because the sort
        // is stable.
        std::stable_sort(others.begin(), others.end(),
            [&next](const QString& a, const QString& b) { return next.entries.value(a).fetchedAt.isBefore(next.entries.value(b).fetchedAt); });
        // One answer adds at most one entry, so a state that was within the limit loses just one
        // here.
        const qsizetype excess = next.entries.size() - kMaxEntries;
        for (qsizetype i = 0; i < excess; ++i) {
            next.entries.remove(others[i]);
            next.order.removeOne(others[i]);
        }
    }
    // Cleared in the same copy that carries the answer, so listeners do not see the new entry
    // still marked as loading.
    next.loading.remove(channelKey);
    emitIfOpen(*this, std::move(next));
}

} // namespace tavelin
