#include "app/providers/m3u/m3u_parser.h"

#include "app/core/errors.h"
#include "app/core/json.h"
#include "app/core/utf8.h"

#include <QHash>
#include <QSet>

#include <cstring>
#include <string_view>
#include <unordered_map>

namespace tavelin {
namespace {

const QString kUncategorized = QStringLiteral("uncategorized");

// A range of the playlist's UTF-8 text.
using Text = std::string_view;

QString toQString(Text text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

bool startsWith(Text text, Text prefix) { return text.size() >= prefix.size() && std::memcmp(text.data(), prefix.data(), prefix.size()) == 0; }

// The code point of a two- or three-byte sequence at `p` (of `length`
// bytes), or none. Every white-space character of Unicode is one of these.
std::optional<char32_t> codePointOf(const unsigned char* p, std::size_t length)
{
    if (length == 2 && p[0] >= 0xC2 && p[0] <= 0xDF && (p[1] & 0xC0) == 0x80) return char32_t(((p[0] & 0x1F) << 6) | (p[1] & 0x3F));
    if (length == 3 && (p[0] & 0xF0) == 0xE0 && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80) {
        const char32_t c = ((p[0] & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F);
        if (c >= 0x800 && (c < 0xD800 || c > 0xDFFF)) return c;
    }
    return std::nullopt;
}

std::size_t sequenceLength(unsigned char lead) { return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1; }

// Trimmed as QString::trimmed trims: every character QChar::isSpace knows.
Text trimmed(Text text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end) {
        const unsigned char c = p[begin];
        if (c < 0x80) {
            if (!QChar::isSpace(char32_t(c))) break;
            ++begin;
            continue;
        }
        const std::size_t length = std::min(sequenceLength(c), end - begin);
        const std::optional<char32_t> code = codePointOf(p + begin, length);
        if (!code || !QChar::isSpace(*code)) break;
        begin += length;
    }
    while (end > begin) {
        const unsigned char c = p[end - 1];
        if (c < 0x80) {
            if (!QChar::isSpace(char32_t(c))) break;
            --end;
            continue;
        }
        std::size_t lead = end - 1;
        while (lead > begin && (p[lead] & 0xC0) == 0x80 && end - lead < 3) --lead;
        const std::optional<char32_t> code = codePointOf(p + lead, end - lead);
        if (!code || !QChar::isSpace(*code)) break;
        end = lead;
    }
    return text.substr(begin, end - begin);
}

bool isAttributeNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.' || c == '-';
}

// Every name="value" attribute of a line, left to right, as a regular
// expression search for [A-Za-z0-9_.-]+="[^"]*" would find them.
template <class Visit>
void scanAttributes(Text line, Visit visit)
{
    std::size_t from = 0;   // where the next name may begin (end of the previous match)
    std::size_t search = 0; // where to look for the next ="
    const std::size_t size = line.size();
    while (search < size) {
        const std::size_t eq = line.find("=\"", search);
        if (eq == Text::npos) return;
        std::size_t nameStart = eq;
        while (nameStart > from && isAttributeNameChar(line[nameStart - 1])) --nameStart;
        if (nameStart == eq) {
            search = eq + 1;
            continue;
        }
        const std::size_t close = line.find('"', eq + 2);
        // Without a closing quote no later attribute can match either.
        if (close == Text::npos) return;
        visit(line.substr(nameStart, eq - nameStart), line.substr(eq + 2, close - eq - 2));
        from = close + 1;
        search = close + 1;
    }
}

// Attribute names are ASCII, so their case is folded byte by byte;
// `expected` is lower case.
bool nameIs(Text name, Text expected)
{
    if (name.size() != expected.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
        if (c != expected[i]) return false;
    }
    return true;
}

// The attributes of an #EXTINF line that the parser reads; a repeated name
// keeps its last value.
struct ExtinfAttributes {
    std::optional<Text> tvgName, tvgLogo, tvgId, groupTitle, tvgGroup;
    std::optional<Text> httpUserAgent, userAgent, httpReferrer, httpReferer;
    bool license = false;

