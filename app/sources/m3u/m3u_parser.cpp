/*
 * Reads an M3U playlist in one pass into channels, categories and a guide address. parseM3u hands
 * each line to PlaylistBuilder: tag lines fill a pending entry, and the next address line turns it
 * into a channel and resets it. Channel and category ids are computed from the playlist's own
 * texts, so reading the same text again gives the same ids. Pending texts are views into the
 * input, while the result holds its own strings.
 */
#include "app/sources/m3u/m3u_parser.h"

#include "app/core/json.h"
#include "app/core/utf8.h"

#include <QHash>

#include <QSet>

#include <vector>

namespace tavelin {
namespace {

// Shared by channels without a group and by group names that leave no usable character, so both
// land in one category.
const QString kUncategorized = QStringLiteral("uncategorized");

bool isAttributeNameChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '.' || u == '-';
}

// Every name="value" attribute of a line, left to right, as a regular
// expression search for [A-Za-z0-9_.-]+="[^"]*" would find them.
template <class Visit>
void scanAttributes(QStringView line, Visit visit)
{
    qsizetype from = 0;   // where the next name may begin (end of the previous match)
    qsizetype search = 0; // where to look for the next ="
    const qsizetype size = line.size();
    while (search < size) {
        const qsizetype eq = line.indexOf(QLatin1StringView("=\""), search);
        if (eq < 0) return;
        // Walks back from the =" to the start of the name. Stopping at from keeps a name out of
        // the previous match: in a="1"b="2" the second name begins at index 5, right after the
        // first closing quote.
        qsizetype nameStart = eq;
        while (nameStart > from && isAttributeNameChar(line[nameStart - 1])) --nameStart;
        // No name before this =", so the search moves one character on while from stays.
        if (nameStart == eq) {
            search = eq + 1;
            continue;
        }
        const qsizetype close = line.indexOf(u'"', eq + 2);
        // Without a closing quote no later attribute can match either.
        if (close < 0) return;
        // For tvg-id="abc", eq is 6 and close is 11: the name is the first 6 characters and the
        // value is 3 characters from index 8.
        visit(line.sliced(nameStart, eq - nameStart), line.sliced(eq + 2, close - eq - 2));
        from = close + 1;
        search = close + 1;
    }
}

bool nameIs(QStringView name, QLatin1StringView expected)
{
    return name.size() == expected.size() && name.compare(expected, Qt::CaseInsensitive) == 0;
}

// The attributes of an #EXTINF line that the parser reads; a repeated name
// keeps its last value.
struct ExtinfAttributes {
    // Optional, because a missing attribute and an empty one differ: an empty group-title still
    // takes precedence over tvg-group in extinf.
    std::optional<QStringView> tvgName, tvgLogo, tvgId, groupTitle, tvgGroup;
    std::optional<QStringView> httpUserAgent, userAgent, httpReferrer, httpReferer;
    // Set by the presence of a license attribute, whatever its value.
    bool license = false;

    void take(QStringView name, QStringView value)
    {
        // Sorting by length first leaves at most two comparisons per attribute. A new name must go
        // under the case of its exact length, or it is never matched.
        switch (name.size()) {
        case 6:
            if (nameIs(name, QLatin1StringView("tvg-id"))) tvgId = value;
            break;
        case 8:
            if (nameIs(name, QLatin1StringView("tvg-name"))) tvgName = value;
            else if (nameIs(name, QLatin1StringView("tvg-logo"))) tvgLogo = value;
            break;
        case 9:
            if (nameIs(name, QLatin1StringView("tvg-group"))) tvgGroup = value;
            break;
        case 10:
            if (nameIs(name, QLatin1StringView("user-agent"))) userAgent = value;
            break;
        case 11:
            if (nameIs(name, QLatin1StringView("group-title"))) groupTitle = value;
            else if (nameIs(name, QLatin1StringView("license_key"))) license = true;
            break;
        case 12:
            if (nameIs(name, QLatin1StringView("http-referer"))) httpReferer = value;
            else if (nameIs(name, QLatin1StringView("license_type"))) license = true;
            break;
        case 13:
            if (nameIs(name, QLatin1StringView("http-referrer"))) httpReferrer = value;
            break;
        case 15:
            if (nameIs(name, QLatin1StringView("http-user-agent"))) httpUserAgent = value;
            break;
        default:
            break;
        }
    }
};

QStringView viewOrEmpty(const std::optional<QStringView>& value) { return value ? *value : QStringView(); }

// The title starts after the first comma outside quotes, so group-title="News, Sport",One gives
// "One". None means the line has no comma; a comma with nothing behind it gives an empty title.
std::optional<QStringView> titleOf(QStringView line)
{
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == u'"') {
            quoted = !quoted;
        } else if (line[i] == u',' && !quoted) {
            return line.sliced(i + 1).trimmed();
        }
    }
    // Reached when no comma lies outside quotes, for example after an unclosed quote:
    // tvg-name="A,B gives "B".
    const qsizetype last = line.lastIndexOf(u',');
    if (last < 0) return std::nullopt;
    return line.sliced(last + 1).trimmed();
}

