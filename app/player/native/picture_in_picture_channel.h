#pragma once

#include "app/player/native/picture_in_picture.h"
#include "app/player/native/native_channels.h"

#include <QCoroTask>
#include <QObject>

#include <chrono>

namespace tavelin {

// The app's side of the platform's picture-in-picture channel. Every call
// but "enter" ignores its failure; "enter" answers whether the platform
// entered (no answer and a failure count as no).
class PictureInPictureChannel : public QObject {
    Q_OBJECT
public:
    explicit PictureInPictureChannel(const NativeMessengers& messengers, QObject* parent = nullptr);
    ~PictureInPictureChannel() override;

    void drawn() const;
    void progress(std::chrono::milliseconds position, std::chrono::milliseconds duration) const;
    void configure(const PictureInPictureConfig& config) const;
    QCoro::Task<bool> enter();
    void exit() const;

Q_SIGNALS:
    void modeChanged(bool active);
    void transitioningChanged(bool transitioning);
    void actionRequested(tavelin::PictureInPictureAction action);

private:
    void handle(const MethodCall& call);

    MethodChannel toNative_;
    MethodChannel toApp_;
};

} // namespace tavelin
