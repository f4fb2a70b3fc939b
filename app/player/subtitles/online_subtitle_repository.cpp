/*
 * Turns service calls into results that carry a failure instead of an exception, and downloaded
 * text into cues. A download passes the cache lookup, the request, the length check, the parse and
 * the cue checks in that order. Only cues that pass all of them are remembered, so a refused
 * subtitle is requested again the next time.
 */
#include "app/player/subtitles/online_subtitle_repository.h"

#include "app/core/errors.h"
#include "app/player/subtitles/srt_parser.h"

namespace tavelin {

QCoro::Task<Result<QList<OnlineSubtitle>>> OnlineSubtitleRepository::search(SubtitleSearchQuery query)
{
    try {
        co_return Result<QList<OnlineSubtitle>>::success(co_await api_->search(std::move(query)));
    } catch (...) {
        // The exception's own description goes to the log; the caller gets only the fixed text
        // below.
        logger_->logError(QStringLiteral("Subtitle search failed: ") + describeException(std::current_exception()), kLogTag);
    }
    co_return Result<QList<OnlineSubtitle>>::failure(QStringLiteral("Subtitle search failed"));
}

QCoro::Task<Result<SubtitleCues>> OnlineSubtitleRepository::download(OnlineSubtitle subtitle)
{
    // The cues are copied out at once, because the pointer leads into cache_ and does not outlast
    // a later change to it.
    if (const SubtitleCues* hit = cached(subtitle.id)) co_return Result<SubtitleCues>::success(*hit);
    try {
        const QString text = co_await api_->download(subtitle);
        // Checked before the parse, so an oversized text costs none; exactly 1,500,000 characters
        // still pass.
        if (text.size() > kMaxDownloadLength) {
            logger_->logError(QStringLiteral("Subtitle rejected: %1 characters").arg(text.size()), kLogTag);
            co_return Result<SubtitleCues>::failure(QStringLiteral("Subtitle is too large"));
        }
        SubtitleCues cues = co_await parseSrt(text);
        // The parser skips what it cannot read instead of failing, so a text without any usable
        // cue ends here.
        if (cues.isEmpty()) co_return Result<SubtitleCues>::failure(QStringLiteral("Subtitle is empty"));
        // The parser stops at cue 20,001, so a count above the limit means the list may be cut
        // short.
        if (cues.size() > kSrtCueLimit) {
            logger_->logError(QStringLiteral("Subtitle rejected: more than %1 cues").arg(kSrtCueLimit), kLogTag);
            co_return Result<SubtitleCues>::failure(QStringLiteral("Subtitle is too large"));
        }
        // The cache takes a copy, so this must come before the move into the result.
        remember(subtitle.id, cues);
        co_return Result<SubtitleCues>::success(std::move(cues));
    } catch (...) {
        logger_->logError(QStringLiteral("Subtitle download failed: ") + describeException(std::current_exception()), kLogTag);
    }
    co_return Result<SubtitleCues>::failure(QStringLiteral("Subtitle download failed"));
}

const SubtitleCues* OnlineSubtitleRepository::cached(const QString& id)
{
    for (qsizetype i = 0; i < cache_.size(); ++i) {
        if (cache_[i].first != id) continue;
        // A hit becomes the most recently used entry.
        cache_.move(i, cache_.size() - 1);
        return &cache_.last().second;
    }
    return nullptr;
}

void OnlineSubtitleRepository::remember(const QString& id, SubtitleCues cues)
{
    // Two downloads of one id can overlap and both miss the cache; removing the earlier entry
    // keeps ids unique.
    cache_.removeIf([&id](const auto& entry) { return entry.first == id; });
    // The end of the list is the most recently used side, so a ninth entry pushes out the first.
    cache_.append({id, std::move(cues)});
    while (cache_.size() > kCacheSize) cache_.removeFirst();
}

} // namespace tavelin