// FNV-1a over the UTF-8 form of UTF-16 text, without building the bytes.
struct Fnv64 {
    // The standard 64-bit FNV offset basis; the multiplier in byte() is the matching prime.
    // Changing either, or the order of xor and multiply, would change every stream id.
    std::uint64_t hash = 14695981039346656037ULL;
    void byte(std::uint8_t b)
    {
        hash ^= b;
        hash *= 1099511628211ULL;
    }
    void latin1(const char* text)
    {
        while (*text) byte(static_cast<std::uint8_t>(*text++));
    }
    void utf8(QStringView text)
    {
        const qsizetype size = text.size();
        for (qsizetype i = 0; i < size; ++i) {
            char32_t c = text[i].unicode();
            if (c < 0x80) {
                byte(static_cast<std::uint8_t>(c));
                continue;
            }
            // A valid pair forms one code point, and the extra step skips its second half.
            if (QChar::isHighSurrogate(c) && i + 1 < size && text[i + 1].isLowSurrogate()) {
                c = QChar::surrogateToUcs4(static_cast<char16_t>(c), text[i + 1].unicode());
                ++i;
            } else if (QChar::isSurrogate(c)) {
                c = 0xFFFD; // a lone surrogate is written as the replacement character
            }
            // The branches write all bytes but the last, which has the same form for each length.
            // U+00E9 becomes C3 here and A9 below.
            if (c < 0x800) {
                byte(static_cast<std::uint8_t>(0xC0 | (c >> 6)));
            } else if (c < 0x10000) {
                byte(static_cast<std::uint8_t>(0xE0 | (c >> 12)));
                byte(static_cast<std::uint8_t>(0x80 | ((c >> 6) & 0x3F)));
            } else {
                byte(static_cast<std::uint8_t>(0xF0 | (c >> 18)));
                byte(static_cast<std::uint8_t>(0x80 | ((c >> 12) & 0x3F)));
                byte(static_cast<std::uint8_t>(0x80 | ((c >> 6) & 0x3F)));
            }
            byte(static_cast<std::uint8_t>(0x80 | (c & 0x3F)));
        }
    }
};

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    return -1;
}

// Percent-decoding as a URI component: "+" stays "+"; an escape that is not
// two hexadecimal digits, or escapes that do not form UTF-8, give none.
std::optional<QString> percentDecode(QStringView text)
{
    if (!text.contains(u'%')) return text.toString();
    QByteArray bytes;
    bytes.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        if (text[i] != u'%') {
            // Text between escapes is converted a whole run at a time. A percent sign is never
            // half of a surrogate pair, so the cut cannot split a character.
            qsizetype run = text.indexOf(u'%', i);
            if (run < 0) run = text.size();
            bytes += text.sliced(i, run - i).toUtf8();
            i = run;
            continue;
        }
        // An escape cut off by the end of the text counts as malformed: "%4" has no low digit and
        // gives none.
        const int high = i + 1 < text.size() ? hexValue(text[i + 1]) : -1;
        const int low = i + 2 < text.size() ? hexValue(text[i + 2]) : -1;
        if (high < 0 || low < 0) return std::nullopt;
        bytes += static_cast<char>(high * 16 + low);
        i += 3;
    }
    // Checked only once all bytes are there, since one character may span several escapes: %C3%A9
    // is a single letter.
    if (findInvalidUtf8(bytes) >= 0) return std::nullopt;
    return QString::fromUtf8(bytes);
}

