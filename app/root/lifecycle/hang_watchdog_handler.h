#pragma once

#include "platform/embedding/method_channel.h"

#include <memory>

class QObject;

namespace tavelin {

class CrashReporter;

// The app's answer to the host's hang watchdog: "ping" is answered with true
// at once; "hangDetected" with an integer "duration_ms" sets the crash key
// "main_thread_hang_ms" and then records a non-fatal error
// "Main thread hang, ~<ms>ms", answering nothing. Anything else, and a
// "hangDetected" without an integer duration, records nothing.
MethodResult handleHangWatchdogCall(CrashReporter& reporter, const MethodCall& call);

// Installs that handler on the hang-watchdog channel. It runs on the thread
// of `context` (the UI thread, where an answer to "ping" shows that the
// thread is free) until `context` goes.
void registerHangWatchdogHandler(std::shared_ptr<CrashReporter> reporter, MethodMessenger& messenger, QObject* context);

} // namespace tavelin