    void take(Text name, Text value)
    {
        switch (name.size()) {
        case 6:
            if (nameIs(name, "tvg-id")) tvgId = value;
            break;
        case 8:
            if (nameIs(name, "tvg-name")) tvgName = value;
            else if (nameIs(name, "tvg-logo")) tvgLogo = value;
            break;
        case 9:
            if (nameIs(name, "tvg-group")) tvgGroup = value;
            break;
        case 10:
            if (nameIs(name, "user-agent")) userAgent = value;
            break;
        case 11:
            if (nameIs(name, "group-title")) groupTitle = value;
            else if (nameIs(name, "license_key")) license = true;
            break;
        case 12:
            if (nameIs(name, "http-referer")) httpReferer = value;
            else if (nameIs(name, "license_type")) license = true;
            break;
        case 13:
            if (nameIs(name, "http-referrer")) httpReferrer = value;
            break;
        case 15:
            if (nameIs(name, "http-user-agent")) httpUserAgent = value;
            break;
        default:
            break;
        }
    }
};

// The text after the first comma outside double quotes, else after the last
// comma; none without a comma.
std::optional<Text> titleOf(Text line)
{
    std::size_t position = 0;
    bool quoted = false;
    while (position < line.size()) {
        const std::size_t quote = line.find('"', position);
        if (!quoted) {
            const std::size_t comma = line.substr(0, quote).find(',', position);
            if (comma != Text::npos) return trimmed(line.substr(comma + 1));
        }
        if (quote == Text::npos) break;
        quoted = !quoted;
        position = quote + 1;
    }
    const std::size_t last = line.rfind(',');
    if (last == Text::npos) return std::nullopt;
    return trimmed(line.substr(last + 1));
}

// FNV-1a 64 over UTF-8: straight over the bytes, or over the UTF-8 form of
// UTF-16 text without building it.
struct Fnv64 {
    std::uint64_t hash = 14695981039346656037ULL;
    void byte(std::uint8_t b)
    {
        hash ^= b;
        hash *= 1099511628211ULL;
    }
    void text(Text text)
    {
        for (const char c : text) byte(static_cast<std::uint8_t>(c));
    }
    void text(QStringView text)
    {
        const qsizetype size = text.size();
        for (qsizetype i = 0; i < size; ++i) {
            char32_t c = text[i].unicode();
            if (c < 0x80) {
                byte(static_cast<std::uint8_t>(c));
                continue;
            }
            if (QChar::isHighSurrogate(c) && i + 1 < size && text[i + 1].isLowSurrogate()) {
                c = QChar::surrogateToUcs4(static_cast<char16_t>(c), text[i + 1].unicode());
                ++i;
            } else if (QChar::isSurrogate(c)) {
                c = 0xFFFD; // a lone surrogate is written as the replacement character
            }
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

// Over UTF-8 bytes (the parser) or UTF-16 text (callers), the same number.
template <class String>
std::int64_t streamIdOf(String name, String url, String guideId)
{
    Fnv64 fnv;
    const bool byGuide = !guideId.empty();
    fnv.text(Text(byGuide ? "id:" : "name:"));
    fnv.text(byGuide ? guideId : name);
    fnv.byte('|');
    fnv.text(url);
    const std::uint64_t positive = fnv.hash & 0x7FFFFFFFFFFFFFFFULL;
    return static_cast<std::int64_t>(positive % 1000000000ULL) + 1000000000LL;
}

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
            qsizetype run = text.indexOf(u'%', i);
            if (run < 0) run = text.size();
            bytes += text.sliced(i, run - i).toUtf8();
            i = run;
            continue;
        }
        const int high = i + 1 < text.size() ? hexValue(text[i + 1]) : -1;
        const int low = i + 2 < text.size() ? hexValue(text[i + 2]) : -1;
        if (high < 0 || low < 0) return std::nullopt;
        bytes += static_cast<char>(high * 16 + low);
        i += 3;
    }
    if (findInvalidUtf8(bytes) >= 0) return std::nullopt;
    return QString::fromUtf8(bytes);
}

bool isControl(QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; }

// What the lines since the last channel said about the next one: ranges of
// the playlist's text, which outlives the parse.
struct PendingEntry {
    std::optional<Text> name;
    Text logo;
    Text guideId;
    Text guideName;
    Text group;
    OrderedTextMap headers;
    bool skip = false;
};

class PlaylistBuilder {
public:
    PlaylistBuilder(QByteArray text, const QString& defaultCategoryName, QStringList* notes, qsizetype maxChannels)
        : channels_(std::move(text)), defaultName_(defaultCategoryName), notes_(notes), maxChannels_(maxChannels)
    {
    }