// The stream ids of one playlist: an open-addressing set sized up front, as
// a node per id would cost more than the rest of the entry.
class StreamIdSet {
public:
    // Drops all ids and sizes the table to a power of two, which the masks below depend on, with
    // at least two slots per expected id: 3000 expected ids give 8192 slots. It must run before
    // contains, which has nothing to probe in an empty table.
    void reserve(qsizetype expected)
    {
        std::size_t capacity = 1024;
        while (capacity < static_cast<std::size_t>(expected) * 2) capacity *= 2;
        slots_.assign(capacity, 0);
        size_ = 0;
    }
    // Probes onward from the id's slot until it meets the id or a free slot. The loop ends because
    // insert keeps at least half of the slots free.
    bool contains(std::int64_t id) const
    {
        for (std::size_t i = slotOf(id);; i = (i + 1) & (slots_.size() - 1)) {
            if (slots_[i] == 0) return false;
            if (slots_[i] == id) return true;
        }
    }
    // Ids are positive, so 0 marks a free slot.
    void insert(std::int64_t id)
    {
        // Grows before probing, so the table is never more than half full: with 1024 slots, the
        // 513th id triggers it.
        if ((size_ + 1) * 2 > slots_.size()) grow();
        for (std::size_t i = slotOf(id);; i = (i + 1) & (slots_.size() - 1)) {
            if (slots_[i] == id) return;
            if (slots_[i] == 0) {
                slots_[i] = id;
                ++size_;
                return;
            }
        }
    }

private:
    std::size_t slotOf(std::int64_t id) const
    {
        // Multiplicative hashing: the shift drops the low bits of the product, which are mixed
        // least, and the mask keeps the index inside the table. The unsigned cast makes the
        // overflow wrap.
        return static_cast<std::size_t>((static_cast<std::uint64_t>(id) * 0x9E3779B97F4A7C15ULL) >> 20) & (slots_.size() - 1);
    }
    void grow()
    {
        // Slots depend on the table size, so each id is inserted anew, which also rebuilds size_.
        // The doubled table has room for them all, so insert does not grow again here.
        std::vector<std::int64_t> old = std::move(slots_);
        slots_.assign(std::max<std::size_t>(1024, old.size() * 2), 0);
        size_ = 0;
        for (std::int64_t id : old) {
            if (id != 0) insert(id);
        }
    }

    std::vector<std::int64_t> slots_;
    std::size_t size_ = 0;
};

bool isControl(QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; }

// What the lines since the last channel said about the next one. The texts
// are views into the playlist, which outlives the parse.
struct PendingEntry {
    // Set once an #EXTINF was read, even when its title is empty; streamLine uses this to tell a
    // channel from a bare address.
    std::optional<QStringView> name;
    QStringView logo;
    QStringView guideId;
    QStringView guideName;
    QStringView group;
    OrderedTextMap headers;
    // The entry needs a license, so its address line yields no channel.
    bool skip = false;
};

// Holds the state of one parse: entry_ collects what the tags say, streamLine commits it to
// result_. notes may be null. finish moves the result out, so it is called once and last.
class PlaylistBuilder {
public:
    PlaylistBuilder(const QString& defaultCategoryName, QStringList* notes, qsizetype expectedChannels)
        : defaultName_(defaultCategoryName), notes_(notes)
    {
        // Large playlists are the common case; growing these step by step
        // costs more than the parse itself.
        result_.channels.reserve(expectedChannels);
        usedIds_.reserve(expectedChannels);
    }

    // x-tvg-url takes precedence over url-tvg wherever each stands, and the first of a repeated
    // name counts. From a comma-separated list only the first address is kept.
    void header(QStringView line)
    {
        std::optional<QStringView> tvgUrl;
        std::optional<QStringView> urlTvg;
        scanAttributes(line, [&](QStringView name, QStringView value) {
            if (!tvgUrl && nameIs(name, QLatin1StringView("x-tvg-url"))) tvgUrl = value;
            else if (!urlTvg && nameIs(name, QLatin1StringView("url-tvg"))) urlTvg = value;
        });
        const std::optional<QStringView> value = tvgUrl ? tvgUrl : urlTvg;
        if (!value || value->trimmed().isEmpty()) return;
        const QStringView trimmed = value->trimmed();
        const qsizetype comma = trimmed.indexOf(u',');
        result_.guideUrl = (comma < 0 ? trimmed : trimmed.first(comma)).trimmed().toString();
    }

