#pragma once

#include <QDir>
#include <QFile>
#include <QStringList>

namespace tavelin::testing {

// The names of this process's threads as the kernel keeps them (the first
// 15 bytes of each), for checking that a thread has ended.
inline QStringList threadNamesOfThisProcess()
{
    QStringList names;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task) + QStringLiteral("/comm"));
        if (comm.open(QIODevice::ReadOnly)) names.append(QString::fromUtf8(comm.readAll()).trimmed());
    }
    return names;
}

} // namespace tavelin::testing
