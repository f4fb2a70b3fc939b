#pragma once

#include "platform/embedding/method_channel.h"

#include <QCoroTask>

namespace tavelin {

// Sends a call and waits for its answer, which arrives on `context`'s
// thread. The caller keeps `context` alive until the answer has come: the
// messenger delivers nothing to a context that is gone.
QCoro::Task<MethodResult> callChannel(const MethodChannel& channel, QString method, QVariant arguments, QObject* context);

} // namespace tavelin
