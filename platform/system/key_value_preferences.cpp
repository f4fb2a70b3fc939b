/*
 * Keeps preferences as text in an INI file, opening it anew for each read and write, so the class
 * itself holds only the path.
 */
#include "platform/system/key_value_preferences.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

namespace tavelin {

SettingsPreferences::SettingsPreferences()
    : SettingsPreferences(QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)).filePath(QStringLiteral("preferences.ini")))
{
}

SettingsPreferences::SettingsPreferences(QString filePath) : filePath_(std::move(filePath)) {}

std::optional<QString> SettingsPreferences::value(const QString& key) const
{
    const QSettings settings(filePath_, QSettings::IniFormat);
    const QVariant stored = settings.value(key);
    // A key stored with empty text is still valid, so only a missing key gives nullopt.
    return stored.isValid() ? std::optional<QString>(stored.toString()) : std::nullopt;
}

void SettingsPreferences::setValue(const QString& key, const QString& value)
{
    QSettings settings(filePath_, QSettings::IniFormat);
    settings.setValue(key, value);
    settings.sync();
}

} // namespace tavelin
