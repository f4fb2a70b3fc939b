#pragma once

#include "app/core/use_case.h"
#include "app/player/subtitles/online_subtitle_repository.h"

namespace tavelin {

// The hits for a query; a query that cannot be searched (or none) gives an
// empty list without asking the service.
class SearchOnlineSubtitles : public UseCase<SubtitleSearchQuery, QList<OnlineSubtitle>> {
public:
    SearchOnlineSubtitles(std::shared_ptr<OnlineSubtitleRepository> repository, std::shared_ptr<AppLogger> logger)
        : UseCase(std::move(logger)), repository_(std::move(repository)) {}

protected:
    QCoro::Task<Result<QList<OnlineSubtitle>>> execute(std::optional<SubtitleSearchQuery> query) override;

private:
    std::shared_ptr<OnlineSubtitleRepository> repository_;
};

// The cues of one hit.
class DownloadOnlineSubtitle : public UseCase<OnlineSubtitle, SubtitleCues> {
public:
    DownloadOnlineSubtitle(std::shared_ptr<OnlineSubtitleRepository> repository, std::shared_ptr<AppLogger> logger)
        : UseCase(std::move(logger)), repository_(std::move(repository)) {}

protected:
    QCoro::Task<Result<SubtitleCues>> execute(std::optional<OnlineSubtitle> subtitle) override;

private:
    std::shared_ptr<OnlineSubtitleRepository> repository_;
};

} // namespace tavelin
