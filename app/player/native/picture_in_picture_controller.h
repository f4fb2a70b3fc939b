#pragma once

#include "app/player/native/picture_in_picture.h"
#include "app/player/native/picture_in_picture_channel.h"

#include <QObject>

#include <chrono>
#include <memory>
#include <optional>

namespace tavelin {

// The application's picture-in-picture: the platform's state and its
// channel, created with the first controller. The desktop never reports
// support, so its state stays all false and nothing is sent.
class PictureInPictureService : public QObject {
    Q_OBJECT
public:
    explicit PictureInPictureService(NativeMessengers messengers, QObject* parent = nullptr);

    PictureInPictureChannel& channel();
    bool hasChannel() const { return channel_ != nullptr; }
    // The platform's flags; `available` is each controller's own.
    const PictureInPictureState& state() const { return state_; }
    // For a platform that has picture-in-picture.
    void report(const PictureInPictureState& state);

Q_SIGNALS:
    void stateChanged();

private:
    NativeMessengers messengers_;
    std::unique_ptr<PictureInPictureChannel> channel_;
    PictureInPictureState state_;
};

// One player screen's picture-in-picture: tells the platform what the video
// is, its progress while the platform shows it, and enters or leaves.
class PictureInPictureController : public QObject {
    Q_OBJECT
public:
    explicit PictureInPictureController(std::shared_ptr<PictureInPictureService> service, QObject* parent = nullptr);
    ~PictureInPictureController() override;

    PictureInPictureState state() const;

    void updateFrame(const PictureInPictureFrameInput& input);
    void updateProgress(std::chrono::milliseconds position, std::chrono::milliseconds duration);
    // After each frame the app drew.
    void frameDrawn();
    QCoro::Task<> toggle();
    void close();

Q_SIGNALS:
    void availableChanged(bool available);
    // The platform's flags or this controller's availability changed.
    void stateChanged();

private:
    bool supported() const { return service_->state().supported; }

    std::shared_ptr<PictureInPictureService> service_;
    bool open_ = true;
    bool available_ = false;
    bool drawnSent_ = false;
    std::optional<PictureInPictureFrameInput> input_;
    std::optional<PictureInPictureConfig> sentConfig_;
    std::optional<std::pair<qint64, qint64>> sentProgressSeconds_;
};

} // namespace tavelin
