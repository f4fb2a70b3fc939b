#include "app/providers/m3u/playlist_channels.h"

#include "app/core/errors.h"

#include <limits>

namespace tavelin {
namespace {

using Span = PlaylistChannelsBuilder::Span;

constexpr std::uint32_t kNumberedName = std::numeric_limits<std::uint32_t>::max();

// The stream ids of one playlist and the channel holding each, in an
// open-addressing table (a node per id would cost more than the channel).
// Each taken id also keeps how far above it the next id may be free: every
// id from it up to (not including) id + skip is taken. Following and
// shortening those skips finds the first free id at or above a wanted one in
// near-constant time, however many channels share that wanted id.
class StreamIdTable {
public:
    std::optional<std::uint32_t> find(std::int64_t id) const
    {
        if (slots_.empty()) return std::nullopt;
        for (std::size_t i = slotOf(id);; i = (i + 1) & mask()) {
            if (slots_[i].id == 0) return std::nullopt;
            if (slots_[i].id == id) return slots_[i].index;
        }
    }

    // The first id at or above `wanted` that is free, now taken by `index`.
    std::int64_t claim(std::int64_t wanted, std::uint32_t index)
    {
        if ((size_ + 1) * 2 > slots_.size()) grow();
        path_.clear();
        std::int64_t free = wanted;
        for (std::size_t i = lookup(free); slots_[i].id != 0; i = lookup(free)) {
            path_.push_back(i);
            free = slots_[i].id + slots_[i].skip;
        }
        put(free, index);
        for (const std::size_t i : path_) slots_[i].skip = static_cast<std::uint32_t>(free + 1 - slots_[i].id);
        return free;
    }

    // Brings the slot of `id` into the cache ahead of a claim.
    void prefetch(std::int64_t id) const { __builtin_prefetch(&slots_[slotOf(id)]); }

    void reserve(qsizetype expected)
    {
        std::size_t capacity = 16;
        while (capacity < static_cast<std::size_t>(std::max<qsizetype>(expected, 0)) * 2) capacity *= 2;
        if (capacity > slots_.size()) rehash(capacity);
    }

private:
    // Ids are positive, so 0 marks a free slot.
    struct Slot {
        std::int64_t id = 0;
        std::uint32_t skip = 0;
        std::uint32_t index = 0;
    };

    std::size_t mask() const { return slots_.size() - 1; }
    std::size_t slotOf(std::int64_t id) const
    {
        return static_cast<std::size_t>((static_cast<std::uint64_t>(id) * 0x9E3779B97F4A7C15ULL) >> 24) & mask();
    }
    // The slot holding `id`, or the free slot where it would go.
    std::size_t lookup(std::int64_t id) const
    {
        std::size_t i = slotOf(id);
        while (slots_[i].id != 0 && slots_[i].id != id) i = (i + 1) & mask();
        return i;
    }
    void put(std::int64_t id, std::uint32_t index)
    {
        Slot& slot = slots_[lookup(id)];
        slot = Slot{id, 1, index};
        ++size_;
    }
    void grow() { rehash(std::max<std::size_t>(16, slots_.size() * 2)); }
    void rehash(std::size_t capacity)
    {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(capacity, Slot{});
        for (const Slot& slot : old) {
            if (slot.id != 0) slots_[lookup(slot.id)] = slot;
        }
    }

    std::vector<Slot> slots_;
    std::size_t size_ = 0;
    std::vector<std::size_t> path_;
};

// A stream id as the channels write it: decimal digits, no sign, no leading zero.
std::optional<std::int64_t> canonicalStreamId(QStringView text)
{
    if (text.isEmpty() || text.size() > 18 || text[0] == u'0') return std::nullopt;
    std::int64_t value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9') return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

} // namespace

struct PlaylistChannels::Data {
    struct Record {
        Span name; // offset kNumberedName: "Channel " and the number
        Span url;
        Span iconUrl;
        Span guideId;
        Span guideName;
        std::int64_t streamId = 0;
        std::uint32_t groups = 0;
        std::uint32_t headers = 0; // 0: none, else 1 + index
    };

    QByteArray text;
    std::vector<Record> records;
    std::vector<QStringList> groups;
    std::vector<OrderedTextMap> headers;
    StreamIdTable ids;

