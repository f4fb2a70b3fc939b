#pragma once

#include <QString>

namespace tavelin {

// Addresses that come from a provider (playlist lines, portal links) reach
// the player only with one of these schemes: http, https, rtmp, rtmps, rtsp,
// udp, rtp, mms, mmsh. Anything else (a relative path, file:, a script
// scheme) would let a provider point the player at local files or at
// protocols it must not open for them.
bool isAllowedStreamUrl(const QString& url);

} // namespace tavelin
