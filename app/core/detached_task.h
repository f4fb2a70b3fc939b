#pragma once

#include <QCoroTask>
#include <QString>

#include <exception>
#include <functional>

namespace tavelin {

// Receives errors that escape a task nobody awaits, with the stack where they
// were caught. Crash reporting installs one at start-up.
using UncaughtAsyncErrorHandler = std::function<void(std::exception_ptr error, const QString& stack)>;

void setUncaughtAsyncErrorHandler(UncaughtAsyncErrorHandler handler);
// Hands the error to the installed handler; without one it is logged.
void reportUncaughtAsyncError(std::exception_ptr error);

// Starts work without waiting for it. QCoro drops the exception of a task
// nobody awaits, so this wrapper catches it at the top and reports it.
void startDetached(QCoro::Task<> task);

} // namespace tavelin
