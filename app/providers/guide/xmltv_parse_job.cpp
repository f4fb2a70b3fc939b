#include "app/providers/guide/xmltv_parse_job.h"

#include "app/content/decoding/gzip_inflater.h"
#include "app/core/errors.h"
#include "app/providers/guide/xml_start_tag_limit.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace tavelin {
namespace {

// Ends the feeding of a guide whose parser has already given up.
struct FeedStopped {};

const char kReplacement[] = "\xEF\xBF\xBD";

// Repairs UTF-8 as it streams past: every malformed sequence (a stray
// continuation byte, an overlong form, a surrogate, a cut sequence, a byte
// that is never UTF-8) becomes one U+FFFD. A sequence split between two
// pieces is held back until the next piece completes or breaks it.
class Utf8Repair {
public:
    template <class Sink>
    void push(QByteArrayView in, Sink&& sink)
    {
        const auto* data = reinterpret_cast<const unsigned char*>(in.data());
        const std::size_t size = static_cast<std::size_t>(in.size());
        std::size_t i = 0;
        if (heldLength_ > 0) {
            unsigned char joined[8];
            std::memcpy(joined, held_, heldLength_);
            const std::size_t extra = std::min<std::size_t>(size, 3);
            std::memcpy(joined + heldLength_, data, extra);
            std::size_t length = 0;
            switch (classify(joined, heldLength_ + extra, length)) {
            case Status::incomplete:
                std::memcpy(held_ + heldLength_, data, extra);
                heldLength_ += extra;
                return;
            case Status::valid:
                sink(QByteArrayView(reinterpret_cast<const char*>(joined), static_cast<qsizetype>(length)));
                break;
            case Status::invalid:
                sink(QByteArrayView(kReplacement, 3));
                ++replaced_;
                break;
            }
            i = length - heldLength_;
            heldLength_ = 0;
        }

        std::size_t runStart = i;
        std::size_t end = size;
        repaired_.clear();
        bool repairing = false;
        while (i < size) {
            if (data[i] < 0x80) {
                while (i + 8 <= size) {
                    std::uint64_t word;
                    std::memcpy(&word, data + i, 8);
                    if (word & 0x8080808080808080ULL) break;
                    i += 8;
                }
                while (i < size && data[i] < 0x80) ++i;
                continue;
            }
            std::size_t length = 0;
            const Status status = classify(data + i, size - i, length);
            if (status == Status::valid) {
                i += length;
                continue;
            }
            if (status == Status::incomplete) {
                std::memcpy(held_, data + i, size - i);
                heldLength_ = size - i;
                end = i;
                break;
            }
            repaired_.append(reinterpret_cast<const char*>(data + runStart), static_cast<qsizetype>(i - runStart));
            repaired_.append(kReplacement, 3);
            repairing = true;
            ++replaced_;
            i += length;
            runStart = i;
        }
        if (repairing) {
            repaired_.append(reinterpret_cast<const char*>(data + runStart), static_cast<qsizetype>(end - runStart));
            sink(QByteArrayView(repaired_));
        } else if (end > runStart) {
            sink(QByteArrayView(reinterpret_cast<const char*>(data + runStart), static_cast<qsizetype>(end - runStart)));
        }
    }

    // A sequence still held at the end was cut off.
    template <class Sink>
    void finish(Sink&& sink)
    {
        if (heldLength_ == 0) return;
        heldLength_ = 0;
        ++replaced_;
        sink(QByteArrayView(kReplacement, 3));
    }

    qint64 replaced() const { return replaced_; }

private:
    enum class Status { valid, invalid, incomplete };

    // The sequence at p: valid (length = its length), invalid (length = the
    // bytes it spoils, at least one) or a valid start cut by the end.
    static Status classify(const unsigned char* p, std::size_t available, std::size_t& length)
    {
        const unsigned char lead = p[0];
        std::size_t need = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead < 0x80) {
            length = 1;
            return Status::valid;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            need = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            need = 2;
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            need = 3;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else {
            length = 1;
            return Status::invalid;
        }
        for (std::size_t k = 1; k <= need; ++k) {
            if (k >= available) {
                length = k;
                return Status::incomplete;
            }
            if (p[k] < low || p[k] > high) {
                length = k;
                return Status::invalid;
            }
            low = 0x80;
            high = 0xBF;
        }
        length = need + 1;
        return Status::valid;
    }

