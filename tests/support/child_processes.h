#pragma once

#include <QElapsedTimer>
#include <QProcess>
#include <QString>

namespace tavelin::testing {

// The first line a started process prints on its standard output (an
// address, a display number), or an empty text when none comes within the
// limit or the process ends first.
inline QString readLine(QProcess& process, int limitMs)
{
    QElapsedTimer elapsed;
    elapsed.start();
    process.waitForStarted(limitMs);
    while (!process.canReadLine() && elapsed.elapsed() < limitMs && process.state() == QProcess::Running) process.waitForReadyRead(100);
    return process.canReadLine() ? QString::fromUtf8(process.readLine()).trimmed() : QString();
}

// Asks the process to end, and ends it when it does not.
inline void stop(QProcess& process)
{
    if (process.state() == QProcess::NotRunning) return;
    process.terminate();
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(3000);
    }
}

} // namespace tavelin::testing
