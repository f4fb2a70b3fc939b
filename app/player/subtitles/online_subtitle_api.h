#pragma once

#include "app/player/subtitles/online_subtitle.h"

#include <QCoroTask>

#include <memory>

namespace tavelin {

class BackendClient;

// The service's edge function "subtitles": a search by query, and the
// download of one hit as SRT text.
class OnlineSubtitleApi {
public:
    static inline const QString kFunctionName = QStringLiteral("subtitles");

    explicit OnlineSubtitleApi(std::shared_ptr<BackendClient> backend) : backend_(std::move(backend)) {}
    virtual ~OnlineSubtitleApi() = default;

    // Throws AppError "FormatException: Unexpected subtitle search response"
    // for a reply without a list; errors of the call itself pass through.
    virtual QCoro::Task<QList<OnlineSubtitle>> search(SubtitleSearchQuery query);
    // Throws AppError "FormatException: Unexpected subtitle download
    // response" when the reply is not a text.
    virtual QCoro::Task<QString> download(OnlineSubtitle subtitle);

private:
    std::shared_ptr<BackendClient> backend_;
};

} // namespace tavelin
