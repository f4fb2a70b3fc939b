#pragma once

#include "platform/embedding/method_channel.h"

#include <QString>

#include <memory>

namespace tavelin {

// The channels on which the player talks to native code on the platforms
// that have it. The desktop host serves none of them.
inline const QString kNativePlayerChannelPrefix = QStringLiteral("com.tavelin.iptv/tv_player/");
inline const QString kNativePlayerViewType = QStringLiteral("com.tavelin.iptv/tv_player");
inline const QString kPictureInPictureChannel = QStringLiteral("com.tavelin.iptv/picture_in_picture");
inline const QString kNativeHdrTestChannel = QStringLiteral("com.tavelin.iptv/native_hdr_test");

// The two directions of those channels: the native side answers the app's
// calls on `toNative`, and the app answers the native side's on `toApp`.
struct NativeMessengers {
    std::shared_ptr<MethodMessenger> toNative = std::make_shared<MethodMessenger>();
    std::shared_ptr<MethodMessenger> toApp = std::make_shared<MethodMessenger>();
};

} // namespace tavelin
