/*
 * Loads XMLTV guides on demand and keeps them in memory per source, answering programme queries
 * from what is held. A query goes through ensureGuide, which decides from the held state whether
 * to answer now, join a running load or start one; loadGuide then downloads, has the bytes parsed
 * in the background and replaces the state as a whole. Each load carries a token that must still
 * match its entry in loads_ before it may change the source's state. Coroutines hold their own
 * reference to alive_ to learn, after a wait, whether the store still exists.
 */
#include "app/providers/guide/xmltv_guide_store.h"

#include "app/content/decoding/gzip_inflater.h"
#include "app/core/background_work.h"
#include "app/core/errors.h"
#include "app/providers/guide/xmltv_parse_job.h"

#include <algorithm>

namespace tavelin {
namespace {

const QString kTag = QStringLiteral("PlaylistGuideService");
const QByteArray kUserAgent =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/122.0.0.0 Safari/537.36";

// Gives no set rather than an empty one when no usable id is left, because no set means that every
// channel is kept, while an empty set would ask for none.
std::optional<QSet<QString>> lowerCaseIds(const QStringList& ids)
{
    QSet<QString> lower;
    for (const QString& id : ids) {
        if (!id.isEmpty()) lower.insert(id.toLower());
    }
    if (lower.isEmpty()) return std::nullopt;
    return lower;
}

} // namespace

XmltvGuideStore::XmltvGuideStore(std::shared_ptr<AppLogger> logger, std::shared_ptr<Clock> clock, Fetch fetch, PlaylistLookup playlistLookup,
    qint64 decompressedCap)
    : logger_(std::move(logger)), clock_(std::move(clock)), fetch_(std::move(fetch)), playlistLookup_(std::move(playlistLookup)),
      decompressedCap_(decompressedCap)
{
}

// Takes the number of failures before the current one: 0 gives 120, 2 gives 480, and 3 gives 960,
// cut to 900. Capping the shift at 10 keeps a long run of failures from overflowing it.
std::int64_t XmltvGuideStore::retryDelaySeconds(int failures)
{
    return std::min<std::int64_t>(120LL << std::min(failures, 10), 900);
}

// The flag is shared with the running coroutines, so it outlives the store and can still be read
// by them.
XmltvGuideStore::~XmltvGuideStore() { *alive_ = false; }

// The pointer leads into states_ and holds only until that table next changes; don't keep it
// across a wait or the start of a load.
const XmltvGuideState* XmltvGuideStore::guideState(const QString& sourceKey) const
{
    const auto found = states_.constFind(sourceKey);
    return found == states_.constEnd() ? nullptr : &*found;
}

QCoro::Task<> XmltvGuideStore::join(std::shared_ptr<SharedLoad<bool>> load)
{
    // A load that ended before anyone waited (no address to load from) has
    // nothing left to join; running it again would start nothing.
    if (!load->isRunning()) co_return;
    std::function<QCoro::Task<bool>()> none;
    auto joining = load->run(std::move(none));
    co_await joining;
}

std::shared_ptr<SharedLoad<bool>> XmltvGuideStore::startLoad(const QString& sourceKey)
{
    // Counting starts at 1, so a load's token never equals the 0 of a default GuideLoad.
    const std::uint64_t token = ++nextToken_;
    auto load = std::make_shared<SharedLoad<bool>>();
    // Must be entered before the load runs: a load without an address can end straight away, and
    // it removes its own entry at the end. Entered afterwards, the finished load would stay in the
    // table and block later ones.
    loads_.insert(sourceKey, GuideLoad{token, load});
    std::function<QCoro::Task<bool>()> run = [this, sourceKey, token] { return loadGuide(sourceKey, token); };
    // Runs on its own; whoever waits joins it.
    (void)load->run(std::move(run));
    return load;
}

QCoro::Task<> XmltvGuideStore::ensureGuide(QString sourceKey)
{
    const auto running = loads_.constFind(sourceKey);
    std::shared_ptr<SharedLoad<bool>> inFlight = running != loads_.constEnd() ? running->load : nullptr;
    const XmltvGuideState* state = guideState(sourceKey);
    // No state means that nothing was loaded and no failure recorded, so there is nothing to show
    // and the caller waits.
    if (!state) {
        auto joining = join(inFlight ? inFlight : startLoad(sourceKey));
        co_await joining;
        co_return;
    }
    const Instant now = clock_->now();
    // The guide's age must be below 45 minutes; at exactly 45 it is due for a reload.
    const bool fresh = !state->failed && state->fetchedAt && now.microsecondsSince(*state->fetchedAt) < kFreshMicros;
    if (fresh) co_return;
    // A first load that failed at 12:00:00 is due again at 12:02:00 sharp. A call at 12:01 returns
    // at once, and the caller finds no programmes.
    const bool due = !state->retryAfter || !now.isBefore(*state->retryAfter);
    if (!due) co_return;
    // Read before startLoad, which may change states_ and leave `state` dangling.
    const bool holdsGuide = state->fetchedAt.has_value();
    if (!inFlight) inFlight = startLoad(sourceKey);
    // An older guide stays readable while the new one loads.
    if (holdsGuide) co_return;
    auto joining = join(inFlight);
    co_await joining;
}

QList<EpgProgram> XmltvGuideStore::programmesFor(const QString& sourceKey, const QString& channelId) const
{
    const XmltvGuideState* state = guideState(sourceKey);
    if (!state) return {};
    // An exact entry wins even if its list is empty; the lower-case table is consulted only when
    // the id itself is absent.
    if (const auto exact = state->programmesByChannel.constFind(channelId); exact != state->programmesByChannel.constEnd()) return *exact;
    return state->programmesByLowerChannel.value(channelId.toLower());
}

QCoro::Task<QList<EpgProgram>> XmltvGuideStore::panelGuideProgrammes(QString sourceKey, QString channelId,
    WantedChannelProvider channelProvider, QString xmltvUrl)
{
    if (channelId.isEmpty() || xmltvUrl.isEmpty()) co_return QList<EpgProgram>();
    // Registered before ensureGuide because the load reads both tables. A fresh guide already held
    // is not reloaded for a new address, which then waits for the next load.
    xmltvUrls_.insert(sourceKey, xmltvUrl);
    providers_.insert(sourceKey, std::move(channelProvider));
    // Copied before the wait, since afterwards the member itself may be gone.
    const std::shared_ptr<bool> alive = alive_;
    auto ensuring = ensureGuide(sourceKey);
    co_await ensuring;
    // The store may have gone with its service while the load ran (a guide
    // still loading at exit).
    if (!*alive) co_return QList<EpgProgram>();
    co_return programmesFor(sourceKey, channelId);
}

// Registers nothing: the load takes the address from playlistLookup_, unless the panel road has
// registered one for the same source, which comes first.
QCoro::Task<QList<EpgProgram>> XmltvGuideStore::playlistGuideProgrammes(QString sourceKey, QString channelId)
{
    if (channelId.isEmpty()) co_return QList<EpgProgram>();
    const std::shared_ptr<bool> alive = alive_;
    auto ensuring = ensureGuide(sourceKey);
    co_await ensuring;
    if (!*alive) co_return QList<EpgProgram>();
    co_return programmesFor(sourceKey, channelId);
}

// Loads nothing itself. Setting failed defeats the freshness test and clearing retryAfter lifts
// the back-off, so the next ensureGuide starts a load. The failure count stays, and a source
// without state needs no mark because it is loaded anyway.
void XmltvGuideStore::markGuideStale(const QString& sourceKey)
{
    const auto found = states_.find(sourceKey);
    if (found == states_.end()) return;
    found->failed = true;
    found->retryAfter.reset();
}

void XmltvGuideStore::forget(const QString& sourceKey)
{
    states_.remove(sourceKey);
    providers_.remove(sourceKey);
    xmltvUrls_.remove(sourceKey);
    // Without its entry a running load is no longer current, so its result is dropped. A load
    // started later has another token, which the old one cannot match.
    loads_.remove(sourceKey);
}

bool XmltvGuideStore::isCurrent(const QString& sourceKey, std::uint64_t token) const
{
    const auto found = loads_.constFind(sourceKey);
    return found != loads_.constEnd() && found->token == token;
}

// Asks the registered provider which channels to keep. No provider, a failing one, no answer and
// an answer of empty ids only all give no set, so a failure here costs the filter and not the
// guide.
QCoro::Task<std::optional<QSet<QString>>> XmltvGuideStore::providedChannels(QString sourceKey)
{
    // A copy, so that the function lives through the wait even if the table entry is replaced or
    // forgotten meanwhile.
    const WantedChannelProvider provider = providers_.value(sourceKey);
    if (!provider) co_return std::nullopt;
    std::optional<QSet<QString>> answer;
    try {
        auto asking = provider();
        answer = co_await asking;
    } catch (...) {
        logger_->logError(QStringLiteral("[EPG] Channel list for the guide unavailable, keeping every channel: ") +
                describeException(std::current_exception()),
            kTag);
        co_return std::nullopt;
    }
    if (!answer) co_return std::nullopt;
    co_return lowerCaseIds(QStringList(answer->cbegin(), answer->cend()));
}

QCoro::Task<bool> XmltvGuideStore::loadGuide(QString sourceKey, std::uint64_t token)
{
    const std::shared_ptr<bool> alive = alive_;
    bool stored = false;
    try {
        const std::optional<PlaylistGuideSource> playlist = playlistLookup_ ? playlistLookup_(sourceKey) : std::nullopt;
        QString url = xmltvUrls_.value(sourceKey);
        if (url.isEmpty() && playlist) url = playlist->guideUrl;
        // Without an address neither a guide nor a failure is recorded, so no back-off applies and
        // the next ensureGuide looks for an address again.
        if (!url.isEmpty()) {
            const HttpHeaders headers{{QByteArray("User-Agent"), kUserAgent}, {QByteArray("Accept"), QByteArray("*/*")}};
            auto fetching = fetch_(url, kDownloadCap, kLabel, headers);
            QByteArray bytes = co_await fetching;
            if (!*alive) co_return false;

            XmltvParseJob job;
            // The bytes decide, never the address: a ".gz" guide often arrives
            // already inflated.
            job.gzip = isGzip(bytes);
            // Moved only after the gzip check, which needs the bytes.
            job.bytes = std::move(bytes);
            job.cap = decompressedCap_;
            if (playlist) job.wanted = lowerCaseIds(playlist->channelIds);
            // The playlist's own ids come first; the provider is asked only when they give no set.
            if (!job.wanted) {
                auto asking = providedChannels(sourceKey);
                job.wanted = co_await asking;
                if (!*alive) co_return false;
            }
            job.window = GuideWindow::around(clock_->now());
            // The job, bytes included, moves into the function, so the background work captures
            // nothing of the store.
            auto parse = [job = std::move(job)]() mutable { return runXmltvParseJob(std::move(job)); };
            auto parsing = runInBackground(std::move(parse));
            XmltvParseOutput output = co_await parsing;
            if (!*alive) co_return false;

            // A load that was forgotten or superseded while it waited drops its output here.
            if (isCurrent(sourceKey, token)) {
                if (output.streamError) {
                    // A guide that broke before a single programme was kept is a
                    // failed load, so it is tried again after the back-off.
                    if (output.programmesKept == 0) throw AppError(*output.streamError);
                    // A partial guide is still stored as a success: with 300 programmes kept
                    // before the break, it counts as fresh for 45 minutes like a whole one.
                    logger_->logError(QStringLiteral("[EPG] XMLTV guide read only in part (") + *output.streamError + QStringLiteral("); kept ") +
                            QString::number(output.programmesKept) + QStringLiteral(" programmes"),
                        kTag);
                } else if (output.xmlErrors > 0) {
                    logger_->logError(QStringLiteral("[EPG] XMLTV guide read past ") + QString::number(output.xmlErrors) +
                            QStringLiteral(" XML error(s), the first at ") + output.firstXmlError,
                        kTag);
                }
                if (output.replacedSequences > 0) {
                    logger_->logError(QStringLiteral("[EPG] XMLTV guide had ") + QString::number(output.replacedSequences) +
                            QStringLiteral(" malformed UTF-8 sequence(s), replaced"),
                        kTag);
                }
                // Starting from a new state also resets the failure count, the retry time and the
                // failed mark.
                XmltvGuideState state;
                state.programmesByChannel = std::move(output.programmes.byChannel);
                state.programmesByLowerChannel = std::move(output.programmes.byLowerChannel);
                state.fetchedAt = clock_->now();
                states_.insert(sourceKey, std::move(state));
                stored = true;
            }
        }
    } catch (...) {
        // Comes before logger_ is touched, because that member goes with the store.
        if (!*alive) co_return false;
        logger_->logError(QStringLiteral("[EPG] XMLTV guide load failed: ") + describeException(std::current_exception()), kTag);
        if (isCurrent(sourceKey, token)) recordFailure(sourceKey);
    }
    // Reached after success, failure and a missing address alike. If the entry stayed, ensureGuide
    // would keep finding this finished load and never start another.
    if (isCurrent(sourceKey, token)) loads_.remove(sourceKey);
    co_return stored;
}

// Works on a copy of the held state, so an older guide keeps its programmes and load time. A
// source without one gets a state with no fetchedAt, which is what makes the back-off apply to it.
// The delay uses the count before this failure: the first waits 120 s, the third 480 s.
void XmltvGuideStore::recordFailure(const QString& sourceKey)
{
    XmltvGuideState state = states_.value(sourceKey);
    const int failures = state.failureCount;
    state.failureCount = failures + 1;
    state.retryAfter = clock_->now().addSeconds(retryDelaySeconds(failures));
    states_.insert(sourceKey, std::move(state));
}

} // namespace tavelin
