#pragma once

#include "app/core/result.h"
#include "platform/embedding/method_channel.h"

#include <QCoroTask>

namespace tavelin {

inline const QString kNativeTestUnavailable = QStringLiteral("Native test unavailable");

// Closes the platform's HDR test screen: success true, the platform's error
// code, or "Native test unavailable" where nothing serves the channel.
QCoro::Task<Result<bool>> closeNativeHdrTest(std::shared_ptr<MethodMessenger> toNative, QObject* context);

} // namespace tavelin
