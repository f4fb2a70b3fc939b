#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <memory>

class QJSEngine;
class QQmlEngine;

namespace tavelin {

class KeyValuePreferences;

// The interface texts of the current language, looked up by message key with
// named placeholders ("{count}"). A key missing in the language falls back to
// English, then to the key itself, so a text never comes out empty.
//
// QML bindings depend on `revision`, which changes with every language
// switch, so that every visible text is rebuilt.
class Translator : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int revision READ revision NOTIFY localeChanged)
    Q_PROPERTY(QString locale READ locale NOTIFY localeChanged)

public:
    static inline const QString kLocalePreference = QStringLiteral("locale");
    static inline const QString kTranslationsFolder = QStringLiteral(":/assets/translations");

    explicit Translator(std::shared_ptr<KeyValuePreferences> preferences, QString translationsFolder = kTranslationsFolder,
        QObject* parent = nullptr);
    ~Translator() override;

    // Chooses the run's language from the saved "locale" preference or the
    // system locale, and loads it.
    void initialize(const QString& systemLocale);
    void initialize();

    // Switches the language and saves the choice.
    Q_INVOKABLE void setLocale(const QString& locale);
    Q_INVOKABLE QString t(const QString& key, const QVariantMap& arguments = {}) const;
    // Capitals by the rules of the interface language (Turkish "i" → "İ").
    Q_INVOKABLE QString toUpper(const QString& text) const;

    QString locale() const { return locale_; }
    int revision() const { return revision_; }

    // The container's translator, for the QML engine.
    static Translator* create(QQmlEngine* engine, QJSEngine* scriptEngine);

Q_SIGNALS:
    void localeChanged();

private:
    void load(const QString& locale);
    QHash<QString, QString> readTable(const QString& locale) const;

    std::shared_ptr<KeyValuePreferences> preferences_;
    QString folder_;
    QString locale_;
    QHash<QString, QString> texts_;
    QHash<QString, QString> fallback_;
    int revision_ = 0;
};

// Fills each "{name}" of the text with its argument, in one pass; a
// placeholder without an argument stays as it is.
QString substitutePlaceholders(const QString& text, const QVariantMap& arguments);

} // namespace tavelin
