#pragma once

#include "app/core/running_requests.h"

#include <QCoreApplication>

namespace tavelin::testing {

// As the program does at its end: the requests a test left running (a load
// started on its own, a feed's read) end while the objects they resume into
// are still there. Gone first, those would leave the frames waiting on the
// requests for good, or a late reply would resume into what is gone.
inline void endRequestsLeftRunning()
{
    abortRunningRequestsOfThisThread();
    QCoreApplication::processEvents();
}

} // namespace tavelin::testing