    M3uParseResult run(std::size_t start)
    {
        const QByteArray& text = channels_.text();
        // Sized up front: growing the channel list step by step costs more
        // than the parse of a large playlist.
        channels_.reserve(std::min(countEntries(text, start), maxChannels_));
        const char* const end = text.constData() + text.size();
        for (const char* position = text.constData() + start; position <= end;) {
            const char* eol = static_cast<const char*>(std::memchr(position, '\n', static_cast<std::size_t>(end - position)));
            if (!eol) eol = end;
            const Text line = trimmed(Text(position, static_cast<std::size_t>(eol - position)));
            position = eol + 1;
            if (line.empty()) continue;
            if (line[0] != '#') {
                streamLine(line);
                continue;
            }
            if (startsWith(line, "#EXT-X-") && !startsWith(line, "#EXT-X-KODIPROP")) {
                result_.looksLikeHls = channels_.size() == 0;
                break;
            }
            if (startsWith(line, "#EXTM3U")) {
                header(line);
            } else if (startsWith(line, "#EXTINF")) {
                extinf(line);
            } else if (startsWith(line, "#EXTGRP:")) {
                if (entry_.group.empty()) entry_.group = trimmed(line.substr(8));
            } else if (startsWith(line, "#EXTVLCOPT:")) {
                vlcOption(toQString(line.substr(11)));
            } else if (startsWith(line, "#EXTHTTP:")) {
                httpOption(line.substr(9));
            } else if (startsWith(line, "#KODIPROP:") || startsWith(line, "#EXT-X-KODIPROP:")) {
                kodiProperty(toQString(line));
            }
        }
        result_.channels = channels_.finish();
        return std::move(result_);
    }

private:
    static qsizetype countEntries(const QByteArray& text, std::size_t start)
    {
        qsizetype count = 0;
        const char* position = text.constData() + start;
        const char* const end = text.constData() + text.size();
        while (const char* found = static_cast<const char*>(std::memchr(position, '#', static_cast<std::size_t>(end - position)))) {
            if (end - found >= 7 && std::memcmp(found, "#EXTINF", 7) == 0) ++count;
            position = found + 1;
        }
        return count;
    }

    void header(Text line)
    {
        std::optional<Text> tvgUrl;
        std::optional<Text> urlTvg;
        scanAttributes(line, [&](Text name, Text value) {
            if (!tvgUrl && nameIs(name, "x-tvg-url")) tvgUrl = value;
            else if (!urlTvg && nameIs(name, "url-tvg")) urlTvg = value;
        });
        const std::optional<Text> value = tvgUrl ? tvgUrl : urlTvg;
        if (!value) return;
        const Text whole = trimmed(*value);
        if (whole.empty()) return;
        result_.guideUrl = toQString(trimmed(whole.substr(0, whole.find(','))));
    }

    void extinf(Text line)
    {
        ExtinfAttributes attributes;
        scanAttributes(line, [&](Text name, Text value) { attributes.take(name, value); });
        std::optional<Text> title = titleOf(line);
        if (!title || title->empty()) title = attributes.tvgName.value_or(Text());
        entry_.name = *title;
        entry_.logo = attributes.tvgLogo.value_or(Text());
        entry_.guideId = attributes.tvgId.value_or(Text());
        entry_.guideName = attributes.tvgName.value_or(Text());
        entry_.group = (attributes.groupTitle ? attributes.groupTitle : attributes.tvgGroup).value_or(Text());
        const std::optional<Text> agent = attributes.httpUserAgent ? attributes.httpUserAgent : attributes.userAgent;
        if (agent && !agent->empty()) entry_.headers.insertOrAssign(QStringLiteral("User-Agent"), toQString(*agent));
        const std::optional<Text> referer = attributes.httpReferrer ? attributes.httpReferrer : attributes.httpReferer;
        if (referer && !referer->empty()) entry_.headers.insertOrAssign(QStringLiteral("Referer"), toQString(*referer));
        if (attributes.license) entry_.skip = true;
    }

