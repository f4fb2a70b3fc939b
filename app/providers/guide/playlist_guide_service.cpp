/*
 * Downloads, parses and remembers one playlist per account and supplies the guide component with
 * downloads and channel ids. A request is answered from playlists_ where its rules allow;
 * otherwise loadShared joins a running load of the same URL or starts one. The load goes through
 * fetchPlaylist, which fills both playlists_ and streamTables_, and downloadAndParse, which parses
 * in the background. Playback then looks up addresses by stream id in the table, so a playlist
 * must have been loaded for the account first.
 */
#include "app/providers/guide/playlist_guide_service.h"

#include "app/content/decoding/gzip_inflater.h"
#include "app/core/background_work.h"
#include "app/core/errors.h"
#include "app/providers/m3u/m3u_playlist.h"
#include "app/providers/streams/stream_url_policy.h"

#include <limits>

namespace tavelin {
namespace {

const QString kTag = QStringLiteral("PlaylistGuideService");
constexpr int kNotesLogged = 20;

} // namespace

// Both callbacks keep this, so the service must stay at its address and outlive their use. As
// guides_ is built from logger_ and clock_, those members must be declared before it.
PlaylistGuideService::PlaylistGuideService(std::shared_ptr<AppLogger> logger, std::shared_ptr<Clock> clock, std::shared_ptr<Scheduler> scheduler)
    : logger_(std::move(logger)), clock_(std::move(clock)), http_(std::move(scheduler)),
      guides_(logger_, clock_,
          [this](QString url, qint64 cap, QString label, HttpHeaders headers) {
              return fetchCapped(std::move(url), cap, std::move(label), std::move(headers));
          },
          [this](const QString& accountKey) -> std::optional<PlaylistGuideSource> {
              const auto cached = playlists_.constFind(accountKey);
              if (cached == playlists_.constEnd()) return std::nullopt;
              // None means that no playlist is known for the account. A known playlist that names
              // no guide gives a source with an empty URL instead, and channels without an id add
              // nothing to the list.
              PlaylistGuideSource source{cached->result.guideUrl.value_or(QString()), {}};
              source.channelIds.reserve(cached->result.channels.size());
              for (const LiveStream& channel : cached->result.channels) {
                  if (channel.channelId && !channel.channelId->isEmpty()) source.channelIds.append(*channel.channelId);
              }
              return source;
          })
{
}

// The four entries belong to the same account key. Afterwards playlistEntry and cachedPlaylist
// give none for it until a playlist is stored again.
void PlaylistGuideService::forget(const QString& accountKey)
{
    playlists_.remove(accountKey);
    streamTables_.remove(accountKey);
    playlistLoads_.remove(accountKey);
    guides_.forget(accountKey);
}

QCoro::Task<QByteArray> PlaylistGuideService::fetchCapped(QString url, qint64 cap, QString label, HttpHeaders headers,
    std::function<bool(const HttpResponse& head)> endAtHead)
{
    // Thrown to leave the stream once the head has told enough. A type of its own keeps this
    // wanted end apart from real errors.
    struct EndedAtHead {};
    HttpRequest request;
    request.url = QUrl(url);
    request.headers = std::move(headers);
    // The caps measure what arrives: a body the server compresses on the fly
    // would otherwise be inflated before it is counted.
    request.headers.append(qMakePair(QByteArray("Accept-Encoding"), QByteArray("identity")));
    request.timeout = kDownloadTimeout;
    // The cap is applied below, with this download's own texts.
    request.maxBytes = std::numeric_limits<qint64>::max();

    QByteArray body;
    const std::function<void(const HttpResponse&)> onHead = [&](const HttpResponse& head) {
        // The status is checked before endAtHead, so an error page with a media content type is
        // still a failure. Other success codes, such as 206, are refused too.
        if (head.status != 200) {
            throw AppError(label + QStringLiteral(" fetch failed (") + QString::number(head.status) + u')');
        }
        if (endAtHead && endAtHead(head)) throw EndedAtHead{};
        bool known = false;
        // A missing or unreadable length leaves known false, and the limit is then enforced by
        // onData alone. A declared length over the cap fails before the body is collected.
        const qint64 length = head.header("Content-Length").trimmed().toLongLong(&known);
        if (known && length > cap) {
            throw AppError(label + QStringLiteral(" too large (") + QString::number(length) + QStringLiteral(" bytes)"));
        }
    };
    const std::function<void(QByteArrayView)> onData = [&](QByteArrayView piece) {
        // Checked before appending, so the body never grows past the cap. With a cap of 100 and 90
        // bytes held, a piece of 10 is accepted and a piece of 11 fails.
        if (body.size() + piece.size() > cap) {
            throw AppError(label + QStringLiteral(" too large (over ") + QString::number(cap) + QStringLiteral(" bytes)"));
        }
        body.append(piece);
    };
    try {
        auto streamTask = http_.stream(std::move(request), onHead, onData);
        const HttpResponse head = co_await streamTask;
        // A reply without a body may finish before its head was handed over.
        if (head.status != 200) onHead(head);
    } catch (const EndedAtHead&) {
        // The empty array alone does not tell an early end from an empty reply; the caller has to
        // know from its own endAtHead.
        co_return QByteArray();
    } catch (const HttpError& error) {
        // Only a timeout gets a text of its own; other HTTP errors go on unchanged.
        if (error.kind() == HttpErrorKind::timedOut) throw AppError(label + QStringLiteral(" download timed out"));
        throw;
    }
    co_return body;
}

QCoro::Task<M3uParseResult> PlaylistGuideService::fetchPlaylist(QString accountKey, QString url, QString defaultCategoryName)
{
    M3uParseResult result;
    // An address that already shows itself to be media needs no request: it becomes a playlist
    // with a single stream.
    if (isDirectMediaUrl(url)) {
        result = singleStreamPlaylist(url, defaultCategoryName);
    } else {
        auto downloadAndParseTask = downloadAndParse(url, defaultCategoryName);
        result = co_await downloadAndParseTask;
    }

    // Reached only after a successful load, so a failed one leaves the earlier playlist in place.
    // The time is taken after the download, which makes the reuse period start when the data
    // arrived.
    playlists_.insert(accountKey, CachedPlaylist{url, result, clock_->now()});

    // The channels find themselves by stream id; only addresses the player
    // may open are handed on (playlistEntry), the channel itself stays listed.
    int refused = 0;
    for (qsizetype i = 0; i < result.channels.size(); ++i) {
        if (!isAllowedStreamUrl(result.channels.url(i))) ++refused;
    }
    streamTables_.insert(accountKey, result.channels);
    if (refused > 0) {
        logger_->logIf(QStringLiteral("[M3U] ") + QString::number(refused) +
                QStringLiteral(" channel address(es) not playable: only http, https, rtmp, rtmps, rtsp, udp, rtp, mms and mmsh are opened"),
            kTag);
    }
    co_return result;
}

QCoro::Task<M3uParseResult> PlaylistGuideService::downloadAndParse(QString url, QString defaultCategoryName)
{
    PlaylistParseJob job;
    const QString label = QStringLiteral("Playlist");
    // A reply that is media itself (a live stream behind an address without
    // an extension) is not downloaded: the address is the one stream.
    QByteArray contentType;
    bool media = false;
    // The callback refers to locals of this coroutine, which stay alive while the download is
    // awaited. The content type is kept because playlistOfDownload needs it later.
    std::function<bool(const HttpResponse&)> endAtHead = [&](const HttpResponse& head) {
        contentType = head.header("Content-Type");
        media = isMediaContentType(contentType);
        return media;
    };
    auto fetchCappedTask = fetchCapped(url, kPlaylistDownloadCap, label, {}, std::move(endAtHead));
    job.bytes = co_await fetchCappedTask;
    // The download ended at its head, so there are no bytes to parse.
    if (media) co_return singleStreamPlaylist(url, defaultCategoryName);
    // Compression is judged from the bytes received, not from the URL or a header.
    job.gzip = isGzip(job.bytes);
    // The download cap counts compressed bytes only. A small gzip file can unpack to many times
    // its size, so the unpacked text has a limit of its own. All fields must be set before job is
    // moved into the background work below.
    job.decompressedCap = kDecompressedPlaylistCap;
    job.defaultCategoryName = defaultCategoryName;

    // Lambdas and braced values are named before co_await: g++ 12 destroys
    // such temporaries of an awaited expression twice.
    auto parse = [job = std::move(job)] { return parsePlaylistBytes(job); };
    auto runInBackgroundTask = runInBackground(std::move(parse));
    PlaylistParseOutput output = co_await runInBackgroundTask;
    logNotes(output.notes);
    co_return playlistOfDownload(std::move(output), url, contentType, defaultCategoryName);
}

void PlaylistGuideService::logNotes(const QStringList& notes) const
{
    // With 25 notes the first 20 are logged, followed by one line saying that 5 more were left
    // out, so a badly formed playlist cannot flood the log.
    for (qsizetype i = 0; i < notes.size() && i < kNotesLogged; ++i) logger_->logIf(QStringLiteral("[M3U] ") + notes[i], kTag);
    if (notes.size() > kNotesLogged) {
        logger_->logIf(QStringLiteral("[M3U] ") + QString::number(notes.size() - kNotesLogged) + QStringLiteral(" more playlist lines left out in part"), kTag);
    }
}

QCoro::Task<M3uParseResult> PlaylistGuideService::playlistFor(QString accountKey, QString defaultCategoryName, QString url)
{
    const auto cached = playlists_.constFind(accountKey);
    // Age plays no part here, unlike in loadPlaylist: a stored playlist is good enough as long as
    // its URL is the one asked for.
    if (cached != playlists_.constEnd() && cached->url == url) co_return cached->result;
    auto loadSharedTask = loadShared(accountKey, url, defaultCategoryName);
    co_return co_await loadSharedTask;
}

QCoro::Task<M3uParseResult> PlaylistGuideService::loadPlaylist(QString accountKey, QString defaultCategoryName, QString url, bool force)
{
    // A forced load skips the stored playlist whatever its age, yet it still joins a load of the
    // same URL that is already running.
    if (force) {
        // A playlist loaded again may name another guide, or the same one renewed.
        markGuideStale(accountKey);
    } else {
        const auto cached = playlists_.constFind(accountKey);
        // Three things must hold for reuse: a stored playlist, the same URL and an age below the
        // limit. At exactly kPlaylistReuseMicros it is loaded again.
        if (cached != playlists_.constEnd() && cached->url == url &&
            clock_->now().microsecondsSince(cached->loadedAt) < kPlaylistReuseMicros) {
            co_return cached->result;
        }
    }
    auto loadSharedTask = loadShared(accountKey, url, defaultCategoryName);
    co_return co_await loadSharedTask;
}

QCoro::Task<M3uParseResult> PlaylistGuideService::loadShared(QString accountKey, QString url, QString defaultCategoryName)
{
    const auto running = playlistLoads_.constFind(accountKey);
    // The URL is compared because an account has one slot: a load of its former address must not
    // answer for the new one.
    if (running != playlistLoads_.constEnd() && running->url == url && running->load->isRunning()) {
        // A copy of the pointer is needed, since the slot may be erased or replaced during the
        // wait, leaving the iterator invalid.
        const std::shared_ptr<SharedLoad<M3uParseResult>> load = running->load;
        // A caller that joins brings no work of its own. This relies on the check that the load is
        // running, with no wait between that check and run.
        std::function<QCoro::Task<M3uParseResult>()> none;
        auto runTask = load->run(std::move(none));
        co_return co_await runTask;
    }
    // The token names the owner of the slot. If load 1 is still running when another URL starts
    // load 2, load 1 later finds token 2 in the slot and leaves it alone.
    const std::uint64_t token = ++nextLoadToken_;
    auto load = std::make_shared<SharedLoad<M3uParseResult>>();
    // Stored before the work starts, so a request that arrives during the download finds it. The
    // local pointer keeps the load alive after its slot is gone.
    playlistLoads_.insert(accountKey, PlaylistLoad{url, token, load});
    std::function<QCoro::Task<M3uParseResult>()> fetch = [this, accountKey, url, defaultCategoryName, token]() -> QCoro::Task<M3uParseResult> {
        std::optional<M3uParseResult> result;
        std::exception_ptr error;
        try {
            auto fetchPlaylistTask = fetchPlaylist(accountKey, url, defaultCategoryName);
            result.emplace(co_await fetchPlaylistTask);
        } catch (...) {
            // The error is held back so that the slot is freed after a failure as well. Rethrowing
            // it afterwards passes it on to the load.
            error = std::current_exception();
        }
        // A load for another URL may have taken the slot meanwhile.
        const auto entry = playlistLoads_.constFind(accountKey);
        if (entry != playlistLoads_.constEnd() && entry->token == token) playlistLoads_.erase(entry);
        if (error) std::rethrow_exception(error);
        co_return std::move(*result);
    };
    auto runTask = load->run(std::move(fetch));
    co_return co_await runTask;
}

std::optional<PlaylistEntry> PlaylistGuideService::playlistEntry(const QString& accountKey, const QString& streamId) const
{
    const auto table = streamTables_.constFind(accountKey);
    if (table == streamTables_.constEnd()) return std::nullopt;
    const std::optional<qsizetype> index = table->indexOfStreamId(streamId);
    // None covers three cases: no table for the account, no channel with this stream id, and an
    // address that may not be opened.
    if (!index) return std::nullopt;
    // The request headers travel with the address, as both come from the same row of the table.
    PlaylistEntry entry{table->url(*index), table->httpHeaders(*index)};
    if (!isAllowedStreamUrl(entry.url)) return std::nullopt;
    return entry;
}

// Gives a copy whatever its age or URL and never starts a load. The caller can judge both from the
// loadedAt and url stored with it.
std::optional<CachedPlaylist> PlaylistGuideService::cachedPlaylist(const QString& accountKey) const
{
    const auto cached = playlists_.constFind(accountKey);
    if (cached == playlists_.constEnd()) return std::nullopt;
    return *cached;
}

} // namespace tavelin
