/*
 * Decides what the platform is told about a player's video and when. The service holds the flags
 * and the single channel that controllers share, while each controller keeps its own availability
 * and remembers what it last sent, so repeated input causes no repeated calls. State read from a
 * controller is the service's flags with that controller's availability put in. Once close() has
 * run, the controller's update, draw and toggle methods do nothing.
 */
#include "app/player/native/picture_in_picture_controller.h"

namespace tavelin {

PictureInPictureService::PictureInPictureService(NativeMessengers messengers, QObject* parent)
    : QObject(parent), messengers_(std::move(messengers))
{
}

PictureInPictureChannel& PictureInPictureService::channel()
{
    // Built on the first call and kept for the service's lifetime, so the returned reference is
    // valid as long as the service is.
    if (!channel_) channel_ = std::make_unique<PictureInPictureChannel>(messengers_);
    return *channel_;
}

void PictureInPictureService::report(const PictureInPictureState& state)
{
    if (state == state_) return;
    // Stored before the signal, so a listener that reads state() sees the new flags.
    state_ = state;
    Q_EMIT stateChanged();
}

PictureInPictureController::PictureInPictureController(std::shared_ptr<PictureInPictureService> service, QObject* parent)
    : QObject(parent), service_(std::move(service))
{
    // Creates the channel now, which installs its handler, so platform calls can arrive before the
    // app has sent anything.
    service_->channel();
    connect(service_.get(), &PictureInPictureService::stateChanged, this, &PictureInPictureController::stateChanged);
}

PictureInPictureController::~PictureInPictureController() = default;

PictureInPictureState PictureInPictureController::state() const
{
    PictureInPictureState state = service_->state();
    state.available = available_;
    return state;
}

void PictureInPictureController::updateFrame(const PictureInPictureFrameInput& input)
{
    // input_ is recorded only further down. Input turned away here for lack of support is
    // therefore not taken as a repeat when it comes again after support is reported.
    if (input_ == input || !open_ || !supported()) return;
    // While showing, a frame without a picture is the platform's resize, not the end of the video.
    if (service_->state().active && (input.width < 1 || input.height < 1) && !input.blocked) return;
    input_ = input;
    const bool available = input.width >= 1 && input.height >= 1 && !input.blocked;
    if (available != available_) {
        available_ = available;
        Q_EMIT availableChanged(available);
        Q_EMIT stateChanged();
    }
    // A blocked 1920x1080 video that is playing gives false, false, true as the first three
    // values: the playing flag is passed on as it is, only the first two depend on availability.
    const PictureInPictureConfig config{available, available && input.playing, input.playing, input.seekable, input.width, input.height,
        input.frame, {}};
    // Different inputs can give the same configuration, such as a 0x0 frame that becomes blocked.
    if (sentConfig_ == config) return;
    sentConfig_ = config;
    service_->channel().configure(config);
}

void PictureInPictureController::updateProgress(std::chrono::milliseconds position, std::chrono::milliseconds duration)
{
    if (!open_ || !supported() || !service_->state().nativeWindow) return;
    // Limits calls to one per change of whole second: positions 61200 ms and 61900 ms both give
    // 61, so the second is dropped if the duration's second is unchanged too. The call itself
    // carries full milliseconds.
    const std::pair<qint64, qint64> seconds{position.count() / 1000, duration.count() / 1000};
    if (sentProgressSeconds_ == seconds) return;
    sentProgressSeconds_ = seconds;
    service_->channel().progress(position, duration);
}

void PictureInPictureController::frameDrawn()
{
    if (drawnSent_ || !open_) return;
    const PictureInPictureState current = service_->state();
    // Returns before drawnSent_ is set, so frames drawn before the mode is active do not use up
    // the one call.
    if (!current.active || current.nativeWindow) return;
    drawnSent_ = true;
    service_->channel().drawn();
}

QCoro::Task<> PictureInPictureController::toggle()
{
    if (!open_) co_return;
    // Leaving does not depend on availability, entering does.
    if (service_->state().active) {
        service_->channel().exit();
    } else if (available_) {
        co_await service_->channel().enter();
    }
}

void PictureInPictureController::close()
{
    if (!open_) return;
    // Cleared first, so a signal raised during the steps below cannot lead to another update being
    // sent.
    open_ = false;
    if (!supported()) return;
    if (service_->state().active) service_->channel().exit();
    service_->channel().configure(PictureInPictureConfig::reset());
}

} // namespace tavelin