    void vlcOption(QStringView rest)
    {
        const qsizetype eq = rest.indexOf(u'=');
        if (eq < 1) return;
        const std::optional<QString> header = headerNameFor(rest.first(eq).trimmed());
        const QStringView value = rest.sliced(eq + 1).trimmed();
        if (header && !value.isEmpty()) entry_.headers.insertOrAssign(*header, value.toString());
    }

    void httpOption(Text rest)
    {
        boost::system::error_code error;
        const json::value parsed = json::parse(json::string_view(rest.data(), rest.size()), error);
        if (error || !parsed.is_object()) return; // not JSON: the option is ignored
        for (const auto& member : parsed.as_object()) {
            const std::optional<QString> header = headerNameFor(fromJsonString(member.key()));
            const std::optional<QString> value = jsonScalarText(member.value());
            if (header && value && !value->isEmpty()) entry_.headers.insertOrAssign(*header, *value);
        }
    }

    void kodiProperty(QStringView line)
    {
        const QStringView rest = line.sliced(line.indexOf(u':') + 1);
        const qsizetype eq = rest.indexOf(u'=');
        if (eq < 1) return;
        const QString name = rest.first(eq).trimmed().toString().toLower();
        const QStringView value = rest.sliced(eq + 1).trimmed();
        if (name.contains(QLatin1StringView("license_type")) || name.contains(QLatin1StringView("license_key"))) {
            entry_.skip = true;
        } else if (name.contains(QLatin1StringView("stream_headers")) || name.contains(QLatin1StringView("manifest_headers"))) {
            parseHeaderPairs(value, entry_.headers, notes_);
        }
    }

    void streamLine(Text line)
    {
        if (!entry_.name) return; // an address without #EXTINF is no channel
        if (entry_.skip) {
            entry_ = PendingEntry();
            return;
        }
        if (channels_.size() >= maxChannels_) {
            throw AppError(QStringLiteral("Playlist too large (over ") + QString::number(maxChannels_) + QStringLiteral(" channels)"));
        }
        Text url = line;
        const std::size_t bar = line.find('|');
        if (bar != Text::npos && bar >= 1) {
            parseHeaderPairs(toQString(line.substr(bar + 1)), entry_.headers, notes_);
            url = trimmed(line.substr(0, bar));
        }

        PlaylistChannelsBuilder::Channel channel;
        const Text name = *entry_.name;
        if (!name.empty()) channel.name = spanOf(name);
        channel.url = spanOf(url);
        channel.iconUrl = spanOf(entry_.logo);
        channel.guideId = spanOf(entry_.guideId);
        channel.guideName = spanOf(entry_.guideName);
        channel.groups = groupsOf(entry_.group);
        if (!entry_.headers.isEmpty()) {
            if (std::optional<OrderedTextMap> headers = cleanHeaders(entry_.headers)) channel.headers = channels_.headerMap(std::move(*headers));
        }
        // The id is made from the name before a missing one is numbered.
        channels_.add(channel, streamIdOf(name, url, entry_.guideId));
        entry_ = PendingEntry();
    }

    PlaylistChannelsBuilder::Span spanOf(Text text) const
    {
        if (text.empty()) return {};
        return channels_.spanOf(text.data(), text.data() + text.size());
    }

    // Playlists repeat a handful of group texts: their id lists are kept by
    // the text, and the last one is checked first.
    std::uint32_t groupsOf(Text group)
    {
        if (lastGroup_ && lastGroup_->first == group) return lastGroup_->second;
        auto known = groupIndex_.find(group);
        if (known == groupIndex_.end()) known = groupIndex_.emplace(group, channels_.groupIds(idsOf(group))).first;
        lastGroup_ = *known;
        return known->second;
    }

