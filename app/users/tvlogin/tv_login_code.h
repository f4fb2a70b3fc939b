#pragma once

#include <QString>

#include <optional>

namespace tavelin {

// The code a TV shows while it waits to be signed in: eight capitals or
// digits, written and sent as "XXXX-XXXX".
inline constexpr int kTvLoginCodeLength = 8;

// Removes every "-"; exactly eight of A-Z and 0-9 must remain (case
// matters, nothing else may be left), given back as "XXXX-XXXX".
std::optional<QString> normalizeTvLoginCode(const QString& text);

// A typed or scanned text: the code itself (blanks around it, any case,
// dashes anywhere), or a "tavelin:" link whose only query parameter is
// "code". Anything else gives none, so nothing is sent for it.
std::optional<QString> parseTvLoginCode(const QString& text);

} // namespace tavelin
