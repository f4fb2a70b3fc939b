#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QString>

namespace tavelin::testing {

// The folder of a test's source file (pass __FILE__). A compiler cache with
// a base folder writes __FILE__ relative to the build folder, which is two
// levels above the test executables (build/tests/<suite>/).
inline QDir sourceFolderOf(const char* file)
{
    const QString path = QString::fromUtf8(file);
    QFileInfo info(path);
    if (info.isRelative()) info = QFileInfo(QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../..")).filePath(path));
    return QDir(info.absolutePath());
}

} // namespace tavelin::testing
