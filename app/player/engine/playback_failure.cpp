/*
 * Sorts the error texts of playback into failure classes, gives the codes and message keys for
 * them, and works out what to try next and how long to wait. The matching functions expect text
 * that has been through scrubErrorText, because their search words are lower case and compared
 * exactly. The functions that deal with waiting take the raw text instead. Nothing is kept between
 * calls, so the caller holds the current candidate and the number of tries.
 */
#include "app/player/engine/playback_failure.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace tavelin {
namespace {

// Matches anywhere, even inside a longer word, so short needles belong in containsAnyWord.
bool containsAny(const QString& scrubbed, std::initializer_list<const char*> needles)
{
    return std::any_of(needles.begin(), needles.end(), [&](const char* needle) { return scrubbed.contains(QLatin1String(needle)); });
}

// For needles that also turn up inside other text: "pts" is part of "attempts", and "404" of
// "14045".
bool containsAnyWord(const QString& scrubbed, std::initializer_list<const char*> words)
{
    return std::any_of(words.begin(), words.end(), [&](const char* word) { return containsWord(scrubbed, QLatin1String(word)); });
}

} // namespace

QString wireText(PlayerFailureCode code)
{
    switch (code) {
    case PlayerFailureCode::codecIncompatible: return QStringLiteral("codec_incompatible");
    case PlayerFailureCode::contentUnavailable: return QStringLiteral("content_unavailable");
    case PlayerFailureCode::credentialsRejected: return QStringLiteral("credentials_rejected");
    case PlayerFailureCode::missingParams: return QStringLiteral("missing_params");
    case PlayerFailureCode::noAccount: return QStringLiteral("no_account");
    case PlayerFailureCode::playbackFailed: return QStringLiteral("playback_failed");
    case PlayerFailureCode::sourceUnavailable: return QStringLiteral("source_unavailable");
    case PlayerFailureCode::streamLost: return QStringLiteral("stream_lost");
    case PlayerFailureCode::transientNetwork: return QStringLiteral("transient_network");
    }
    // Reached only by a value outside the enumerators, which gets the general code.
    return QStringLiteral("playback_failed");
}

QString messageKey(PlaybackFailureClass failureClass)
{
    switch (failureClass) {
    case PlaybackFailureClass::credentialsRejected: return QStringLiteral("player_error_credentials_rejected");
    case PlaybackFailureClass::contentUnavailable: return QStringLiteral("player_error_content_unavailable");
    case PlaybackFailureClass::transientNetwork: return QStringLiteral("player_error_transient_network");
    case PlaybackFailureClass::codecIncompatible: return QStringLiteral("player_error_codec_incompatible");
    case PlaybackFailureClass::unknown: break;
    }
    return QStringLiteral("player_error_playback_failed");
}

// Yields four specific codes and playbackFailed for an unknown class; the remaining codes, such as
// noAccount or streamLost, never come from a class.
PlayerFailureCode failureCode(PlaybackFailureClass failureClass)
{
    switch (failureClass) {
    case PlaybackFailureClass::credentialsRejected: return PlayerFailureCode::credentialsRejected;
    case PlaybackFailureClass::contentUnavailable: return PlayerFailureCode::contentUnavailable;
    case PlaybackFailureClass::transientNetwork: return PlayerFailureCode::transientNetwork;
    case PlaybackFailureClass::codecIncompatible: return PlayerFailureCode::codecIncompatible;
    case PlaybackFailureClass::unknown: break;
    }
    return PlayerFailureCode::playbackFailed;
}

QString scrubErrorText(const QString& text)
{
    // Takes a URL up to the next white space. Its path or port could otherwise pass for a status
    // code or a search word, and a "tcp:" found later is then a message prefix, not the start of a
    // URL. The space put in its place keeps the neighbouring words apart.
    static const QRegularExpression url(QStringLiteral("\\b\\w+://\\S+"));
    QString scrubbed = text;
    scrubbed.replace(url, QStringLiteral(" "));
    return scrubbed.toLower();
}

bool containsWord(const QString& scrubbed, const QString& word)
{
    // The word is escaped, so it is matched literally. Its first and last characters must be
    // letters, digits or underscores for the boundaries to work as word edges.
    const QRegularExpression pattern(QStringLiteral("\\b") + QRegularExpression::escape(word) + QStringLiteral("\\b"));
    return pattern.match(scrubbed).hasMatch();
}

bool isTooManyRequests(const QString& scrubbed)
{
    return containsWord(scrubbed, QStringLiteral("429")) || scrubbed.contains(QLatin1String("too many requests"));
}

