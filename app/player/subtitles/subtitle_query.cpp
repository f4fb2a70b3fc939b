/*
 * Builds the online search query for one queue entry from the page's parameters and the interface
 * locale, giving none for live content or an index outside the queue.
 */
#include "app/player/subtitles/subtitle_query.h"

namespace tavelin {

QStringList onlineSubtitleLanguages(const QString& interfaceLocale)
{
    // Cuts at the first "_" or "-", so "pt_BR" and "pt-BR" both give "pt". An empty locale leaves
    // English alone.
    QString code = interfaceLocale.section(u'_', 0, 0).section(u'-', 0, 0).toLower();
    if (code == u"iw") code = QStringLiteral("he");
    if (code == u"in") code = QStringLiteral("id");
    if (code == u"ji") code = QStringLiteral("yi");
    QStringList languages;
    if (!code.isEmpty()) languages.append(code);
    if (!languages.contains(QStringLiteral("en"))) languages.append(QStringLiteral("en"));
    return languages;
}

std::optional<SubtitleSearchQuery> subtitleQueryFor(const PlayerPageParams& params, int index, const QString& interfaceLocale)
{
    if (params.contentType == u"live" || index < 0 || index >= params.queue.size()) return std::nullopt;
    const PlayerQueueItem& item = params.queue[index];
    const bool series = params.contentType == u"series";
    SubtitleSearchQuery query;
    // Series entries take the page's hints at every index. With startIndex 2, a movie at index 3
    // gets its own year and no id or cast from the page.
    if (!series && index != params.startIndex) {
        query.year = item.year;
    } else {
        query.tmdbId = params.movieDbId;
        query.year = params.year;
        query.cast = params.cast;
    }
    query.title = !params.collectionTitle.isEmpty() ? params.collectionTitle : item.title;
    if (series) {
        if (item.season) query.season = static_cast<int>(*item.season);
        if (item.episode) query.episode = static_cast<int>(*item.episode);
    }
    query.languages = onlineSubtitleLanguages(interfaceLocale);
    return query;
}

} // namespace tavelin
