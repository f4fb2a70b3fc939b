/*
 * Guards the repository against missing input: a search with nothing to search by succeeds without
 * hits, so it never shows as a failed search, while a download without a subtitle is a failure.
 */
#include "app/player/subtitles/online_subtitle_use_cases.h"

namespace tavelin {

QCoro::Task<Result<QList<OnlineSubtitle>>> SearchOnlineSubtitles::execute(std::optional<SubtitleSearchQuery> query)
{
    if (!query || !query->isUsable()) co_return Result<QList<OnlineSubtitle>>::success({});
    co_return co_await repository_->search(std::move(*query));
}

QCoro::Task<Result<SubtitleCues>> DownloadOnlineSubtitle::execute(std::optional<OnlineSubtitle> subtitle)
{
    if (!subtitle) co_return Result<SubtitleCues>::failure(QStringLiteral("Subtitle is required"));
    co_return co_await repository_->download(std::move(*subtitle));
}

} // namespace tavelin
