#pragma once

#include <QMap>
#include <QString>

#include <optional>

namespace tavelin {

// Small non-secret preferences of the user (the interface language), kept
// across runs.
class KeyValuePreferences {
public:
    virtual ~KeyValuePreferences() = default;
    virtual std::optional<QString> value(const QString& key) const = 0;
    virtual void setValue(const QString& key, const QString& value) = 0;
};

// Preferences in an INI file of the application's configuration folder
// unless a file is given.
class SettingsPreferences final : public KeyValuePreferences {
public:
    SettingsPreferences();
    explicit SettingsPreferences(QString filePath);

    std::optional<QString> value(const QString& key) const override;
    void setValue(const QString& key, const QString& value) override;

private:
    QString filePath_;
};

// Preferences that live for the run only; for tests.
class InMemoryPreferences final : public KeyValuePreferences {
public:
    std::optional<QString> value(const QString& key) const override
    {
        const auto it = values_.constFind(key);
        return it == values_.constEnd() ? std::nullopt : std::optional<QString>(*it);
    }
    void setValue(const QString& key, const QString& value) override { values_.insert(key, value); }

private:
    QMap<QString, QString> values_;
};

} // namespace tavelin
