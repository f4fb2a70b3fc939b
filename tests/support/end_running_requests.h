#pragma once

#include "app/core/running_requests.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace tavelin::testing {

// As the program does at its end: the requests a test left running (a probe
// that got no answer, a fetch still under way) end while what waits on them
// is still there. Left to the end of the process, their frames would wait
// for good. A reply that has just ended delivers its end from the event
// loop, and what waited on it (or on a read before its request) may send
// the next request a little later: until none has run for a while.
inline void endRunningRequests()
{
    QElapsedTimer quiet;
    QElapsedTimer overall;
    quiet.start();
    overall.start();
    while (quiet.elapsed() < 100 && overall.elapsed() < 3000) {
        if (abortRunningRequestsOfThisThread()) quiet.restart();
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    }
}

} // namespace tavelin::testing
