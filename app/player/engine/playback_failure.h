#pragma once

#include <QString>

#include <chrono>
#include <optional>

namespace tavelin {

// What an engine error text says went wrong.
enum class PlaybackFailureClass { credentialsRejected, contentUnavailable, transientNetwork, codecIncompatible, unknown };

// Why the player gave up; the wire text is the "reason" of "watch_error".
enum class PlayerFailureCode {
    codecIncompatible,
    contentUnavailable,
    credentialsRejected,
    missingParams,
    noAccount,
    playbackFailed,
    sourceUnavailable,
    streamLost,
    transientNetwork,
};

QString wireText(PlayerFailureCode code);
// The message key shown for a class, and the code it gives up with.
QString messageKey(PlaybackFailureClass failureClass);
PlayerFailureCode failureCode(PlaybackFailureClass failureClass);

// Engine texts are tested, classified and logged without their URLs (which
// carry provider credentials) and in lower case.
QString scrubErrorText(const QString& text);
// The word as a whole word of the scrubbed text.
bool containsWord(const QString& scrubbed, const QString& word);
bool isTooManyRequests(const QString& scrubbed);
// The "retry-after: N" of the raw text, in seconds.
std::optional<std::chrono::seconds> retryAfterFromText(const QString& raw);
// Decoder chatter and harmless demuxer notes.
bool isBenignEngineMessage(const QString& scrubbed);
// The address itself is bad: refused, missing, not media.
bool isSourceFailure(const QString& scrubbed);
// The decoder could not start, so the same address may play without
// hardware decoding.
bool isDecoderFailure(const QString& scrubbed);
PlaybackFailureClass classifyError(const QString& scrubbed);

// One rung of the retry ladder.
struct OpenCandidate {
    int urlIndex = 0;
    int userAgentIndex = 0;
    bool hardwareDecoding = true;

    bool operator==(const OpenCandidate&) const = default;
};

// The rung after `current`: the same address without hardware decoding, then
// the next address, then every address again with the next user agent.
std::optional<OpenCandidate> nextCandidate(const OpenCandidate& current, int userAgentCount, bool canToggleHardwareDecoding,
    int urlCount);

// The wait before retry `n` of a candidate (0 for a move to the next rung).
std::chrono::milliseconds retryDelay(const QString& rawText, int n);

} // namespace tavelin
