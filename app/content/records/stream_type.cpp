/*
 * Maps the content kinds to fixed names, and turns a wire text back into a stream kind by
 * comparing it with wireText's own output, so the two directions stay in step.
 */
#include "app/content/records/stream_type.h"

namespace tavelin {

QString wireText(StreamType type)
{
    switch (type) {
    case StreamType::movie: return QStringLiteral("movie");
    case StreamType::series: return QStringLiteral("series");
    case StreamType::live: return QStringLiteral("live");
    }
    return QStringLiteral("movie");
}

StreamType streamTypeFromValue(const std::optional<QString>& value)
{
    if (value) {
        // The match is exact and case-sensitive: "series" gives series, while "Series" or no value
        // ends at movie.
        for (StreamType type : {StreamType::movie, StreamType::series, StreamType::live}) {
            if (*value == wireText(type)) return type;
        }
    }
    return StreamType::movie;
}

QString categoryTypeName(CategoryType type)
{
    switch (type) {
    case CategoryType::movie: return QStringLiteral("movie");
    case CategoryType::series: return QStringLiteral("series");
    case CategoryType::live: return QStringLiteral("live");
    }
    return QStringLiteral("movie");
}

} // namespace tavelin