    unsigned char held_[4] = {};
    std::size_t heldLength_ = 0;
    QByteArray repaired_;
    qint64 replaced_ = 0;
};

// Whether the document's first bytes say it is not UTF-8: a UTF-16 or
// UTF-32 byte order, or an XML declaration naming another encoding. Such a
// guide goes to the parser untouched, which converts it itself.
bool declaresOtherEncoding(QByteArrayView head)
{
    if (head.startsWith("\xEF\xBB\xBF")) head = head.sliced(3);
    if (head.startsWith("\xFE\xFF") || head.startsWith("\xFF\xFE") || head.startsWith(QByteArrayView("\0<", 2)) ||
        head.startsWith(QByteArrayView("<\0", 2)) || head.startsWith(QByteArrayView("\0\0", 2))) {
        return true;
    }
    if (!head.startsWith("<?xml")) return false;
    const qsizetype close = head.indexOf("?>");
    const QByteArray declaration = head.first(close < 0 ? head.size() : close).toByteArray();
    qsizetype at = declaration.indexOf("encoding");
    if (at < 0) return false;
    at += 8;
    auto skipBlanks = [&] {
        while (at < declaration.size() && (declaration[at] == ' ' || declaration[at] == '\t' || declaration[at] == '\r' || declaration[at] == '\n')) ++at;
    };
    skipBlanks();
    if (at >= declaration.size() || declaration[at] != '=') return false;
    ++at;
    skipBlanks();
    if (at >= declaration.size() || (declaration[at] != '"' && declaration[at] != '\'')) return false;
    const char quote = declaration[at++];
    const qsizetype valueEnd = declaration.indexOf(quote, at);
    if (valueEnd < 0) return false;
    const QByteArray name = declaration.mid(at, valueEnd - at).trimmed().toLower();
    return name != "utf-8" && name != "utf8";
}

// With entities left unexpanded, as here, libxml2 hands every "&" of an
// attribute value on as "&#38;", whether the guide wrote "&amp;" or "&#38;";
// everything else arrives decoded. `storage` holds the text when it changes.
QByteArrayView attributeText(QByteArrayView value, QByteArray& storage)
{
    if (!value.contains("&#38;")) return value;
    storage = value.toByteArray();
    storage.replace("&#38;", "&");
    return storage;
}

QString messageOf(const xmlError* error)
{
    QString text = QString::fromUtf8(error->message ? error->message : "XML error").simplified();
    if (error->line > 0) text = QStringLiteral("line ") + QString::number(error->line) + QStringLiteral(": ") + text;
    return text;
}

// libxml2's push parser over the stream parser: it receives UTF-8 (or a
// declared encoding) in pieces of any size and hands element, text and CDATA
// events on.
class XmlPushFeed {
public:
    static constexpr qsizetype kSniffBytes = 1024;

    explicit XmlPushFeed(XmltvStreamParser& parser) : parser_(parser)
    {
        static std::once_flag initialised;
        std::call_once(initialised, [] { xmlInitParser(); });
    }
    ~XmlPushFeed()
    {
        if (!context_) return;
        // A guide that declares entities makes libxml2 build a document to
        // hold them, even for a SAX parse; the context does not free it.
        if (context_->myDoc) xmlFreeDoc(context_->myDoc);
        xmlFreeParserCtxt(context_);
    }
    XmlPushFeed(const XmlPushFeed&) = delete;
    XmlPushFeed& operator=(const XmlPushFeed&) = delete;

    // False once the parser has given up; nothing more is taken.
    bool push(QByteArrayView bytes)
    {
        if (stopped_) return false;
        if (!context_) {
            // The encoding is decided from the prolog, so the first bytes wait
            // until there are enough of them.
            pending_.append(bytes);
            if (pending_.size() < kSniffBytes) return true;
            start();
            return !stopped_;
        }
        forward(bytes);
        return !stopped_;
    }

    void finish()
    {
        if (!context_) {
            if (pending_.isEmpty()) {
                stopReason_ = QStringLiteral("the guide is empty");
                return;
            }
            start();
        }
        if (repairUtf8_) repair_.finish([this](QByteArrayView piece) { parse(piece, false); });
        if (stopped_) return;
        const int errorsBefore = errors_;
        // libxml2 may hold the last part of a guide back until here (it
        // waits for the ";" of a bare "&"): whether the guide is whole is
        // known only after this.
        xmlParseChunk(context_, nullptr, 0, 1);
        if (!rootClosed()) {
            stopReason_ = QStringLiteral("XML ends before the document is closed");
            if (errors_ > errorsBefore) *stopReason_ += QStringLiteral(" (") + lastError_ + u')';
        }
    }