    QStringList idsOf(Text group)
    {
        QStringList ids;
        // A hostile group-title may hold hundreds of thousands of parts:
        // looking each id up in the list would be quadratic.
        QSet<QString> taken;
        Text rest = group;
        while (!rest.empty()) {
            const std::size_t cut = rest.find_first_of(";,");
            const Text part = trimmed(rest.substr(0, cut));
            rest = cut == Text::npos ? Text() : rest.substr(cut + 1);
            if (part.empty()) continue;
            const QString partText = toQString(part);
            auto known = idOfGroup_.constFind(partText);
            if (known == idOfGroup_.constEnd()) known = idOfGroup_.insert(partText, categoryIdFor(partText));
            const QString& id = *known;
            if (!taken.contains(id)) {
                taken.insert(id);
                ids.append(id);
            }
            addCategory(id, partText);
        }
        if (ids.isEmpty()) {
            ids.append(kUncategorized);
            addCategory(kUncategorized, defaultName_);
        }
        return ids;
    }

    void addCategory(const QString& id, const QString& name)
    {
        if (categoryIds_.contains(id)) return;
        categoryIds_.insert(id);
        result_.categories.append(MediaCategory{id, name});
    }

    PlaylistChannelsBuilder channels_;
    QString defaultName_;
    QStringList* notes_;
    qsizetype maxChannels_;
    M3uParseResult result_;
    PendingEntry entry_;
    std::unordered_map<Text, std::uint32_t> groupIndex_;
    std::optional<std::pair<Text, std::uint32_t>> lastGroup_;
    QHash<QString, QString> idOfGroup_;
    QSet<QString> categoryIds_;
};

bool hasByteOrderMark(QByteArrayView text) { return text.startsWith("\xEF\xBB\xBF"); }

// The text without a byte order mark and surrounding white space.
Text contentOf(QByteArrayView text)
{
    if (hasByteOrderMark(text)) text = text.sliced(3);
    return trimmed(Text(text.data(), static_cast<std::size_t>(text.size())));
}

} // namespace

M3uParseResult parseM3u(QByteArray text, const QString& defaultCategoryName, QStringList* notes, qsizetype maxChannels)
{
    text = replaceInvalidUtf8(text);
    const std::size_t start = hasByteOrderMark(text) ? 3 : 0;
    PlaylistBuilder builder(std::move(text), defaultCategoryName, notes, maxChannels);
    return builder.run(start);
}

bool startsWithM3uHeader(QByteArrayView text) { return startsWith(contentOf(text), "#EXTM3U"); }

bool isShorterThanM3uHeader(QByteArrayView text) { return contentOf(text).size() < 7; }

bool startsLikeWebPage(QByteArrayView text)
{
    const Text content = contentOf(text);
    const QByteArray head = QByteArray(content.data(), static_cast<qsizetype>(std::min<std::size_t>(content.size(), 14))).toLower();
    return head.startsWith("<!doctype html") || head.startsWith("<html");
}

std::int64_t stableStreamId(QStringView name, QStringView url, QStringView guideId) { return streamIdOf(name, url, guideId); }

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
    if (ascii) return slug.isEmpty() ? kUncategorized : slug;

    std::uint32_t hash = 2166136261U;
    for (QChar c : lower) {
        hash ^= c.unicode();
        hash *= 16777619U;
    }
    const QString hex = QStringLiteral("%1").arg(hash, 8, 16, QLatin1Char('0'));
    return slug.isEmpty() ? QStringLiteral("g_") + hex : slug + u'_' + hex;
}

std::optional<QString> extinfTitle(QStringView line)
{
    const QByteArray utf8 = line.toUtf8();
    const std::optional<Text> title = titleOf(Text(utf8.constData(), static_cast<std::size_t>(utf8.size())));
    if (!title) return std::nullopt;
    return toQString(*title);
}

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
        const std::optional<QString> value = percentDecode(raw);
        if (!value) {
            // One broken escape costs this header, not the channel or the playlist.
            if (notes) notes->append(QStringLiteral("header ") + *header + QStringLiteral(" left out: malformed percent escape"));
            continue;
        }
        if (!value->isEmpty()) headers.insertOrAssign(*header, *value);
    }
}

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
