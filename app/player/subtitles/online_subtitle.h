#pragma once

#include "app/core/json.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tavelin {

// What the player looks subtitles up by, built when an item opens.
struct SubtitleSearchQuery {
    std::optional<qint64> tmdbId;
    QString title;
    std::optional<int> year;
    QString cast;
    // Episodes only.
    std::optional<int> season;
    std::optional<int> episode;
    // Wanted language codes, most wanted first, without duplicates.
    QStringList languages;

    // The service can search only by a TMDB id or a title.
    bool isUsable() const { return tmdbId.has_value() || !title.trimmed().isEmpty(); }
    bool operator==(const SubtitleSearchQuery&) const = default;
};

// One hit of an online search.
struct OnlineSubtitle {
    QString id;
    // A code or a language name, as the service gives it; may be empty.
    QString language;
    // Shown when the language is not recognised.
    QString label;
    // The release the file was made for; may be empty.
    QString release;
    bool hearingImpaired = false;

    bool operator==(const OnlineSubtitle&) const = default;
};

// The body of a search: "action", then the query's fields that are present
// (title and cast only when not blank, trimmed), then "languages" and
// "allLanguages", in that order.
json::object subtitleSearchBody(const SubtitleSearchQuery& query);
json::object subtitleDownloadBody(const OnlineSubtitle& subtitle);

// The hits of a search reply, in order: every element of "subtitles" that is
// an object with a text "id". Throws AppError when the reply is not an object
// or its "subtitles" is not a list.
QList<OnlineSubtitle> readSubtitleSearchReply(const json::value& reply);

} // namespace tavelin