    void extinf(QStringView line)
    {
        ExtinfAttributes attributes;
        scanAttributes(line, [&](QStringView name, QStringView value) { attributes.take(name, value); });
        std::optional<QStringView> title = titleOf(line);
        // Falls back to tvg-name. If that is missing too, the name is set but empty, and
        // streamLine numbers the channel instead.
        if (!title || title->isEmpty()) title = viewOrEmpty(attributes.tvgName);
        // The texts are replaced outright, while headers and skip only add up until streamLine
        // resets the entry. Header options can therefore stand before or after the #EXTINF.
        entry_.name = *title;
        entry_.logo = viewOrEmpty(attributes.tvgLogo);
        entry_.guideId = viewOrEmpty(attributes.tvgId);
        entry_.guideName = viewOrEmpty(attributes.tvgName);
        entry_.group = viewOrEmpty(attributes.groupTitle ? attributes.groupTitle : attributes.tvgGroup);
        const std::optional<QStringView> agent = attributes.httpUserAgent ? attributes.httpUserAgent : attributes.userAgent;
        if (agent && !agent->isEmpty()) entry_.headers.insertOrAssign(QStringLiteral("User-Agent"), agent->toString());
        const std::optional<QStringView> referer = attributes.httpReferrer ? attributes.httpReferrer : attributes.httpReferer;
        if (referer && !referer->isEmpty()) entry_.headers.insertOrAssign(QStringLiteral("Referer"), referer->toString());
        if (attributes.license) entry_.skip = true;
    }

    void extgrp(QStringView rest)
    {
        // Fills only an empty group, so one named by the #EXTINF before it wins.
        if (entry_.group.isEmpty()) entry_.group = rest.trimmed();
    }

    void vlcOption(QStringView rest)
    {
        const qsizetype eq = rest.indexOf(u'=');
        // Rejects both a missing "=" (-1) and an empty name (0). Only the first "=" splits, so the
        // value may contain more.
        if (eq < 1) return;
        const std::optional<QString> header = headerNameFor(rest.first(eq).trimmed());
        const QStringView value = rest.sliced(eq + 1).trimmed();
        if (header && !value.isEmpty()) entry_.headers.insertOrAssign(*header, value.toString());
    }

