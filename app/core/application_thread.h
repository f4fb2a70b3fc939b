#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <utility>

namespace tavelin {

// Runs work on the application's main thread, where the log's sink and the
// crash reporter live: at once when called there (or before any application
// object exists), else queued to the main thread's event loop.
template <class Work>
void onApplicationThread(Work work)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application || QThread::currentThread() == application->thread()) {
        work();
    } else {
        QMetaObject::invokeMethod(application, std::move(work), Qt::QueuedConnection);
    }
}

} // namespace tavelin
