#include "app/providers/streams/stream_source.h"

#include "app/core/errors.h"
#include "app/core/redaction.h"
#include "app/providers/xtream/xtream_stream_urls.h"

namespace tavelin {
namespace {

QString quoted(const QString& text) { return u'"' + text + u'"'; }

} // namespace

Result<StreamSource> xtreamStreamSource(const ProviderEndpoint& endpoint, const QString& contentType, const QString& streamId,
    const QString& extensions, const QString& title, std::optional<std::int64_t> durationSecs)
{
    bool numeric = false;
    const qlonglong id = streamId.toLongLong(&numeric, 10);
    if (!numeric || id <= 0) {
        return Result<StreamSource>::failure(QStringLiteral("Invalid stream id ") + quoted(streamId) + QStringLiteral(" for ") + contentType);
    }
    try {
        QStringList urls;
        if (contentType == u"movie" || contentType == u"series") {
            urls = xtreamVodUrlCandidates(endpoint, extensions, contentType, id);
        } else if (contentType == u"live") {
            urls = xtreamLiveUrlCandidates(endpoint, id);
        }
        if (urls.isEmpty()) return Result<StreamSource>::failure(QStringLiteral("Unknown content type ") + quoted(contentType));
        const QString first = urls.takeFirst();
        return Result<StreamSource>::success(StreamSource{streamId, contentType, title, first, urls, durationSecs, {}});
    } catch (...) {
        return Result<StreamSource>::failure(
            QStringLiteral("Error building stream source: ") + redactSensitiveText(describeException(std::current_exception())));
    }
}

} // namespace tavelin
