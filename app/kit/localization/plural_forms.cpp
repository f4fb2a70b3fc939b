/*
 * Replaces ICU-style plural arguments in a text with the form that fits a number, using a scanner
 * that works on string positions. choosePluralForms() leads the way: pluralArguments() reads all
 * the arguments, formFor() picks one form for each, and the text between them is copied unchanged.
 * ICU supplies the categories only. Since "#" turns into a "{name}" placeholder, the placeholders
 * have to be filled in after this step, not before.
 */
#include "app/kit/localization/plural_forms.h"

#include <unicode/locid.h>
#include <unicode/plurrule.h>
#include <unicode/unistr.h>

#include <cmath>

namespace tavelin {
namespace {

bool isNameUnit(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

qsizetype skipSpace(QStringView text, qsizetype at)
{
    while (at < text.size() && text[at].isSpace()) ++at;
    // This may be text.size(), so callers check the range before they read a character.
    return at;
}

// The end of the braced text opened at `open` (just after its closing
// brace), or -1 when it is never closed.
qsizetype closingOf(QStringView text, qsizetype open)
{
    // Counting the depth lets a form hold placeholders: "{# of {total}}" ends at its last brace,
    // not at the one after "total". `open` must stand on an opening brace.
    int depth = 0;
    for (qsizetype i = open; i < text.size(); ++i) {
        if (text[i] == u'{') ++depth;
        if (text[i] == u'}' && --depth == 0) return i + 1;
    }
    return -1;
}

// Whether the brace at `open` starts "{name, plural,"; then `name` and where
// the forms begin.
bool startsPluralArgument(QStringView text, qsizetype open, QString* name, qsizetype* formsStart)
{
    // The outputs are written only on success. A plain placeholder such as "{n}" drops out at the
    // first comma test.
    qsizetype at = skipSpace(text, open + 1);
    const qsizetype nameStart = at;
    while (at < text.size() && isNameUnit(text[at])) ++at;
    if (at == nameStart) return false;
    const QStringView found = text.mid(nameStart, at - nameStart);
    at = skipSpace(text, at);
    if (at >= text.size() || text[at] != u',') return false;
    at = skipSpace(text, at + 1);
    static constexpr QStringView kPlural = u"plural";
    if (!text.mid(at).startsWith(kPlural)) return false;
    at = skipSpace(text, at + kPlural.size());
    // The comma also rules out longer words that merely begin with "plural".
    if (at >= text.size() || text[at] != u',') return false;
    *name = found.toString();
    *formsStart = at + 1;
    return true;
}

// Reads the forms from `at` up to the argument's closing brace.
std::optional<PluralArgument> readForms(QStringView text, PluralArgument argument, qsizetype at)
{
    bool hasOther = false;
    while (true) {
        at = skipSpace(text, at);
        if (at >= text.size()) return std::nullopt;
        if (text[at] == u'}') break;
        // A selector ends at a space or a brace, so "one{...}" and "one {...}" read alike.
        const qsizetype selectorStart = at;
        while (at < text.size() && !text[at].isSpace() && text[at] != u'{' && text[at] != u'}') ++at;
        const QString selector = text.mid(selectorStart, at - selectorStart).toString();
        at = skipSpace(text, at);
        if (selector.isEmpty() || at >= text.size() || text[at] != u'{') return std::nullopt;
        const qsizetype end = closingOf(text, at);
        if (end < 0) return std::nullopt;
        // `at` is on the opening brace and `end` is one past the closing one. For "{ab}" at 5,
        // `end` is 9 and the form is the 9 - 5 - 2 = 2 characters from 6.
        argument.forms.append({selector, text.mid(at + 1, end - at - 2).toString()});
        hasOther = hasOther || selector == u"other";
        at = end;
    }
    // formFor() dereferences the "other" form without a test, so no argument may get through
    // without one.
    if (!hasOther) return std::nullopt;
    argument.end = at + 1;
    return argument;
}

QString formFor(const PluralArgument& argument, const QVariantMap& arguments, const PluralCategories& categories)
{
    std::optional<double> count;
    if (const auto value = arguments.constFind(argument.name); value != arguments.constEnd()) count = categories.countOf(*value);
    const auto formOf = [&argument](const QString& selector) -> std::optional<QString> {
        for (const auto& [written, form] : argument.forms) {
            if (written == selector) return form;
        }
        return std::nullopt;
    };
    std::optional<QString> form;
    if (count) {
        // An exact value wins over the categories, as in ICU.
        for (const auto& [written, text] : argument.forms) {
            bool exact = false;
            // A selector such as "=x" converts to 0 and would match a count of 0, hence the test
            // of `exact` as well. If two selectors equal the count, the later one wins.
            if (written.startsWith(u'=') && written.mid(1).toDouble(&exact) == *count && exact) form = text;
        }
        // A category the translator wrote no form for, perhaps "many", leaves this empty and falls
        // through to "other".
        if (!form) form = formOf(categories.categoryOf(*count));
    }
    if (!form) form = formOf(QStringLiteral("other"));
    // Works on a copy of the form. With n = 5 in English, "{n, plural, one {# result} other {#
    // results}}" becomes "{n} results".
    return form->replace(u'#', u'{' + argument.name + u'}');
}

} // namespace

std::optional<QList<PluralArgument>> pluralArguments(QStringView text)
{
    QList<PluralArgument> found;
    qsizetype at = 0;
    while ((at = text.indexOf(u'{', at)) >= 0) {
        PluralArgument argument;
        qsizetype formsStart = 0;
        if (!startsPluralArgument(text, at, &argument.name, &formsStart)) {
            // Moves past this brace only, so a plural argument inside other braces is still found.
            ++at;
            continue;
        }
        argument.start = at;
        std::optional<PluralArgument> read = readForms(text, std::move(argument), formsStart);
        if (!read) return std::nullopt;
        at = read->end;
        found.append(std::move(*read));
    }
    return found;
}

struct PluralCategories::Rules {
    std::unique_ptr<icu::PluralRules> rules;
};

PluralCategories::PluralCategories(const QString& locale) : locale_(locale), rules_(std::make_unique<Rules>())
{
    UErrorCode status = U_ZERO_ERROR;
    rules_->rules.reset(icu::PluralRules::forLocale(icu::Locale(locale.toUtf8().constData()), status));
    // Without rules categoryOf() answers "other" for every count, so a locale that fails to load
    // still gets usable texts.
    if (U_FAILURE(status)) rules_->rules.reset();
}

PluralCategories::~PluralCategories() = default;

QString PluralCategories::categoryOf(double count) const
{
    if (!rules_->rules) return QStringLiteral("other");
    const icu::UnicodeString category = rules_->rules->select(count);
    return QString(reinterpret_cast<const QChar*>(category.getBuffer()), category.length());
}

std::optional<double> PluralCategories::countOf(const QVariant& value) const
{
    bool isNumber = false;
    double number = 0;
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed();
        // The language's own reading goes first: in German "12.345" is 12345, while the plain
        // reading, tried only if this one fails, would give 12.345.
        number = locale_.toDouble(text, &isNumber);
        if (!isNumber) number = QLocale::c().toDouble(text, &isNumber);
    } else {
        number = value.toDouble(&isNumber);
    }
    // Infinity and NaN count as no number and so lead to the "other" form.
    if (!isNumber || !std::isfinite(number)) return std::nullopt;
    return number;
}

QString choosePluralForms(const QString& text, const QVariantMap& arguments, const PluralCategories& categories)
{
    if (!text.contains(QLatin1StringView("plural"))) return text;
    const std::optional<QList<PluralArgument>> found = pluralArguments(text);
    if (!found || found->isEmpty()) return text;
    QString out;
    out.reserve(text.size());
    // The positions refer to the source text, so the result is built separately; `copied` marks
    // how much of the source is already dealt with.
    qsizetype copied = 0;
    for (const PluralArgument& argument : *found) {
        out += QStringView(text).mid(copied, argument.start - copied);
        out += formFor(argument, arguments, categories);
        copied = argument.end;
    }
    out += QStringView(text).mid(copied);
    return out;
}

} // namespace tavelin
