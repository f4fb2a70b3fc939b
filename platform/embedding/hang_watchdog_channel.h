#pragma once

#include <QString>

namespace tavelin {

// The channel on which the host program watches the app's UI thread: the
// host sends "ping" once a second and "hangDetected" {"duration_ms": …}
// after a late answer; the app answers "ping" at once.
inline const QString kHangWatchdogChannel = QStringLiteral("com.tavelin.iptv/hang_watchdog");
inline const QString kHangWatchdogPing = QStringLiteral("ping");
inline const QString kHangWatchdogHangDetected = QStringLiteral("hangDetected");
inline const QString kHangWatchdogDurationKey = QStringLiteral("duration_ms");

} // namespace tavelin