    void httpOption(QStringView rest)
    {
        const QByteArray utf8 = rest.toUtf8();
        boost::system::error_code error;
        // With an error code given, malformed JSON is reported through it instead of thrown, so
        // one bad option does not end the parse.
        const json::value parsed = json::parse(json::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())), error);
        if (error || !parsed.is_object()) return; // not JSON: the option is ignored
        for (const auto& member : parsed.as_object()) {
            const std::optional<QString> header = headerNameFor(fromJsonString(member.key()));
            const std::optional<QString> value = jsonScalarText(member.value());
            if (header && value && !value->isEmpty()) entry_.headers.insertOrAssign(*header, *value);
        }
    }

    void kodiProperty(QStringView line)
    {
        // Cuts after the first colon, which serves both spellings of the tag; parseM3u matches the
        // colon too, so there is one.
        const QStringView rest = line.sliced(line.indexOf(u':') + 1);
        const qsizetype eq = rest.indexOf(u'=');
        if (eq < 1) return;
        const QString name = rest.first(eq).trimmed().toString().toLower();
        const QStringView value = rest.sliced(eq + 1).trimmed();
        // Matched as part of the name, so the prefix does not matter, as in
        // inputstream.adaptive.license_key.
        if (name.contains(QLatin1StringView("license_type")) || name.contains(QLatin1StringView("license_key"))) {
            entry_.skip = true;
        } else if (name.contains(QLatin1StringView("stream_headers")) || name.contains(QLatin1StringView("manifest_headers"))) {
            parseHeaderPairs(value, entry_.headers, notes_);
        }
    }

    void streamLine(QStringView line)
    {
        if (!entry_.name) return; // an address without #EXTINF is no channel
        if (entry_.skip) {
            // A skipped entry is reset as well, or its license mark and headers would carry over
            // to the next channel.
            entry_ = PendingEntry();
            return;
        }
        QStringView url = line;
        const qsizetype bar = line.indexOf(u'|');
        // Headers may follow the address: "stream|user-agent=A&referer=B" leaves "stream" as the
        // address. They are applied last and so replace those from the tags. A bar at the very
        // start does not split.
        if (bar >= 1) {
            parseHeaderPairs(line.sliced(bar + 1), entry_.headers, notes_);
            url = line.first(bar).trimmed();
        }

        const QStringList ids = idsOfGroup(entry_.group);

        const QStringView pendingName = *entry_.name;
        // Counts the channels kept so far, without skipped ones: an unnamed entry after four
        // channels becomes "Channel 5".
        const qsizetype number = result_.channels.size() + 1;
        // Built in place: a record per channel is most of a large playlist's cost.
        LiveStream& channel = result_.channels.emplaceBack();
        channel.name = pendingName.isEmpty() ? QStringLiteral("Channel ") + QString::number(number) : pendingName.toString();
        channel.url = url.toString();
        // Hashes the pending name, not the generated one, so an unnamed channel's id does not
        // depend on its position. If the id is taken, the next free number is used: a second
        // 1000000005 becomes 1000000006.
        std::int64_t id = stableStreamId(pendingName, url, entry_.guideId);
        while (usedIds_.contains(id)) ++id;
        usedIds_.insert(id);
        channel.streamId = QString::number(id);
        if (!entry_.logo.isEmpty()) channel.iconUrl = entry_.logo.toString();
        if (!entry_.guideId.isEmpty()) channel.channelId = entry_.guideId.toString();
        if (!entry_.guideName.isEmpty()) channel.displayName = entry_.guideName.toString();
        // addGroups leaves at least one id, so first() has something to return. The full list is
        // stored only when there are several.
        channel.categoryId = ids.first();
        if (ids.size() >= 2) channel.categoryIds = ids;
        if (!entry_.headers.isEmpty()) channel.httpHeaders = cleanHeaders(entry_.headers);
        entry_ = PendingEntry();
    }

    // A manifest tag marks the text as HLS only if no channel came before it; otherwise the
    // channels read so far remain the result.
    void stopAtManifest() { result_.looksLikeHls = result_.channels.isEmpty(); }

    M3uParseResult finish() { return std::move(result_); }

private:
    // Playlists repeat a handful of group texts; the ids of recent ones are
    // kept by their text (views into the playlist) so a repeat costs a compare.
    QStringList idsOfGroup(QStringView group)
    {
        // A hit needs no further work, since the group's categories were added when its text was
        // first seen.
        for (const auto& [text, ids] : recentGroups_) {
            if (text == group) return ids;
        }
        QStringList ids;
        addGroups(group, ids);
        // Drops the entry added earliest, not the one used least recently. idOfGroup_ still knows
        // the ids of its parts.
        if (recentGroups_.size() == kRecentGroups) recentGroups_.removeFirst();
        recentGroups_.append({group, ids});
        return ids;
    }

    void addGroups(QStringView group, QStringList& ids)
    {
        QStringView rest(group);
        while (!rest.isEmpty()) {
            // Both ";" and "," separate groups and empty parts are dropped: "News; Sport,News"
            // gives the ids news and sport once each.
            qsizetype cut = 0;
            while (cut < rest.size() && rest[cut] != u';' && rest[cut] != u',') ++cut;
            const QStringView part = rest.first(cut).trimmed();
            rest = cut < rest.size() ? rest.sliced(cut + 1) : QStringView();
            if (part.isEmpty()) continue;
            const QString partText = part.toString();
            auto known = idOfGroup_.constFind(partText);
            if (known == idOfGroup_.constEnd()) known = idOfGroup_.insert(partText, categoryIdFor(part));
            const QString& id = *known;
            if (!ids.contains(id)) ids.append(id);
            // Texts such as "News" and "NEWS" share an id; the category keeps the name that came
            // first.
            addCategory(id, partText);
        }
        // The group was empty or held nothing but separators and spaces.
        if (ids.isEmpty()) {
            ids.append(kUncategorized);
            addCategory(kUncategorized, defaultName_);
        }
    }

    void addCategory(const QString& id, const QString& name)
    {
        if (categoryIds_.contains(id)) return;
        categoryIds_.insert(id);
        result_.categories.append(MediaCategory{id, name});
    }

    QString defaultName_;
    QStringList* notes_;
    M3uParseResult result_;
    PendingEntry entry_;
    StreamIdSet usedIds_;
    static constexpr qsizetype kRecentGroups = 16;
    QList<std::pair<QStringView, QStringList>> recentGroups_;
    QHash<QString, QString> idOfGroup_;
    QSet<QString> categoryIds_;
};

