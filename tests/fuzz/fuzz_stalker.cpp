// A Stalker portal's JSON: genres, the ordered list's channels and films, the
// short guide.
#include "app/providers/stalker/stalker_catalog_rows.h"
#include "app/providers/stalker/stalker_short_guide.h"
#include "tests/fuzz/fuzz_input.h"

#include <QSet>

using namespace tavelin;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    boost::system::error_code error;
    const json::value root = json::parse(json::string_view(reinterpret_cast<const char*>(data), size), error);
    if (error || !root.is_object()) return 0;
    const json::object& reply = root.get_object();
    const json::value* genresJs = reply.if_contains("genres");
    const StalkerGenres genres = readStalkerGenres(genresJs);
    fuzz::require(genres.ids.size() == genres.titles.size());

    QList<json::object> elements;
    if (const json::value* list = reply.if_contains("data"); list && list->is_array()) {
        for (const json::value& element : list->get_array()) {
            if (element.is_object()) elements.append(element.get_object());
        }
        readStalkerShortGuide(list->get_array());
    }
    const QStringList ids = assignStalkerIds(elements);
    fuzz::require(ids.size() == elements.size());
    QSet<QString> given;
    QSet<QString> used;
    for (qsizetype i = 0; i < elements.size(); ++i) {
        if (ids[i].isEmpty()) continue;
        // No two elements share an id.
        fuzz::require(!given.contains(ids[i]));
        given.insert(ids[i]);
        const QString category = stalkerCategoryOf(elements[i], genres);
        used.insert(category);
        mapStalkerChannel(elements[i], ids[i], category);
        mapStalkerMovie(elements[i], ids[i], category);
        stalkerImageOf(elements[i]);
    }
    stalkerCategories(genres, used, QStringLiteral("All"));
    return 0;
}