// Reads only the form in seconds: "Retry-After: 120" gives 120, while a date has no digits right
// after the colon and gives none. The value is not capped here; retryDelay does that.
std::optional<std::chrono::seconds> retryAfterFromText(const QString& raw)
{
    static const QRegularExpression pattern(QStringLiteral("retry-after:\\s*(\\d+)"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(raw);
    if (!match.hasMatch()) return std::nullopt;
    bool ok = false;
    const qlonglong seconds = match.captured(1).toLongLong(&ok);
    // A number too long for 64 bits fails the conversion and counts as no header.
    if (!ok || seconds < 0) return std::nullopt;
    return std::chrono::seconds(seconds);
}

bool isBenignEngineMessage(const QString& scrubbed)
{
    return containsAny(scrubbed, {"seekable", "packet corrupt", "corrupt packet", "error while decoding", "non-existing pps",
                                     "non-existing sps", "invalid nal", "no frame!", "deprecated", "missing reference",
                                     "dropped frame"})
        || containsAnyWord(scrubbed, {"pts", "dts"});
}

// Answers apart from classifyError, and the two overlap without agreeing: "connection refused" is
// a source failure here and transientNetwork there, while 405 and "text/html" count here but have
// no class of their own.
bool isSourceFailure(const QString& scrubbed)
{
    return containsAny(scrubbed, {"failed to recognize", "invalid data found", "moov atom", "text/html", "not a valid",
                                     "connection refused", "tcp:"})
        || containsAnyWord(scrubbed, {"404", "403", "401", "405"});
}

bool isDecoderFailure(const QString& scrubbed)
{
    return containsAny(scrubbed, {"video decoder", "could not open codec", "failed to create", "hwdec", "cannot initialize", "no decoder"});
}

// The first match wins, so the order of the checks decides for texts that fit several classes:
// "video decoder timed out" is codecIncompatible, not transientNetwork, because decoder failures
// are tested earlier. A bare 429 matches nothing and stays unknown; retryDelay looks for it
// itself.
PlaybackFailureClass classifyError(const QString& scrubbed)
{
    if (containsAny(scrubbed, {"unauthorized", "forbidden", "invalid user", "user does not exist", "account expired",
                                  "account disabled", "auth failed", "authentication failed"})
        || containsAnyWord(scrubbed, {"401", "403"})) {
        return PlaybackFailureClass::credentialsRejected;
    }
    if (containsAny(scrubbed, {"not found", "moov atom", "invalid data found", "not a valid", "failed to recognize"})
        || containsWord(scrubbed, QStringLiteral("404"))) {
        return PlaybackFailureClass::contentUnavailable;
    }
    if (isDecoderFailure(scrubbed)) return PlaybackFailureClass::codecIncompatible;
    if (containsAny(scrubbed, {"connection refused", "connection reset", "network is unreachable", "timed out", "timeout", "tcp:",
                                  "host lookup", "no address associated"})) {
        return PlaybackFailureClass::transientNetwork;
    }
    return PlaybackFailureClass::unknown;
}

// Steps through the combinations with decoding changing fastest, then the URL, then the user
// agent. With two of each and decoding that can be toggled, (0, 0, true) leads to (0, 0, false),
// (1, 0, true), (1, 0, false), (0, 1, true) and so on, eight in all before none is left.
std::optional<OpenCandidate> nextCandidate(const OpenCandidate& current, int userAgentCount, bool canToggleHardwareDecoding,
    int urlCount)
{
    if (urlCount <= 0 || userAgentCount <= 0) return std::nullopt;
    if (current.hardwareDecoding && canToggleHardwareDecoding) {
        return OpenCandidate{current.urlIndex, current.userAgentIndex, false};
    }
    // Hardware decoding is switched on again for each new URL or user agent, since it was given up
    // only for the previous pair.
    if (current.urlIndex + 1 < urlCount) return OpenCandidate{current.urlIndex + 1, current.userAgentIndex, true};
    if (current.userAgentIndex + 1 < userAgentCount) return OpenCandidate{0, current.userAgentIndex + 1, true};
    return std::nullopt;
}

std::chrono::milliseconds retryDelay(const QString& rawText, int n)
{
    using std::chrono::milliseconds;
    // Comes before the header is looked at, so a wait named in the text has no effect here.
    if (n <= 0) return milliseconds(200);
    if (const auto after = retryAfterFromText(rawText)) {
        // The server's wait replaces the growing delay even when it is shorter: 0 means at once,
        // and 120 seconds is cut to 5000 ms.
        return std::min<milliseconds>(*after, milliseconds(5000));
    }
    // Doubles from 400 ms: 400, 800, 1600, 3200, then 5000 from n = 5, where 6400 is capped.
    // Limiting the shift to 8 keeps a large n from overflowing before the cap applies.
    milliseconds delay(std::min<long long>(400LL << std::min(n - 1, 8), 5000));
    // Raises the first three delays to 2000 ms when the server complains of too many requests;
    // from n = 4 the delay is already longer.
    if (isTooManyRequests(scrubErrorText(rawText))) delay = std::max(delay, milliseconds(2000));
    return delay;
}

} // namespace tavelin