bool startsWith(QStringView line, QLatin1StringView prefix) { return line.startsWith(prefix); }

} // namespace

M3uParseResult parseM3u(QStringView text, const QString& defaultCategoryName, QStringList* notes)
{
    // The count only sizes the containers, so a wrong estimate costs memory or time but does not
    // change the result.
    PlaylistBuilder builder(defaultCategoryName, notes, text.count(QLatin1StringView("#EXTINF")));
    qsizetype position = 0;
    const qsizetype size = text.size();
    // With <=, a text ending in a newline yields one last empty line, which is skipped. Without
    // that newline, end is size and position passes it, which ends the loop.
    while (position <= size) {
        qsizetype end = text.indexOf(u'\n', position);
        if (end < 0) end = size;
        // Trimming also removes the carriage return of Windows line ends.
        const QStringView line = text.sliced(position, end - position).trimmed();
        position = end + 1;
        if (line.isEmpty()) continue;
        if (line[0] != u'#') {
            builder.streamLine(line);
            continue;
        }
        // Must come before the other tags: #EXT-X-KODIPROP shares the manifest prefix but is a
        // channel option, so it is let through to the branch below.
        if (startsWith(line, QLatin1StringView("#EXT-X-")) && !startsWith(line, QLatin1StringView("#EXT-X-KODIPROP"))) {
            builder.stopAtManifest();
            break;
        }
        if (startsWith(line, QLatin1StringView("#EXTM3U"))) {
            builder.header(line);
        } else if (startsWith(line, QLatin1StringView("#EXTINF"))) {
            builder.extinf(line);
        } else if (startsWith(line, QLatin1StringView("#EXTGRP:"))) {
            builder.extgrp(line.sliced(8));
        } else if (startsWith(line, QLatin1StringView("#EXTVLCOPT:"))) {
            builder.vlcOption(line.sliced(11));
        } else if (startsWith(line, QLatin1StringView("#EXTHTTP:"))) {
            builder.httpOption(line.sliced(9));
        } else if (startsWith(line, QLatin1StringView("#KODIPROP:")) || startsWith(line, QLatin1StringView("#EXT-X-KODIPROP:"))) {
            builder.kodiProperty(line);
        }
    }
    return builder.finish();
}

// Hashes the guide id, or the name when there is none, together with the address. A channel with a
// guide id thus keeps its stream id when renamed, but not when its address changes. The "id:" and
// "name:" prefixes keep equal texts of the two kinds apart.
std::int64_t stableStreamId(QStringView name, QStringView url, QStringView guideId)
{
    Fnv64 fnv;
    if (!guideId.isEmpty()) {
        fnv.latin1("id:");
        fnv.utf8(guideId);
    } else {
        fnv.latin1("name:");
        fnv.utf8(name);
    }
    fnv.byte('|');
    fnv.utf8(url);
    const std::uint64_t positive = fnv.hash & 0x7FFFFFFFFFFFFFFFULL;
    // Maps the hash to 1000000000 up to 1999999999, so the id is positive and never 0, as
    // StreamIdSet requires. A remainder of 42 gives 1000000042.
    return static_cast<std::int64_t>(positive % 1000000000ULL) + 1000000000LL;
}

