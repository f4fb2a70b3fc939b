#pragma once

#include "app/core/app_logger.h"
#include "app/core/result.h"
#include "app/player/subtitles/online_subtitle_api.h"
#include "app/player/subtitles/subtitle_cue.h"

#include <QCoroTask>

#include <memory>
#include <utility>

namespace tavelin {

// Searches and downloads online subtitles. A download is refused when its
// text is over kMaxDownloadLength characters or it has more than 20,000 cues;
// the last kCacheSize parsed downloads are kept in memory, so choosing one
// again costs no request and no parse.
class OnlineSubtitleRepository {
public:
    static inline const QString kLogTag = QStringLiteral("OnlineSubtitleRepository");
    static constexpr qsizetype kMaxDownloadLength = 1'500'000;
    static constexpr qsizetype kCacheSize = 8;

    OnlineSubtitleRepository(std::shared_ptr<OnlineSubtitleApi> api, std::shared_ptr<AppLogger> logger)
        : api_(std::move(api)), logger_(std::move(logger)) {}

    // Fails with "Subtitle search failed".
    QCoro::Task<Result<QList<OnlineSubtitle>>> search(SubtitleSearchQuery query);
    // Fails with "Subtitle is too large", "Subtitle is empty" or "Subtitle
    // download failed".
    QCoro::Task<Result<SubtitleCues>> download(OnlineSubtitle subtitle);

private:
    const SubtitleCues* cached(const QString& id);
    void remember(const QString& id, SubtitleCues cues);

    std::shared_ptr<OnlineSubtitleApi> api_;
    std::shared_ptr<AppLogger> logger_;
    // Least recently used first.
    QList<std::pair<QString, SubtitleCues>> cache_;
};

} // namespace tavelin
