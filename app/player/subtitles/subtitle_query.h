#pragma once

#include "app/player/engine/player_page_params.h"
#include "app/player/subtitles/online_subtitle.h"

#include <optional>

namespace tavelin {

// The languages subtitles are wanted in: the interface's language (its
// language code from a locale such as "de_DE", old codes replaced by the
// current ones) and then English, without repeats.
QStringList onlineSubtitleLanguages(const QString& interfaceLocale);

// What the online search looks for when the queue entry at `index` opens;
// none for live channels. The page's own hints (database id, year, cast)
// describe the item it was opened on, so a movie further along the queue
// goes by its own year alone.
std::optional<SubtitleSearchQuery> subtitleQueryFor(const PlayerPageParams& params, int index, const QString& interfaceLocale);

} // namespace tavelin
