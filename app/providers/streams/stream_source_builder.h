#pragma once

#include "app/content/accounts/provider_endpoint.h"
#include "app/core/app_logger.h"
#include "app/core/result.h"
#include "app/core/use_case.h"
#include "app/providers/streams/stream_source.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace tavelin {

class PlaylistGuideService;
class StalkerPortalClient;
class Translator;

// The name of the playlist group of channels without one: the translation of
// "category_uncategorized", "Uncategorized" while it has none.
QString uncategorizedLabel(const Translator& translator);

// Picks the road by the account's kind: panel address templates, the
// account's playlist entry (loading the playlist when it is not at hand), or
// a portal link.
class StreamSourceBuilder {
public:
    // `uncategorizedLabel` names the group of playlist channels without one.
    StreamSourceBuilder(std::shared_ptr<PlaylistGuideService> playlists, std::shared_ptr<StalkerPortalClient> portals,
        std::function<QString()> uncategorizedLabel, std::shared_ptr<AppLogger> logger);

    QCoro::Task<Result<StreamSource>> buildStreamSource(ProviderEndpoint endpoint, QString contentType, QString streamId, QString extensions,
        QString title, std::optional<std::int64_t> durationSecs);

private:
    QCoro::Task<Result<StreamSource>> playlistSource(ProviderEndpoint endpoint, QString contentType, QString streamId, QString title);
    QCoro::Task<Result<StreamSource>> portalSource(ProviderEndpoint endpoint, QString contentType, QString streamId, QString title,
        std::optional<std::int64_t> durationSecs);

    std::shared_ptr<PlaylistGuideService> playlists_;
    std::shared_ptr<StalkerPortalClient> portals_;
    std::function<QString()> uncategorizedLabel_;
    std::shared_ptr<AppLogger> logger_;
};

class GetStreamSource : public UseCase<StreamSourceParams, StreamSource> {
public:
    GetStreamSource(std::shared_ptr<StreamSourceBuilder> builder, std::shared_ptr<AppLogger> logger)
        : UseCase(std::move(logger)), builder_(std::move(builder)) {}

protected:
    QCoro::Task<Result<StreamSource>> execute(std::optional<StreamSourceParams> params) override;

private:
    std::shared_ptr<StreamSourceBuilder> builder_;
};

} // namespace tavelin