// Lowercases the name and turns each run of other characters into one underscore, then strips
// underscores at the ends: "News & Sport" becomes news_sport and "[UK]" becomes uk.
QString categoryIdFor(QStringView groupName)
{
    const QString lower = groupName.toString().toLower().trimmed();
    if (lower.isEmpty()) return kUncategorized;
    QString slug;
    slug.reserve(lower.size());
    bool ascii = true;
    bool inRun = false;
    for (QChar c : lower) {
        const char16_t u = c.unicode();
        if (u >= 128) ascii = false;
        if ((u >= 'a' && u <= 'z') || (u >= '0' && u <= '9')) {
            slug += c;
            inRun = false;
        } else if (!inRun) {
            slug += u'_';
            inRun = true;
        }
    }
    qsizetype first = 0;
    qsizetype last = slug.size();
    while (first < last && slug[first] == u'_') ++first;
    while (last > first && slug[last - 1] == u'_') --last;
    slug = slug.sliced(first, last - first);
    // ASCII names that differ only in case or punctuation share an id. Other names lose letters in
    // the slug, so a hash of the full lowercase name is added to tell them apart.
    if (ascii) return slug.isEmpty() ? kUncategorized : slug;

    // 32-bit FNV-1a steps over UTF-16 units, not over UTF-8 bytes as in Fnv64; switching the input
    // would change these ids.
    std::uint32_t hash = 2166136261U;
    for (QChar c : lower) {
        hash ^= c.unicode();
        hash *= 16777619U;
    }
    // Padded to eight hexadecimal digits, so 0xAB becomes 000000ab. The g_ prefix below stands in
    // for a slug with no letter or digit left.
    const QString hex = QStringLiteral("%1").arg(hash, 8, 16, QLatin1Char('0'));
    return slug.isEmpty() ? QStringLiteral("g_") + hex : slug + u'_' + hex;
}

// Returns a copy of the title alone, without the fallback to tvg-name that extinf applies.
std::optional<QString> extinfTitle(QStringView line)
{
    const std::optional<QStringView> title = titleOf(line);
    if (!title) return std::nullopt;
    return title->toString();
}

// Maps the accepted spellings, in any case, to three header names. Any other name gives none, and
// the callers then leave that header out.
std::optional<QString> headerNameFor(QStringView name)
{
    const QString lower = name.toString().toLower();
    if (lower == u"http-user-agent" || lower == u"user-agent" || lower == u"user_agent") return QStringLiteral("User-Agent");
    if (lower == u"http-referrer" || lower == u"http-referer" || lower == u"referrer" || lower == u"referer") return QStringLiteral("Referer");
    if (lower == u"http-origin" || lower == u"origin") return QStringLiteral("Origin");
    return std::nullopt;
}

void parseHeaderPairs(QStringView text, OrderedTextMap& headers, QStringList* notes)
{
    qsizetype start = 0;
    while (start <= text.size()) {
        qsizetype end = text.indexOf(u'&', start);
        if (end < 0) end = text.size();
        const QStringView piece = text.sliced(start, end - start);
        start = end + 1;
        const qsizetype eq = piece.indexOf(u'=');
        if (eq < 1) continue;
        const std::optional<QString> header = headerNameFor(piece.first(eq).trimmed());
        if (!header) continue;
        const QStringView raw = piece.sliced(eq + 1).trimmed();
        // Decoded only after splitting, so escaped separators stay part of the value:
        // referer=a%26b gives "a&b".
        const std::optional<QString> value = percentDecode(raw);
        if (!value) {
            // One broken escape costs this header, not the channel or the playlist.
            if (notes) notes->append(QStringLiteral("header ") + *header + QStringLiteral(" left out: malformed percent escape"));
            continue;
        }
        if (!value->isEmpty()) headers.insertOrAssign(*header, *value);
    }
}

// Removes control characters inside a value, then trims it, so line breaks brought in by percent
// escapes do not remain: "A%0D%0AB" ends as "AB". Values left empty are dropped, and none is
// returned instead of an empty map.
std::optional<OrderedTextMap> cleanHeaders(const OrderedTextMap& headers)
{
    OrderedTextMap cleaned;
    for (const auto& [name, value] : headers) {
        QString text;
        text.reserve(value.size());
        for (QChar c : value) {
            if (!isControl(c)) text += c;
        }
        text = text.trimmed();
        if (!text.isEmpty()) cleaned.insertOrAssign(name, text);
    }
    if (cleaned.isEmpty()) return std::nullopt;
    return cleaned;
}

} // namespace tavelin
