#pragma once

#include <QList>
#include <QLocale>
#include <QPair>
#include <QString>
#include <QStringView>
#include <QVariantMap>

#include <memory>
#include <optional>

namespace tavelin {

// A text that counts something is written with a plural argument, in the
// form translators know from ICU messages:
//
//   "{n, plural, one {# result} other {# results}}"
//
// Each form is chosen by the number of the argument under the language's
// plural rules (CLDR, through ICU); "#" in a form stands for the number as
// the caller gave it (plain digits, or written the language's way), and "=N" picks the form of exactly N. A form holds
// text and "{name}" placeholders, no further plural arguments.
struct PluralArgument {
    QString name;
    qsizetype start = 0; // the opening brace
    qsizetype end = 0;   // just after the closing brace
    // Selector ("one", "many", "other", "=0") and form, as written.
    QList<QPair<QString, QString>> forms;

    bool operator==(const PluralArgument&) const = default;
};

// The plural arguments of a text, in order (none for a text without one);
// nothing when one of them is malformed: a brace left open, a selector
// without its form, or no "other" form.
std::optional<QList<PluralArgument>> pluralArguments(QStringView text);

// The plural categories of one language.
class PluralCategories {
public:
    // "tr_TR", "fr_FR" …
    explicit PluralCategories(const QString& locale);
    ~PluralCategories();
    PluralCategories(const PluralCategories&) = delete;
    PluralCategories& operator=(const PluralCategories&) = delete;

    // "zero", "one", "two", "few", "many" or "other"; "other" when the rules
    // could not be loaded.
    QString categoryOf(double count) const;
    // The number an argument holds: a number, or a text of one in plain
    // digits or with the language's digit grouping ("12.345" in German).
    std::optional<double> countOf(const QVariant& value) const;

private:
    QLocale locale_;
    struct Rules;
    std::unique_ptr<Rules> rules_;
};

// The text with each plural argument replaced by its form for the number its
// argument holds, "#" becoming the argument's "{name}" placeholder, which is
// filled in with the others. An argument that is missing or no number takes
// the "other" form; a malformed text comes back as it is.
QString choosePluralForms(const QString& text, const QVariantMap& arguments, const PluralCategories& categories);

} // namespace tavelin
