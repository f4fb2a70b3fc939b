#pragma once

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QString>
#include <QStringList>

#include <algorithm>

#include <gtest/gtest.h>

namespace tavelin::testing {

// The program's source folder (the screen tests' QML lives below it too).
inline QString sourceRoot()
{
    return QStringLiteral(TAVELIN_SOURCE_DIR);
}

// The texts of the program's files below the given top folders, by their
// path from the source folder.
inline QMap<QString, QString> programSources(const QStringList& topFolders, const QStringList& nameFilters)
{
    QMap<QString, QString> out;
    const QDir root(sourceRoot());
    for (const QString& top : topFolders) {
        QDirIterator it(root.filePath(top), nameFilters, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
            out.insert(root.relativeFilePath(file.fileName()), QString::fromUtf8(file.readAll()));
        }
    }
    return out;
}

// The line (from 1) that holds the character at offset.
inline int lineOf(const QString& text, qsizetype offset)
{
    const QStringView before = QStringView(text).left(offset);
    return static_cast<int>(std::count(before.begin(), before.end(), u'\n')) + 1;
}

} // namespace tavelin::testing