    QString textOf(Span span) const { return QString::fromUtf8(text.constData() + span.offset, span.length); }
    std::optional<QString> optionalTextOf(Span span) const
    {
        if (span.length == 0) return std::nullopt;
        return textOf(span);
    }
};

qsizetype PlaylistChannels::size() const { return data_ ? static_cast<qsizetype>(data_->records.size()) : 0; }

LiveStream PlaylistChannels::at(qsizetype index) const
{
    const Data::Record& record = data_->records[static_cast<std::size_t>(index)];
    LiveStream channel;
    channel.name = record.name.offset == kNumberedName ? QStringLiteral("Channel ") + QString::number(index + 1) : data_->textOf(record.name);
    channel.url = data_->textOf(record.url);
    channel.iconUrl = data_->optionalTextOf(record.iconUrl);
    channel.channelId = data_->optionalTextOf(record.guideId);
    channel.displayName = data_->optionalTextOf(record.guideName);
    channel.streamId = QString::number(record.streamId);
    const QStringList& ids = data_->groups[record.groups];
    channel.categoryId = ids.first();
    if (ids.size() >= 2) channel.categoryIds = ids;
    channel.httpHeaders = httpHeaders(index);
    return channel;
}

QList<LiveStream> PlaylistChannels::toList() const
{
    QList<LiveStream> list;
    list.reserve(size());
    for (qsizetype i = 0; i < size(); ++i) list.append(at(i));
    return list;
}

QString PlaylistChannels::url(qsizetype index) const { return data_->textOf(data_->records[static_cast<std::size_t>(index)].url); }

std::int64_t PlaylistChannels::streamId(qsizetype index) const { return data_->records[static_cast<std::size_t>(index)].streamId; }

std::optional<OrderedTextMap> PlaylistChannels::httpHeaders(qsizetype index) const
{
    const std::uint32_t headers = data_->records[static_cast<std::size_t>(index)].headers;
    if (headers == 0) return std::nullopt;
    return data_->headers[headers - 1];
}

std::optional<qsizetype> PlaylistChannels::indexOfStreamId(QStringView streamId) const
{
    if (!data_) return std::nullopt;
    const std::optional<std::int64_t> id = canonicalStreamId(streamId);
    if (!id) return std::nullopt;
    const std::optional<std::uint32_t> index = data_->ids.find(*id);
    if (!index) return std::nullopt;
    return static_cast<qsizetype>(*index);
}

bool PlaylistChannels::operator==(const PlaylistChannels& other) const
{
    if (data_ == other.data_) return true;
    if (size() != other.size()) return false;
    for (qsizetype i = 0; i < size(); ++i) {
        if (!(at(i) == other.at(i))) return false;
    }
    return true;
}

PlaylistChannelsBuilder::PlaylistChannelsBuilder(QByteArray text) : data_(std::make_unique<PlaylistChannels::Data>())
{
    if (text.size() >= static_cast<qsizetype>(kNumberedName)) {
        throw AppError(QStringLiteral("FormatException: Playlist text over 4 GiB"));
    }
    data_->text = std::move(text);
}

PlaylistChannelsBuilder::~PlaylistChannelsBuilder() = default;

const QByteArray& PlaylistChannelsBuilder::text() const { return data_->text; }

PlaylistChannelsBuilder::Span PlaylistChannelsBuilder::spanOf(const char* begin, const char* end) const
{
    return Span{static_cast<std::uint32_t>(begin - data_->text.constData()), static_cast<std::uint32_t>(end - begin)};
}

void PlaylistChannelsBuilder::reserve(qsizetype channels) { data_->records.reserve(static_cast<std::size_t>(channels)); }

qsizetype PlaylistChannelsBuilder::size() const { return static_cast<qsizetype>(data_->records.size()); }

std::uint32_t PlaylistChannelsBuilder::groupIds(QStringList ids)
{
    data_->groups.push_back(std::move(ids));
    return static_cast<std::uint32_t>(data_->groups.size() - 1);
}

std::uint32_t PlaylistChannelsBuilder::headerMap(OrderedTextMap headers)
{
    // Channels of one provider mostly carry the same options one after another.
    if (lastHeaders_ && *lastHeaders_ == headers) return static_cast<std::uint32_t>(data_->headers.size() - 1);
    lastHeaders_ = headers;
    data_->headers.push_back(std::move(headers));
    return static_cast<std::uint32_t>(data_->headers.size() - 1);
}

void PlaylistChannelsBuilder::add(const Channel& channel, std::int64_t baseId)
{
    PlaylistChannels::Data::Record record;
    record.name = channel.name ? *channel.name : Span{kNumberedName, 0};
    record.url = channel.url;
    record.iconUrl = channel.iconUrl;
    record.guideId = channel.guideId;
    record.guideName = channel.guideName;
    record.groups = channel.groups;
    record.headers = channel.headers ? *channel.headers + 1 : 0;
    // The wanted id for now; finish() settles the ids in channel order.
    record.streamId = baseId;
    data_->records.push_back(record);
}

PlaylistChannels PlaylistChannelsBuilder::finish()
{
    // All at once, with the table sized once and each slot fetched a little
    // ahead: a lookup in a table of this size is a cache miss, and waiting
    // for each in turn would be a good part of the whole parse.
    std::vector<PlaylistChannels::Data::Record>& records = data_->records;
    data_->ids.reserve(static_cast<qsizetype>(records.size()));
    constexpr std::size_t kAhead = 16;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (i + kAhead < records.size()) data_->ids.prefetch(records[i + kAhead].streamId);
        records[i].streamId = data_->ids.claim(records[i].streamId, static_cast<std::uint32_t>(i));
    }
    PlaylistChannels channels(std::shared_ptr<const PlaylistChannels::Data>(std::move(data_)));
    data_ = std::make_unique<PlaylistChannels::Data>();
    lastHeaders_.reset();
    return channels;
}

} // namespace tavelin
