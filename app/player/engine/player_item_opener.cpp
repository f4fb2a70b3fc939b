/*
 * Turns a queue index into a running playback: it requests the item's stream source and its resume
 * position side by side, then hands both to the player controller as one open request. Each open
 * takes a new sequence number, and after a wait the open goes on only if this object still exists,
 * is mounted and no newer open has begun. A source that cannot be had ends as an error on the
 * controller instead of an open.
 */
#include "app/player/engine/player_item_opener.h"

#include "app/kit/localization/translator.h"
#include "app/player/engine/player_controller.h"
#include "app/providers/streams/stream_source_builder.h"

namespace tavelin {
namespace {

// In microseconds, so 10 s; a resume at 9.9 s leaves no pending notice.
constexpr Micros kResumeNoticeFrom{10'000'000};

// Wraps a known position as a task, so that it can be awaited just like a real lookup.
QCoro::Task<Micros> ready(Micros position) { co_return position; }

// The language of the interface, as a bare code ("de" for "de_DE").
QString interfaceLanguage(const Translator* translator)
{
    if (!translator) return QString();
    return translator->locale().section(u'_', 0, 0).section(u'-', 0, 0).toLower();
}

} // namespace

PlayerItemOpener::PlayerItemOpener(PlayerQueue queue, std::shared_ptr<GetStreamSource> getStreamSource, PlayerController& controller,
    std::shared_ptr<Translator> translator, Hooks hooks)
    : queue_(std::move(queue)), getStreamSource_(std::move(getStreamSource)), controller_(controller), translator_(std::move(translator)),
      hooks_(std::move(hooks))
{
}

PlayerItemOpener::~PlayerItemOpener() { *alive_ = false; }

StreamType PlayerItemOpener::streamType() const { return streamTypeFromValue(queue_.contentType); }

bool PlayerItemOpener::superseded(int sequence) const { return !mounted_ || sequence != sequence_; }

QCoro::Task<> PlayerItemOpener::playItemAt(int index)
{
    // An index whose source failed is still the current one, so only openItemAt tries it again.
    if (currentIndex_ == index) co_return;
    co_await openItemAt(index);
}

QCoro::Task<> PlayerItemOpener::openItemAt(int index, std::optional<Micros> resumePosition)
{
    // The local copy of the token outlives this object, so it must be tested before any member is
    // read after a wait.
    std::shared_ptr<bool> alive = alive_;
    if (!mounted_ || !account_ || index < 0 || index >= queue_.items.size()) co_return;
    const int sequence = ++sequence_;
    // Going from 2 to 5 stores 2; opening 5 again keeps that 2.
    if (currentIndex_ != index) previousIndex_ = currentIndex_;
    currentIndex_ = index;
    pendingResumeNotice_.reset();

    const PlayerQueueItem item = queue_.items.at(index);
    const StreamType type = streamType();
    if (hooks_.prepareItem) hooks_.prepareItem(index, item, type);

    // The resume lookup runs while the source is requested.
    QCoro::Task<Micros> resume = resumePosition ? ready(*resumePosition)
        : hooks_.lookupResume && type != StreamType::live ? hooks_.lookupResume(item, type)
                                                          : ready(Micros(0));
    StreamSourceParams params{account_->endpoint(), wireText(type), item.id, item.containerExtension, item.title, item.durationSecs};
    std::optional<StreamSourceParams> request = std::move(params);
    const Result<StreamSource> source = co_await getStreamSource_->call(std::move(request));
    if (!*alive || superseded(sequence)) {
        // Let the lookup finish on its own; its result is not needed.
        co_await std::move(resume);
        co_return;
    }
    if (!source.isSuccess()) {
        const QString message = translator_ ? translator_->t(QStringLiteral("player_error_source_unavailable"))
                                            : QStringLiteral("player_error_source_unavailable");
        controller_.setError(message, PlayerFailureCode::sourceUnavailable);
        co_await std::move(resume);
        co_return;
    }
    // Set once a source is found, even if a newer open overtakes this one during the resume wait.
    hasOpened_ = true;
    const Micros position = co_await std::move(resume);
    if (!*alive || superseded(sequence)) co_return;
    if (type != StreamType::live && position >= kResumeNoticeFrom) pendingResumeNotice_ = position;

    const StreamSource& found = *source.value();
    PlayerOpenRequest open;
    open.primaryUrl = found.url;
    open.fallbackUrls = found.fallbackUrls;
    open.headers = found.headers;
    open.preferredLanguage = interfaceLanguage(translator_.get());
    open.streamId = item.id;
    open.streamType = type;
    open.resumePosition = position;
    if (type == StreamType::series) open.seriesId = queue_.seriesId;
    co_await controller_.open(std::move(open));
}

} // namespace tavelin
