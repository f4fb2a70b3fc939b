/*
 * Sends searches and downloads to the same backend function, told apart by the "action" in the
 * body, and converts the replies. Errors leave as exceptions, which OnlineSubtitleRepository turns
 * into failures.
 */
#include "app/player/subtitles/online_subtitle_api.h"

#include "app/core/errors.h"
#include "platform/backend/backend_client.h"

namespace tavelin {

QCoro::Task<QList<OnlineSubtitle>> OnlineSubtitleApi::search(SubtitleSearchQuery query)
{
    const json::value reply = co_await backend_->invokeFunction(kFunctionName, subtitleSearchBody(query));
    co_return readSubtitleSearchReply(reply);
}

QCoro::Task<QString> OnlineSubtitleApi::download(OnlineSubtitle subtitle)
{
    const json::value reply = co_await backend_->invokeFunction(kFunctionName, subtitleDownloadBody(subtitle));
    // The reply is the bare SRT text. An empty text passes here and is refused later for having no
    // cues.
    if (!reply.is_string()) throw AppError(QStringLiteral("FormatException: Unexpected subtitle download response"));
    co_return fromJsonString(reply.get_string());
}

} // namespace tavelin
