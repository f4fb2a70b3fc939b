#pragma once

#include "app/content/records/live_stream.h"
#include "app/content/records/media_category.h"
#include "app/content/records/movie.h"
#include "app/core/json.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace tavelin {

// The category every portal item without a known genre falls into.
inline const QString kStalkerAllCategory = QStringLiteral("stalker_all");

// The text form of a member: texts as they are, numbers and bools written
// out; none when missing, null, a list or an object.
std::optional<QString> stalkerText(const json::object& item, std::string_view key);
// That text read as a decimal integer; none when it is none.
std::optional<qint64> stalkerInteger(const json::object& item, std::string_view key);

// A portal's genres (live) or categories (films), id to title, in the
// portal's order; a repeated id keeps its first place and takes the later title.
struct StalkerGenres {
    QStringList ids;
    QHash<QString, QString> titles;
    bool contains(const QString& id) const { return titles.contains(id); }
};

// From the "js" value of a get_genres / get_categories reply.
StalkerGenres readStalkerGenres(const json::value* js);

// The ids of list elements, in order: a positive decimal id as given (a
// repeat of an id already given yields an empty text: that element is
// dropped), else a number from 1000000000 up, derived from the element's
// command or name and clear of every id in the list.
QStringList assignStalkerIds(const QList<json::object>& elements);

// The element's genre when the genre list knows it, else kStalkerAllCategory.
QString stalkerCategoryOf(const json::object& item, const StalkerGenres& genres);

// "logo", else "screenshot_uri", else "cover"; none when empty or "null".
std::optional<QString> stalkerImageOf(const json::object& item);

// A live channel; none without a name. Its address is made at play time.
std::optional<LiveStream> mapStalkerChannel(const json::object& item, const QString& id, const QString& category);
// A film; none without a name.
std::optional<Movie> mapStalkerMovie(const json::object& item, const QString& id, const QString& category);

// The genres some record uses, in the genre list's order, then the "all"
// category when some record fell into it.
QList<MediaCategory> stalkerCategories(const StalkerGenres& genres, const QSet<QString>& usedCategories, const QString& allLabel);

// FNV-1a 32-bit over the bytes.
std::uint32_t fnv1a32(QByteArrayView bytes);

} // namespace tavelin
