/*
 * Loads interface texts from one JSON file per locale and looks them up by key, first in the
 * current table, then in the fallback table. The constructor reads the fallback, so t() works
 * before initialize() applies the stored or system locale. Both initialize() and setLocale() end
 * in load(), which swaps the table and signals the change.
 */
#include "app/shell/localization/translator.h"

#include "app/core/app_logger.h"
#include "app/core/errors.h"
#include "app/core/json.h"
#include "app/core/service_locator.h"
#include "app/shell/localization/localization.h"
#include "platform/system/key_value_preferences.h"

#include <QDir>
#include <QFile>
#include <QJSEngine>
#include <QLocale>

namespace tavelin {

Translator::Translator(std::shared_ptr<KeyValuePreferences> preferences, QString translationsFolder, QObject* parent)
    : QObject(parent), preferences_(std::move(preferences)), folder_(std::move(translationsFolder))
{
    fallback_ = readTable(kFallbackLocale);
    locale_ = kFallbackLocale;
    texts_ = fallback_;
}

Translator::~Translator() = default;

void Translator::initialize(const QString& systemLocale)
{
    load(chooseInterfaceLocale(preferences_->value(kLocalePreference), systemLocale));
}

void Translator::initialize()
{
    initialize(QLocale::system().name());
}

void Translator::setLocale(const QString& locale)
{
    const QString chosen = chooseInterfaceLocale(locale, kFallbackLocale);
    // Stores the chosen locale rather than the requested one, so the preference names what load()
    // is given.
    preferences_->setValue(kLocalePreference, chosen);
    load(chosen);
}

void Translator::load(const QString& locale)
{
    // The fallback table is already in memory and is not read from disk again.
    texts_ = locale == kFallbackLocale ? fallback_ : readTable(locale);
    locale_ = locale;
    // Raised before the signal, so a listener that reads the revision sees the new one.
    ++revision_;
    Q_EMIT localeChanged();
}

QHash<QString, QString> Translator::readTable(const QString& locale) const
{
    QHash<QString, QString> table;
    const QString path = QDir(folder_).filePath(translationFileName(locale));
    try {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            throw AppError(file.errorString());
        }
        const json::value root = parseJson(file.readAll());
        if (!root.is_object()) {
            throw AppError(QStringLiteral("not a JSON object"));
        }
        for (const auto& entry : root.get_object()) {
            // Entries that are not strings, such as nested objects, are left out, so t() treats
            // their keys as missing from this table.
            if (entry.value().is_string()) {
                table.insert(fromJsonString(entry.key()), fromJsonString(entry.value().get_string()));
            }
        }
    } catch (const std::exception& error) {
        // The program stays usable: texts fall back to English, then to keys.
        AppLogger().logError(QStringLiteral("Reading translations ") + path + QStringLiteral(" failed: ") + describeException(error),
            QStringLiteral("Translator"));
    }
    return table;
}

QString Translator::t(const QString& key, const QVariantMap& arguments) const
{
    auto found = texts_.constFind(key);
    if (found == texts_.constEnd()) {
        found = fallback_.constFind(key);
        if (found == fallback_.constEnd()) {
            return key;
        }
    }
    QString text = *found;
    for (auto it = arguments.cbegin(); it != arguments.cend(); ++it) {
        // Replaces each occurrence of the placeholder: with name set to "Ana", "Hi {name}" becomes
        // "Hi Ana". A placeholder without an argument stays in the text.
        text.replace(u'{' + it.key() + u'}', it.value().toString());
    }
    return text;
}

Translator* Translator::create(QQmlEngine*, QJSEngine*)
{
    Translator* translator = ServiceLocator::instance().get<Translator>().get();
    // Without this the QML engine would take ownership of the object and delete it, although the
    // service locator still shares it.
    QJSEngine::setObjectOwnership(translator, QJSEngine::CppOwnership);
    return translator;
}

} // namespace tavelin
