/*
 * Runs the player's online subtitles: the search for an item, the download of a chosen hit and the
 * time shift of its cues. Every change edits a copy of the state and publishes it whole. The
 * counter generation_ rises with each new query and each retry; searches and downloads note its
 * value at their start and drop their result if it has moved on.
 */
#include "app/player/subtitles/subtitle_controller.h"

#include <QPointer>

#include <algorithm>

namespace tavelin {

QString subtitleOffsetText(Micros offset)
{
    // 1,500 ms gives "+1.5", -500 ms gives "-0.5" and zero gives "0.0" without a sign.
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(offset).count();
    const QString number = QString::number(static_cast<double>(millis) / 1000.0, 'f', 1);
    return millis > 0 ? QStringLiteral("+") + number : number;
}

SubtitleController::SubtitleController(std::shared_ptr<SearchOnlineSubtitles> search, std::shared_ptr<DownloadOnlineSubtitle> download,
    QObject* parent)
    : StateHolder(SubtitleState{}, parent)
    , search_(std::move(search))
    , download_(std::move(download))
{
}

void SubtitleController::change(const std::function<void(SubtitleState&)>& edit)
{
    SubtitleState next = state();
    // The edit runs before this method returns, so callers may capture locals by reference.
    edit(next);
    emitIfOpen(*this, std::move(next));
}

QCoro::Task<> SubtitleController::setQuery(SubtitleSearchQuery query)
{
    // Repeating the same query keeps the results, the active subtitle and the offset, unless the
    // last search failed; then it starts afresh.
    if (query_ == query && !state().searchFailed) co_return;
    query_ = query;
    const int generation = ++generation_;
    // A new item: whatever the last one showed goes.
    SubtitleState fresh;
    // Only the wanted languages carry over from the query; the other fields start at their
    // defaults.
    fresh.languages = query.languages;
    emitIfOpen(*this, std::move(fresh));
    co_await searchFor(std::move(query), generation);
}

QCoro::Task<> SubtitleController::retrySearch()
{
    if (!query_ || !state().searchFailed) co_return;
    const int generation = ++generation_;
    change([](SubtitleState& s) { s.searchFailed = false; });
    co_await searchFor(*query_, generation);
}

QCoro::Task<> SubtitleController::searchFor(SubtitleSearchQuery query, int generation)
{
    // The state is left alone, so an unusable query shows no results and no failure.
    if (!query.isUsable()) co_return;
    QPointer<SubtitleController> self(this);
    const auto result = co_await search_->call(std::move(query));
    // self is tested first because generation_ is a member. A different number means a newer
    // search now owns the state.
    if (!self || generation != generation_) co_return;
    if (result.isSuccess()) {
        change([&result](SubtitleState& s) {
            s.results = *result.value();
            s.searchFailed = false;
        });
    } else {
        change([](SubtitleState& s) { s.searchFailed = true; });
    }
}

QCoro::Task<bool> SubtitleController::download(OnlineSubtitle subtitle)
{
    // Read but not raised: a download must not make a running search outdated.
    const int generation = generation_;
    change([&subtitle](SubtitleState& s) { s.downloadingId = subtitle.id; });
    QPointer<SubtitleController> self(this);
    const auto result = co_await download_->call(subtitle);
    // This false means outdated rather than failed, so the failure count stays as it is.
    if (!self || generation != generation_) co_return false;
    if (result.isSuccess()) {
        // One edit sets the subtitle, its cues and the zero offset, so listeners never see new
        // cues with the old shift.
        change([&](SubtitleState& s) {
            s.active = subtitle;
            s.cues = *result.value();
            s.offset = Micros(0);
            s.downloadingId.reset();
        });
        co_return true;
    }
    change([](SubtitleState& s) {
        // A count lets listeners tell a second failure in a row from the first. The active
        // subtitle and its cues stay in place.
        s.downloadFailures += 1;
        s.downloadingId.reset();
    });
    co_return false;
}

void SubtitleController::setLanguageFilter(const QString& code)
{
    // Stores the code only; the results in the state stay unfiltered.
    change([&code](SubtitleState& s) { s.languageFilter = code; });
}

void SubtitleController::clearExternal()
{
    // With no online subtitle active there is nothing to clear, so nothing is published.
    if (!state().active) return;
    change([](SubtitleState& s) {
        s.active.reset();
        s.cues.clear();
        s.offset = Micros(0);
    });
}

void SubtitleController::resetOffset()
{
    change([](SubtitleState& s) { s.offset = Micros(0); });
}

void SubtitleController::adjustOffset(Micros step)
{
    // Steps add up and stop at the limits: 100 ms below kMaxOffset, a step of 500 ms ends exactly
    // at kMaxOffset.
    change([step](SubtitleState& s) { s.offset = std::clamp(s.offset + step, -kMaxOffset, kMaxOffset); });
}

} // namespace tavelin
