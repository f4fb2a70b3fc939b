#pragma once

#include "app/content/records/live_stream.h"
#include "app/core/insertion_ordered_map.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <vector>

namespace tavelin {

// The channels of one playlist, kept small. Large providers send playlists
// of several hundred thousand entries; as LiveStream records with their own
// UTF-16 texts they would take many times the playlist's size. Here a channel
// is a few offsets into the playlist's UTF-8 text, which the channels share
// and never copy, and a LiveStream is made when a channel is read.
// Copies share the same data; the data never changes once built.
class PlaylistChannels {
public:
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = LiveStream;
        using difference_type = qsizetype;
        using pointer = void;
        using reference = LiveStream;

        const_iterator() = default;
        LiveStream operator*() const { return channels_->at(index_); }
        const_iterator& operator++()
        {
            ++index_;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++index_;
            return before;
        }
        bool operator==(const const_iterator& other) const { return index_ == other.index_; }

    private:
        friend class PlaylistChannels;
        const_iterator(const PlaylistChannels* channels, qsizetype index) : channels_(channels), index_(index) {}
        const PlaylistChannels* channels_ = nullptr;
        qsizetype index_ = 0;
    };

    PlaylistChannels() = default;

    qsizetype size() const;
    bool isEmpty() const { return size() == 0; }
    // The channel as a record of its own. `index` must be below size().
    LiveStream at(qsizetype index) const;
    LiveStream operator[](qsizetype index) const { return at(index); }
    LiveStream first() const { return at(0); }
    QList<LiveStream> toList() const;
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, size()); }

    // Parts of a channel, without making the whole record.
    QString url(qsizetype index) const;
    std::int64_t streamId(qsizetype index) const;
    std::optional<OrderedTextMap> httpHeaders(qsizetype index) const;
    // The position of the channel with this stream id (its decimal text), or none.
    std::optional<qsizetype> indexOfStreamId(QStringView streamId) const;

    // Equal when every channel reads the same.
    bool operator==(const PlaylistChannels& other) const;

private:
    friend class PlaylistChannelsBuilder;
    struct Data;
    explicit PlaylistChannels(std::shared_ptr<const Data> data) : data_(std::move(data)) {}

    std::shared_ptr<const Data> data_;
};

// Builds PlaylistChannels over one UTF-8 text: the parser hands over byte
// ranges of that text, the builder gives each channel its stream id (the
// first number from the channel's own one that no earlier channel holds).
class PlaylistChannelsBuilder {
public:
    // A range of the text, in bytes.
    struct Span {
        std::uint32_t offset = 0;
        std::uint32_t length = 0;
    };
    struct Channel {
        // None: "Channel " followed by the channel's number.
        std::optional<Span> name;
        Span url;
        Span iconUrl; // empty: none, likewise guideId and guideName
        Span guideId;
        Span guideName;
        // From groupIds().
        std::uint32_t groups = 0;
        // From headerMap(); none: no headers.
        std::optional<std::uint32_t> headers;
    };

    // The text must be valid UTF-8 (the channels' texts are read from it as
    // such) and below 4 GiB; it is shared, not copied.
    explicit PlaylistChannelsBuilder(QByteArray text);
    ~PlaylistChannelsBuilder();
    PlaylistChannelsBuilder(const PlaylistChannelsBuilder&) = delete;
    PlaylistChannelsBuilder& operator=(const PlaylistChannelsBuilder&) = delete;

    const QByteArray& text() const;
    Span spanOf(const char* begin, const char* end) const;
    void reserve(qsizetype channels);
    qsizetype size() const;

    // The category ids of a group text, in order; the first one is the
    // channel's category. Kept once per group text by the caller.
    std::uint32_t groupIds(QStringList ids);
    // A cleaned header map; a map equal to the one stored last is shared.
    std::uint32_t headerMap(OrderedTextMap headers);
    // Appends the channel with the first free stream id from `baseId` upward.
    void add(const Channel& channel, std::int64_t baseId);

    PlaylistChannels finish();

private:
    std::unique_ptr<PlaylistChannels::Data> data_;
    std::optional<OrderedTextMap> lastHeaders_;
};

} // namespace tavelin
