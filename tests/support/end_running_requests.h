#pragma once

#include "app/core/running_requests.h"

#include <QCoreApplication>

namespace tavelin::testing {

// As the program does at its end: the requests a test left running (a probe
// that got no answer, a fetch still under way) end while what waits on them
// is still there. Left to the end of the process, their frames would wait
// for good. A reply that has just ended delivers its end from the event
// loop, and what waited on it may send the next request: a few rounds.
inline void endRunningRequests()
{
    for (int round = 0; round < 5; ++round) {
        abortRunningRequestsOfThisThread();
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    }
}

} // namespace tavelin::testing
