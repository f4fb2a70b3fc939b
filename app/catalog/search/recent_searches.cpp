/*
 * Builds changed copies of the term list and converts it to and from JSON; the list it is called
 * on stays as it was.
 */
#include "app/catalog/search/recent_searches.h"

#include "app/core/errors.h"

namespace tavelin {

RecentSearches RecentSearches::withTerm(const QString& term) const
{
    const QString trimmed = term.trimmed();
    if (trimmed.isEmpty()) return *this;
    // Dropping the old spelling before the cut means a repeated term only moves to the front. With
    // twelve terms stored, a new one makes thirteen and the oldest falls off; a repeated one makes
    // twelve and none is lost.
    QStringList terms{trimmed};
    terms.append(without(trimmed).terms());
    return RecentSearches(terms.mid(0, kMaxTerms));
}

RecentSearches RecentSearches::without(const QString& term) const
{
    const QString folded = term.toLower();
    QStringList kept;
    for (const QString& old : terms_) {
        if (old.toLower() != folded) kept.append(old);
    }
    return RecentSearches(kept);
}

json::object RecentSearches::toJson() const
{
    json::array terms;
    for (const QString& term : terms_) terms.emplace_back(toJsonString(term));
    json::object object;
    object["terms"] = std::move(terms);
    return object;
}

RecentSearches RecentSearches::fromJson(const json::object& object)
{
    const json::value* terms = object.if_contains("terms");
    if (!terms || !terms->is_array()) return RecentSearches();
    QStringList out;
    for (const json::value& item : terms->get_array()) {
        if (!item.is_string()) throw AppError(QStringLiteral("A recent search term is not a text"));
        out.append(fromJsonString(item.get_string()));
    }
    return RecentSearches(out);
}

} // namespace tavelin
