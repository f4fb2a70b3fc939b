/*
 * Plays scripted sequences of ticks, answers, pauses and resumes into a HangWatchdogState and
 * checks what it returns at each step. Time is only an offset from a fixed start, so a case that
 * spans a minute runs at once, with no thread or timer. Each case is a list of variant events,
 * played in order by one loop.
 */
#include "host/hang_watchdog_state.h"

#include <gtest/gtest.h>

#include <variant>
#include <vector>

namespace tavelin {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

// One thing that happens to the watchdog, at a time after the start.
struct Tick {
    microseconds at;
    // The expected return of tick(): whether this tick is the one that sends a ping.
    bool sendsPing;
};
struct Answer {
    microseconds at;
    // The hang length in whole milliseconds that the answer must return, or nullopt when it must
    // report no hang.
    std::optional<qint64> reports;
};
struct Pause {};
struct Resume {};
using Event = std::variant<Tick, Answer, Pause, Resume>;

TEST(HangWatchdogStateTest, ReportsEachHangOnceWhenItsLateAnswerComes)
{
    // Seconds as whole microseconds: s(1) is 1'000'000.
    const auto s = [](double seconds) { return microseconds(static_cast<qint64>(seconds * 1e6)); };
    const struct {
        const char* name;
        std::vector<Event> events;
    } cases[] = {
        {"an answer within the threshold is no hang",
            {Tick{s(1), true}, Tick{s(2), false}, Answer{s(4.9), std::nullopt}, Tick{s(5), true}}},
        {"the hang runs from the stamp to the handled answer, cut to whole ms",
            {Tick{s(1), true}, Tick{s(6), false}, Answer{s(1) + microseconds(5'999'900), 5999}}},
        {"exactly the threshold counts as a hang",
            {Tick{s(1), true}, Tick{s(6), false}, Answer{s(6), 5000}}},
        {"a late answer without a tick past the threshold is no hang",
            {Tick{s(1), true}, Tick{s(5.9), false}, Answer{s(8), std::nullopt}}},
        {"no second ping and no report while the answer stays away",
            {Tick{s(1), true}, Tick{s(2), false}, Tick{s(7), false}, Tick{s(60), false}, Answer{s(61), 60000},
                Tick{s(62), true}}},
        {"a pause forgets the outstanding ping, and its answer reports nothing",
            {Tick{s(1), true}, Tick{s(5), false}, Pause{}, Tick{s(6), false}, Tick{s(7), false}, Answer{s(12), std::nullopt},
                Resume{}, Tick{s(15), true}, Answer{s(15.1), std::nullopt}}},
        {"an answer from before the pause that comes after the resume and a new ping answers the new ping",
            {Tick{s(1), true}, Pause{}, Resume{}, Tick{s(2), true}, Tick{s(8), false}, Answer{s(9), 7000}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new state for each case, so no ping carries over. With a ping at 1 s, the 5000 ms
        // threshold is reached at 6 s.
        HangWatchdogState state(milliseconds(5000));
        const HangWatchdogState::TimePoint start{};
        for (const Event& event : c.events) {
            if (const auto* tick = std::get_if<Tick>(&event)) {
                EXPECT_EQ(state.tick(start + tick->at), tick->sendsPing) << "tick at " << tick->at.count() << " us";
            } else if (const auto* answer = std::get_if<Answer>(&event)) {
                EXPECT_EQ(state.answer(start + answer->at), answer->reports) << "answer at " << answer->at.count() << " us";
                // Holds after each answer, also one that reports nothing or comes during a pause.
                EXPECT_FALSE(state.isPingOutstanding());
            } else if (std::holds_alternative<Pause>(event)) {
                state.pause();
            } else {
                state.resume();
            }
        }
    }
}

} // namespace
} // namespace tavelin
