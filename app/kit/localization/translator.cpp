/*
 * Serves interface texts by key from JSON tables: one for the current locale, and the English one,
 * which is kept from construction on. Both initialize() and setLocale() end in load(), which swaps
 * the table and the locale and raises the revision before it emits localeChanged, so listeners
 * already see the new texts. t() tries the current table, then English, then gives back the key
 * itself.
 */
#include "app/kit/localization/translator.h"

#include "app/core/app_logger.h"
#include "app/core/errors.h"
#include "app/core/json.h"
#include "app/core/service_locator.h"
#include "app/kit/localization/localization.h"
#include "platform/system/key_value_preferences.h"

#include <QDir>
#include <QFile>
#include <QJSEngine>
#include <QLocale>
#include <QRegularExpression>

namespace tavelin {

Translator::Translator(std::shared_ptr<KeyValuePreferences> preferences, QString translationsFolder, QObject* parent)
    : QObject(parent), preferences_(std::move(preferences)), folder_(std::move(translationsFolder))
{
    // Loaded here so that t() can answer in English even before initialize() is called.
    fallback_ = readTable(kFallbackLocale);
    locale_ = kFallbackLocale;
    texts_ = fallback_;
}

Translator::~Translator() = default;

void Translator::initialize(const QString& systemLocale)
{
    // The chosen locale is not stored, so without a saved choice the next start follows the system
    // again.
    load(chooseInterfaceLocale(preferences_->value(kLocalePreference), systemLocale));
}

void Translator::initialize()
{
    initialize(QLocale::system().name());
}

void Translator::setLocale(const QString& locale)
{
    // The request takes the place of a saved choice, so what gets stored is a supported name:
    // "de_AT" is saved as "de_DE", and an unknown language as "en_US".
    const QString chosen = chooseInterfaceLocale(locale, kFallbackLocale);
    preferences_->setValue(kLocalePreference, chosen);
    load(chosen);
}

void Translator::load(const QString& locale)
{
    texts_ = locale == kFallbackLocale ? fallback_ : readTable(locale);
    locale_ = locale;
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
            // Values that are not strings are skipped, so their keys fall back like missing ones.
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
    // `found` may move to the other table here, so each result is compared with the end of the
    // table it came from.
    if (found == texts_.constEnd()) {
        found = fallback_.constFind(key);
        if (found == fallback_.constEnd()) {
            return key;
        }
    }
    return substitutePlaceholders(*found, arguments);
}

QString Translator::toUpper(const QString& text) const
{
    // Capitals depend on the language: Turkish writes the capital of "i" with a dot, which
    // QString's own toUpper() would not give.
    return QLocale(locale_).toUpper(text);
}

QString substitutePlaceholders(const QString& text, const QVariantMap& arguments)
{
    // Without arguments the placeholders stay in the text as written.
    if (arguments.isEmpty()) return text;
    // One pass over the text: a value is put in as it stands, so a value that
    // itself holds "{name}" (a channel called "{count} news") is not filled in
    // again.
    static const QRegularExpression placeholder(QStringLiteral("\\{([A-Za-z0-9_]+)\\}"));
    QString out;
    out.reserve(text.size());
    qsizetype copied = 0;
    for (const QRegularExpressionMatch& match : placeholder.globalMatch(text)) {
        const auto value = arguments.constFind(match.captured(1));
        // An unknown name stays visible. `copied` does not move, so the next copy takes it along:
        // in "{a} of {b}" with only b = 3, the match of "{b}" first copies the 7 characters "{a}
        // of ", then adds "3".
        if (value == arguments.constEnd()) continue;
        out += QStringView(text).mid(copied, match.capturedStart() - copied);
        out += value->toString();
        copied = match.capturedEnd();
    }
    out += QStringView(text).mid(copied);
    return out;
}

Translator* Translator::create(QQmlEngine*, QJSEngine*)
{
    Translator* translator = ServiceLocator::instance().get<Translator>().get();
    // The QML engine would otherwise take ownership of what this returns and delete an object that
    // shared pointers already own.
    QJSEngine::setObjectOwnership(translator, QJSEngine::CppOwnership);
    return translator;
}

} // namespace tavelin
