#pragma once

#include "app/content/records/epg_data.h"
#include "app/core/instant.h"

#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tavelin {

// The stretch of a guide worth keeping: from an hour before the load (what
// is on air now) to a day and a half after it.
struct GuideWindow {
    Instant from;
    Instant to;

    static GuideWindow around(const Instant& loadTime);
};

// A guide's programmes by channel: under the channel ids as the guide writes
// them (trimmed), and the same lists under the ids in lower case.
struct XmltvChannelProgrammes {
    QHash<QString, QList<EpgProgram>> byChannel;
    QHash<QString, QList<EpgProgram>> byLowerChannel;
};

// A description longer than 300 UTF-16 units keeps its first 300, or 299
// when the 300th is the first half of a surrogate pair.
QString cutDescription(const QString& text);

// Turns the events of an XMLTV document into programmes: "programme"
// elements with their "channel", "start" and "stop" attributes, and the
// first non-empty "title" and "desc" inside each. Nesting is not checked: a
// new "programme" simply starts over. Only programmes of wanted channels
// (compared in lower case; all channels without a wanted set) that overlap
// the window are kept. Texts arrive as UTF-8 bytes.
class XmltvStreamParser {
public:
    // What one title or description collects at most; no real one comes
    // near it, and a hostile guide cannot grow it further.
    static constexpr std::size_t kTextBytes = 65536;
    static constexpr std::int64_t kAssumedDurationMicros = 30LL * 60 * 1000000;

    enum class TextField { title, desc };

    XmltvStreamParser(GuideWindow window, std::optional<QSet<QString>> wantedLowerIds);

    void startProgramme(std::optional<QByteArrayView> channel, std::optional<QByteArrayView> start, std::optional<QByteArrayView> stop);
    void startText(TextField field);
    void text(QByteArrayView utf8);
    void endText(TextField field);
    void endProgramme();

    qint64 programmesRead() const { return read_; }
    qint64 programmesKept() const { return kept_; }

    // Each channel's programmes sorted by start, earliest first; the parser
    // is left empty.
    XmltvChannelProgrammes takeProgrammes();

private:
    struct StringHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    // What is known of a channel id once it has been seen.
    struct ChannelSlot {
        bool wanted = false;
        // Into channels_, once the channel has a kept programme.
        int index = -1;
    };

    ChannelSlot& slotFor(std::string_view channel);
    void storeProgramme();

    GuideWindow window_;
    std::optional<QSet<QString>> wanted_;
    std::unordered_map<std::string, ChannelSlot, StringHash, std::equal_to<>> slots_;
    // Kept channels in the order of their first kept programme: when two ids
    // differ only in case, the later one owns the lower-case entry.
    std::vector<std::pair<QString, QList<EpgProgram>>> channels_;

    bool insideProgramme_ = false;
    // Whether the current programme will be kept: decided at its start, so
    // that the texts of every other programme are never collected.
    bool keep_ = false;
    // The slot of the programme being read, and of the last id looked up
    // (map nodes stay where they are).
    ChannelSlot* slot_ = nullptr;
    std::string lastId_;
    ChannelSlot* lastSlot_ = nullptr;
    Instant start_;
    std::optional<Instant> stop_;
    std::optional<QString> title_;
    std::optional<QString> desc_;
    std::optional<TextField> currentText_;
    std::string buffer_;
    bool bufferFull_ = false;
    qint64 read_ = 0;
    qint64 kept_ = 0;
};

} // namespace tavelin
