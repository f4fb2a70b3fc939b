#pragma once

#include "app/core/json.h"

#include <QStringList>

namespace tavelin {

// The terms the user searched for last, newest first, at most twelve, without
// two terms that differ only in letter case. Kept per installation.
class RecentSearches {
public:
    static inline const QString kRecordTypeName = QStringLiteral("RecentSearches");
    static constexpr int kMaxTerms = 12;

    RecentSearches() = default;
    explicit RecentSearches(QStringList terms) : terms_(std::move(terms)) {}

    const QStringList& terms() const { return terms_; }

    // The trimmed term in front, its case-insensitive duplicates dropped; a
    // blank term changes nothing.
    RecentSearches withTerm(const QString& term) const;
    // Every term equal to this one in any letter case removed.
    RecentSearches without(const QString& term) const;

    json::object toJson() const;
    // "terms" as a list of texts; any other value gives no terms. Throws
    // AppError for a list item that is not a text.
    static RecentSearches fromJson(const json::object& object);

    bool operator==(const RecentSearches&) const = default;

private:
    QStringList terms_;
};

} // namespace tavelin
