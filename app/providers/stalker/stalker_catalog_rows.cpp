/*
 * Turns the JSON rows of a portal's lists into categories, live channels and films. Genres have to
 * be read and ids assigned over the whole list first, because the row mappers take the finished id
 * and category as arguments. Fields are read as text through stalkerText, so a portal may send a
 * number or a string for the same field. The functions share no state.
 */
#include "app/providers/stalker/stalker_catalog_rows.h"

#include <cmath>

namespace tavelin {
namespace {

// Rejects the empty text, "0", "007" and "-5"; such rows get a derived number in assignStalkerIds.
bool isValidPortalId(const QString& id)
{
    if (id.isEmpty() || id[0] < u'1' || id[0] > u'9') return false;
    for (QChar c : id) {
        if (c < u'0' || c > u'9') return false;
    }
    return true;
}

QString portalIdOf(const json::object& item) { return stalkerText(item, "id").value_or(QString()).trimmed(); }

// The first of the keys that is present with a value that has a text form.
std::optional<QString> firstText(const json::object& item, std::initializer_list<std::string_view> keys)
{
    for (std::string_view key : keys) {
        // An empty text counts as found and ends the search. Only a missing key, null, a list or
        // an object moves on to the next key.
        if (std::optional<QString> text = stalkerText(item, key)) return text;
    }
    return std::nullopt;
}

QString textOrEmpty(const json::object& item, std::string_view key) { return stalkerText(item, key).value_or(QString()); }

} // namespace

// The whole text must be an integer that fits 64 bits, so "12.5" and the empty text give none.
std::optional<qint64> stalkerInteger(const json::object& item, std::string_view key)
{
    const std::optional<QString> text = stalkerText(item, key);
    if (!text) return std::nullopt;
    bool ok = false;
    const qint64 value = text->toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

std::optional<QString> stalkerText(const json::object& item, std::string_view key)
{
    const json::value* value = item.if_contains(key);
    if (!value) return std::nullopt;
    return jsonScalarText(*value);
}

std::uint32_t fnv1a32(QByteArrayView bytes)
{
    std::uint32_t hash = 2166136261U;
    for (char byte : bytes) {
        // The cast matters where char is signed: a byte of 0x80 or more would otherwise be
        // sign-extended and change the upper 24 bits of the hash.
        hash ^= static_cast<std::uint8_t>(byte);
        hash *= 16777619U;
    }
    return hash;
}

// The list may be the value itself or sit under "data" in an object. Any other shape, or a null
// pointer, gives empty genres.
StalkerGenres readStalkerGenres(const json::value* js)
{
    StalkerGenres genres;
    const json::array* list = nullptr;
    if (js && js->is_array()) {
        list = &js->as_array();
    } else if (js && js->is_object()) {
        const json::value* data = js->as_object().if_contains("data");
        if (data && data->is_array()) list = &data->as_array();
    }
    if (!list) return genres;
    for (const json::value& element : *list) {
        if (!element.is_object()) continue;
        const json::object& item = element.as_object();
        const std::optional<QString> id = stalkerText(item, "id");
        std::optional<QString> title = stalkerText(item, "title");
        if (!title) title = stalkerText(item, "name");
        // Rows with the id "*" are left out, so items that name it as their genre fall into
        // kStalkerAllCategory.
        if (!id || *id == u"*" || id->isEmpty() || !title || title->isEmpty()) continue;
        // This test must come before the insert, after which every id would look known and the
        // order list would stay empty.
        if (!genres.titles.contains(*id)) genres.ids.append(*id);
        genres.titles.insert(*id, *title);
    }
    return genres;
}

// Works in two passes. The first collects every usable portal id, so that a number derived for an
// early row cannot take an id that a later row brings along. The second hands out the ids.
QStringList assignStalkerIds(const QList<json::object>& elements)
{
    QSet<QString> valid;
    for (const json::object& item : elements) {
        const QString id = portalIdOf(item);
        if (isValidPortalId(id)) valid.insert(id);
    }
    QSet<QString> given;
    QStringList ids;
    ids.reserve(elements.size());
    for (const json::object& item : elements) {
        const QString id = portalIdOf(item);
        if (isValidPortalId(id)) {
            if (given.contains(id)) {
                // The empty text keeps the result as long as the input, so ids[i] still belongs to
                // elements[i].
                ids.append(QString());
                continue;
            }
            given.insert(id);
            ids.append(id);
            continue;
        }
        const QString seed = firstText(item, {"cmd", "name"}).value_or(QString());
        // The number starts between 1000000000 and 1999999999: a hash of 4294967295 leaves
        // 294967295 and gives 1294967295. If that is taken, the loop below counts up, so a second
        // row with the same seed gets 1294967296. The same list in the same order gives the same
        // ids again.
        qint64 number = 1000000000LL + fnv1a32(seed.toUtf8()) % 1000000000U;
        QString candidate = QString::number(number);
        while (valid.contains(candidate) || given.contains(candidate)) candidate = QString::number(++number);
        given.insert(candidate);
        ids.append(candidate);
    }
    return ids;
}

// Only the first genre key with a text is looked up. If the genre list does not know it, the later
// keys are not tried.
QString stalkerCategoryOf(const json::object& item, const StalkerGenres& genres)
{
    const std::optional<QString> genre = firstText(item, {"tv_genre_id", "category_id", "genre"});
    return genre && genres.contains(*genre) ? *genre : kStalkerAllCategory;
}

std::optional<QString> stalkerImageOf(const json::object& item)
{
    for (std::string_view key : {std::string_view("logo"), std::string_view("screenshot_uri"), std::string_view("cover")}) {
        // The first key present decides, even when its value is null: a null "logo" beside a
        // filled "cover" gives no image.
        if (!item.contains(key)) continue;
        const QString text = textOrEmpty(item, key);
        if (text.isEmpty() || text == u"null") return std::nullopt;
        return text;
    }
    return std::nullopt;
}

std::optional<LiveStream> mapStalkerChannel(const json::object& item, const QString& id, const QString& category)
{
    const QString name = textOrEmpty(item, "name");
    if (name.isEmpty()) return std::nullopt;
    LiveStream channel;
    channel.name = name;
    channel.url = QString();
    channel.iconUrl = stalkerImageOf(item);
    channel.categoryId = category;
    channel.streamId = id;
    channel.channelId = stalkerText(item, "xmltv_id");
    return channel;
}

std::optional<Movie> mapStalkerMovie(const json::object& item, const QString& id, const QString& category)
{
    QString name = textOrEmpty(item, "name");
    if (name.isEmpty()) name = textOrEmpty(item, "o_name");
    if (name.isEmpty()) return std::nullopt;
    const QString image = stalkerImageOf(item).value_or(QString());
    Movie movie;
    movie.streamId = id;
    movie.name = name;
    // The time added is fixed at the epoch; no field of the row is read for it.
    movie.added = Instant::fromMillisecondsSinceEpoch(0, true);
    movie.categoryId = category;
    bool parsed = false;
    const double rating = firstText(item, {"rating_imdb", "rating"}).value_or(QString()).trimmed().toDouble(&parsed);
    movie.rating = parsed && std::isfinite(rating) ? rating : 0;
    movie.description = textOrEmpty(item, "description");
    movie.icon = image;
    movie.cover = image;
    movie.releaseDate = textOrEmpty(item, "year");
    movie.youtubeTrailer = QString();
    movie.director = textOrEmpty(item, "director");
    movie.actors = textOrEmpty(item, "actors");
    movie.cast = movie.actors;
    movie.genre = textOrEmpty(item, "genres_str");
    movie.coverBig = image;
    return movie;
}

QList<MediaCategory> stalkerCategories(const StalkerGenres& genres, const QSet<QString>& usedCategories, const QString& allLabel)
{
    QList<MediaCategory> categories;
    for (const QString& id : genres.ids) {
        if (usedCategories.contains(id)) categories.append(MediaCategory{id, genres.titles.value(id)});
    }
    // This category has no title of its own in the portal's list, so the caller supplies the
    // label.
    if (usedCategories.contains(kStalkerAllCategory)) categories.append(MediaCategory{kStalkerAllCategory, allLabel});
    return categories;
}

} // namespace tavelin
