#pragma once

#include "app/core/json.h"
#include "app/kit/localization/localization.h"
#include "app/kit/localization/translator.h"

#include <QDir>
#include <QFile>
#include <QMap>

#include <gtest/gtest.h>

namespace tavelin::testing {

// One translation file as the program ships it: key → text (empty for a value
// that is not a text).
inline QMap<QString, QString> readTranslationFile(const QString& locale)
{
    QFile file(QDir(Translator::kTranslationsFolder).filePath(translationFileName(locale)));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << locale.toStdString();
    QMap<QString, QString> out;
    const json::value root = parseJson(file.readAll());
    for (const auto& entry : root.as_object()) {
        out.insert(fromJsonString(entry.key()), entry.value().is_string() ? fromJsonString(entry.value().get_string()) : QString());
    }
    return out;
}

} // namespace tavelin::testing