    const std::optional<QString>& stopReason() const { return stopReason_; }
    int errors() const { return errors_; }
    const QString& firstError() const { return firstError_; }
    qint64 replacedSequences() const { return repair_.replaced(); }

private:
    void start()
    {
        repairUtf8_ = !declaresOtherEncoding(pending_);
        tagLimit_ = XmlStartTagLimit(XmlStartTagLimit::Units::fromHead(pending_));
        xmlSAXHandler sax;
        std::memset(&sax, 0, sizeof sax);
        sax.initialized = XML_SAX2_MAGIC;
        sax.startElementNs = &XmlPushFeed::onStartElement;
        sax.endElementNs = &XmlPushFeed::onEndElement;
        sax.characters = &XmlPushFeed::onText;
        sax.cdataBlock = &XmlPushFeed::onText;
        sax.serror = &XmlPushFeed::onError;
        // Only amp, apos, gt, lt and quot exist: entities a document declares
        // are never looked up, so nothing it defines is expanded (no
        // "billion laughs", no external files).
        sax.getEntity = [](void*, const xmlChar* name) { return xmlGetPredefinedEntity(name); };
        sax.getParameterEntity = [](void*, const xmlChar*) -> xmlEntityPtr { return nullptr; };
        // The context's user data must be this feed, never the context itself:
        // libxml2 falls back to its own entity table for a context that is
        // its own user data.
        context_ = xmlCreatePushParserCtxt(&sax, this, nullptr, 0, nullptr);
        if (!context_) throw AppError(QStringLiteral("Could not start the XML parser"));
        xmlCtxtUseOptions(context_, XML_PARSE_RECOVER | XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
        const QByteArray first = std::exchange(pending_, QByteArray());
        forward(first);
    }

    void forward(QByteArrayView bytes)
    {
        if (repairUtf8_) {
            repair_.push(bytes, [this](QByteArrayView piece) { parse(piece, false); });
        } else {
            parse(bytes, false);
        }
    }

    void parse(QByteArrayView bytes, bool terminate)
    {
        if (stopped_ || bytes.isEmpty()) return;
        // A start tag past the limit never reaches libxml2; what came before
        // it does.
        const qsizetype allowed = tagLimit_.read(bytes);
        if (allowed > 0) xmlParseChunk(context_, bytes.data(), static_cast<int>(allowed), terminate ? 1 : 0);
        if (tagLimit_.exceeded()) {
            stopped_ = true;
            stopReason_ = QStringLiteral("XML parsing stopped at a start tag over ") + QString::number(tagLimit_.maxTagBytes()) +
                QStringLiteral(" bytes (<") + QString::fromUtf8(tagLimit_.tagName()) + QStringLiteral(") at byte ") +
                QString::number(tagLimit_.tagOffset());
            return;
        }
        if (context_->instate == XML_PARSER_EOF) {
            stopped_ = true;
            stopReason_ = QStringLiteral("XML parsing stopped at ") + (lastError_.isEmpty() ? QStringLiteral("an unknown error") : lastError_);
        }
    }

    static bool is(const xmlChar* name, const char* expected) { return std::strcmp(reinterpret_cast<const char*>(name), expected) == 0; }

    static std::string qualifiedName(const xmlChar* localName, const xmlChar* prefix)
    {
        std::string name = prefix ? reinterpret_cast<const char*>(prefix) + std::string(":") : std::string();
        return name + reinterpret_cast<const char*>(localName);
    }

    // Whether the guide's root element has had its own end tag, and nothing
    // opened after it.
    bool rootClosed() const { return rootSeen_ && open_.empty(); }

    static void onStartElement(void* self, const xmlChar* localName, const xmlChar* prefix, const xmlChar*, int, const xmlChar**,
        int attributeCount, int, const xmlChar** attributes)
    {
        auto* feed = static_cast<XmlPushFeed*>(self);
        feed->pendingEndName_.reset();
        feed->rootSeen_ = true;
        if (feed->open_.size() < kMaxDepth) feed->open_.push_back(qualifiedName(localName, prefix));
        if (prefix) return;
        XmltvStreamParser& parser = feed->parser_;
        if (is(localName, "programme")) {
            std::optional<QByteArrayView> channel;
            std::optional<QByteArrayView> start;
            std::optional<QByteArrayView> stop;
            for (int i = 0; i < attributeCount; ++i) {
                const xmlChar** attribute = attributes + 5 * i;
                if (attribute[1]) continue;
                const QByteArrayView value(reinterpret_cast<const char*>(attribute[3]), attribute[4] - attribute[3]);
                if (!channel && is(attribute[0], "channel")) channel = attributeText(value, feed->channelText_);
                else if (!start && is(attribute[0], "start")) start = value;
                else if (!stop && is(attribute[0], "stop")) stop = value;
            }
            parser.startProgramme(channel, start, stop);
        } else if (is(localName, "title")) {
            parser.startText(XmltvStreamParser::TextField::title);
        } else if (is(localName, "desc")) {
            parser.startText(XmltvStreamParser::TextField::desc);
        }
    }

    // An end tag closes the innermost open element of its name and every
    // element opened inside that one; an end tag naming no open element is
    // passed over. libxml2's recovery ends the innermost element at any end
    // tag instead ("</title>" while an "<img>" is open ends the img), and
    // from then on names the wrong element at every end: its report of the
    // mismatch, just before, names the tag that was really read.
    static void onEndElement(void* self, const xmlChar* localName, const xmlChar* prefix, const xmlChar*)
    {
        auto* feed = static_cast<XmlPushFeed*>(self);
        const std::string name = feed->pendingEndName_ ? *std::exchange(feed->pendingEndName_, std::nullopt) : qualifiedName(localName, prefix);
        std::vector<std::string>& open = feed->open_;
        const auto found = std::find(open.rbegin(), open.rend(), name);
        if (found == open.rend()) return;
        const std::size_t keep = static_cast<std::size_t>(open.rend() - found) - 1;
        while (open.size() > keep) {
            feed->closed(open.back());
            open.pop_back();
        }
    }

    void closed(const std::string& name)
    {
        if (name == "programme") parser_.endProgramme();
        else if (name == "title") parser_.endText(XmltvStreamParser::TextField::title);
        else if (name == "desc") parser_.endText(XmltvStreamParser::TextField::desc);
    }

    static void onText(void* self, const xmlChar* text, int length)
    {
        static_cast<XmlPushFeed*>(self)->parser_.text(QByteArrayView(reinterpret_cast<const char*>(text), length));
    }

    static void onError(void* self, xmlErrorPtr error)
    {
        auto* feed = static_cast<XmlPushFeed*>(self);
        if (error->code == XML_ERR_TAG_NAME_MISMATCH && error->str2) feed->pendingEndName_ = std::string(error->str2);
        ++feed->errors_;
        feed->lastError_ = messageOf(error);
        if (feed->errors_ == 1) feed->firstError_ = feed->lastError_;
    }

    // libxml2 nests no deeper either.
    static constexpr std::size_t kMaxDepth = 256;

    XmltvStreamParser& parser_;
    xmlParserCtxtPtr context_ = nullptr;
    XmlStartTagLimit tagLimit_;
    // The open elements by their own start and end tags, innermost last.
    std::vector<std::string> open_;
    bool rootSeen_ = false;
    // The end tag really read, when libxml2 reported it as a mismatch.
    std::optional<std::string> pendingEndName_;
    QByteArray channelText_;
    QByteArray pending_;
    bool repairUtf8_ = true;
    Utf8Repair repair_;
    bool stopped_ = false;
    std::optional<QString> stopReason_;
    int errors_ = 0;
    QString firstError_;
    QString lastError_;
};

} // namespace

XmltvParseOutput runXmltvParseJob(XmltvParseJob job)
{
    XmltvParseOutput out;
    XmltvStreamParser parser(job.window, std::move(job.wanted));
    XmlPushFeed feed(parser);
    const QByteArray bytes = std::move(job.bytes);
    const qint64 cap = job.cap;

    const std::function<void(QByteArrayView)> deliver = [&](QByteArrayView piece) {
        out.xmlBytes += piece.size();
        if (out.xmlBytes > cap) {
            throw AppError(QStringLiteral("FormatException: Data is over ") + QString::number(cap) + QStringLiteral(" bytes"));
        }
        if (!feed.push(piece)) throw FeedStopped{};
    };
    try {
        if (job.gzip) {
            GzipInflater inflater(deliver);
            for (qsizetype offset = 0; offset < bytes.size() && !inflater.finished(); offset += XmltvParseJob::kSliceBytes) {
                inflater.feed(QByteArrayView(bytes).sliced(offset, std::min<qsizetype>(XmltvParseJob::kSliceBytes, bytes.size() - offset)));
            }
            inflater.finish();
        } else {
            for (qsizetype offset = 0; offset < bytes.size(); offset += XmltvParseJob::kSliceBytes) {
                deliver(QByteArrayView(bytes).sliced(offset, std::min<qsizetype>(XmltvParseJob::kSliceBytes, bytes.size() - offset)));
            }
        }
    } catch (const FeedStopped&) {
        // The parser's own reason is taken below.
    } catch (const std::exception& error) {
        out.streamError = describeException(error);
    }
    // Whatever the parser still holds is read to its end; an earlier cause
    // of the stop is the one reported.
    feed.finish();
    if (!out.streamError) out.streamError = feed.stopReason();

    out.programmesRead = parser.programmesRead();
    out.programmesKept = parser.programmesKept();
    out.programmes = parser.takeProgrammes();
    out.xmlErrors = feed.errors();
    out.firstXmlError = feed.firstError();
    out.replacedSequences = feed.replacedSequences();
    return out;
}

} // namespace tavelin
