/*
 * Walks an XML stream piece by piece as a state machine and finds the point where a start tag
 * outgrows a byte limit. fromHead settles the width and byte order of the code units, read cuts
 * the bytes into units and passes them to step, and step changes state and does the measuring,
 * with declarationChar in charge inside "<!...>" declarations. State, position and half-read units
 * carry over between reads, so pieces must come in stream order but may break anywhere.
 */
#include "app/providers/guide/xml_start_tag_limit.h"

#include <algorithm>
#include <cstring>

namespace tavelin {
namespace {

// Caps only the name kept for the report; a longer name still counts in full towards the tag's
// size.
constexpr qsizetype kNameChars = 64;

bool isBlank(char32_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

} // namespace

// Goes by a byte order mark or by the zero bytes around a leading "<". The four-byte patterns must
// be tried first: FF FE 00 00 also begins with the two-byte mark FF FE, and "<" with three zeros
// begins like "<" with one.
XmlStartTagLimit::Units XmlStartTagLimit::Units::fromHead(QByteArrayView head)
{
    // The length is passed along because the patterns contain zero bytes, which would end a C
    // string early.
    const auto startsWith = [&](const char* bytes, qsizetype length) {
        return head.size() >= length && std::memcmp(head.data(), bytes, static_cast<std::size_t>(length)) == 0;
    };
    if (startsWith("\x00\x00\xFE\xFF", 4) || startsWith("\x00\x00\x00<", 4)) return {4, true};
    if (startsWith("\xFF\xFE\x00\x00", 4) || startsWith("<\x00\x00\x00", 4)) return {4, false};
    if (startsWith("\xFE\xFF", 2) || startsWith("\x00<", 2)) return {2, true};
    if (startsWith("\xFF\xFE", 2) || startsWith("<\x00", 2)) return {2, false};
    return {1, false};
}

XmlStartTagLimit::XmlStartTagLimit(Units units, qint64 maxTagBytes) : units_(units), maxTagBytes_(maxTagBytes) {}

qsizetype XmlStartTagLimit::read(QByteArrayView bytes)
{
    if (exceeded_) return 0;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype size = bytes.size();
    qsizetype i = 0;
    if (units_.width == 1) {
        while (i < size) {
            if (state_ == State::text) {
                // Most of a guide is text and whole elements: on to the next "<".
                const void* next = std::memchr(data + i, '<', static_cast<std::size_t>(size - i));
                const qsizetype at = next ? static_cast<const unsigned char*>(next) - data : size;
                // Skipped text still counts, since tagStart_ is an offset from the start of the
                // stream.
                position_ += at - i;
                i = at;
                if (i == size) break;
            }
            if (!step(data[i])) return i;
            ++position_;
            ++i;
        }
        return size;
    }
    while (i < size) {
        // A unit can be split between two pieces; its first bytes wait in partial_ for the rest.
        partial_[partialLength_++] = data[i++];
        if (partialLength_ < units_.width) continue;
        char32_t unit = 0;
        // Puts the most significant byte first: the little-endian pair 3C 00 is taken as 00, then
        // 3C, and gives 0x3C.
        for (int k = 0; k < units_.width; ++k) unit = (unit << 8) | partial_[units_.bigEndian ? k : units_.width - 1 - k];
        partialLength_ = 0;
        // The refused unit may have begun in an earlier piece: with width 4 and three bytes
        // already held, i is 1 and 1 - 4 is raised to 0.
        if (!step(unit)) return std::max<qsizetype>(0, i - units_.width);
        position_ += units_.width;
    }
    return size;
}

bool XmlStartTagLimit::step(char32_t c)
{
    switch (state_) {
    case State::text:
        if (c == '<') {
            state_ = State::open;
            tagStart_ = position_;
        }
        return true;
    case State::open:
        if (c == '/') {
            state_ = State::endTag;
        } else if (c == '?') {
            state_ = State::instruction;
            resume_ = State::text;
            last_[0] = last_[1] = 0;
        } else if (c == '!') {
            state_ = State::bang;
            bang_.clear();
        } else {
            state_ = State::startTag;
            name_.clear();
            naming_ = true;
            quote_ = 0;
            // The character after "<" already belongs to the tag, so it goes through the startTag
            // case at once to be measured and added to the name.
            return step(c);
        }
        return true;
    case State::startTag:
        // Counts from "<" through the current unit, so a tag of exactly maxTagBytes_ passes: with
        // a limit of 65536 and "<" at offset 100, the byte at 65635 is accepted and the one at
        // 65636 refused.
        if (position_ + units_.width - tagStart_ > maxTagBytes_) {
            exceeded_ = true;
            return false;
        }
        if (naming_) {
            if (isBlank(c) || c == '/' || c == '>') naming_ = false;
            else if (name_.size() < kNameChars) name_ += units_.width == 1 || c < 0x80 ? static_cast<char>(c) : '?';
        }
        // A ">" inside a quoted value does not end the tag, and a quote is closed only by its own
        // kind.
        if (quote_) {
            if (c == quote_) quote_ = 0;
        } else if (c == '"' || c == '\'') {
            quote_ = c;
        } else if (c == '>') {
            state_ = State::text;
        }
        return true;
    case State::endTag:
        if (c == '>') state_ = State::text;
        return true;
    case State::bang: {
        bang_ += c < 0x80 ? static_cast<char>(c) : '?';
        if (bang_ == "--") {
            state_ = State::comment;
            resume_ = State::text;
            last_[0] = last_[1] = 0;
        } else if (bang_ == "[CDATA[") {
            state_ = State::cdata;
            last_[0] = last_[1] = 0;
        } else if (!QByteArrayView("--").startsWith(bang_) && !QByteArrayView("[CDATA[").startsWith(bang_)) {
            // A declaration (a document type, and in its internal subset
            // the entity and element declarations).
            state_ = State::declaration;
            quote_ = 0;
            depth_ = 0;
            last_[0] = last_[1] = 0;
            // The collected characters are replayed because they may matter to the declaration:
            // the "[" of "<![x" raises depth_, and the ">" of "<!>" ends it.
            for (const char d : std::as_const(bang_)) {
                if (state_ == State::declaration) declarationChar(static_cast<unsigned char>(d));
            }
        }
        return true;
    }
    case State::comment:
        // last_ was cleared on entry, so the dashes of a top-level "<!--" do not count towards the
        // end: "<!-->" leaves the comment open.
        if (c == '>' && last_[0] == '-' && last_[1] == '-') state_ = resume_;
        break;
    case State::cdata:
        if (c == '>' && last_[0] == ']' && last_[1] == ']') state_ = State::text;
        break;
    case State::instruction:
        if (c == '>' && last_[1] == '?') state_ = resume_;
        break;
    case State::declaration:
        declarationChar(c);
        return true;
    }
    last_[0] = last_[1];
    last_[1] = c;
    return true;
}

void XmlStartTagLimit::declarationChar(char32_t c)
{
    // Taken before the shift, since the tests below need the two characters ahead of c. The shift
    // also happens inside quotes, so last_ stays in step with the stream.
    const char32_t before = last_[1];
    const char32_t twoBefore = last_[0];
    last_[0] = last_[1];
    last_[1] = c;
    if (quote_) {
        if (c == quote_) quote_ = 0;
        return;
    }
    if (c == '"' || c == '\'') {
        quote_ = c;
    } else if (c == '[') {
        ++depth_;
    } else if (c == ']') {
        if (depth_ > 0) --depth_;
    } else if (c == '>' && depth_ == 0) {
        // Only a ">" outside quotes and brackets ends the declaration; in "<!DOCTYPE tv [<!ENTITY
        // a "b">]>" the first ">" is met at depth 1 and passed over.
        state_ = State::text;
    } else if (c == '-' && before == '!' && twoBefore == '<') {
        // "<!-": a comment in the internal subset, which may hold quotes.
        // (Its second "-" is read in the comment.)
        state_ = State::comment;
        resume_ = State::declaration;
        last_[0] = last_[1] = 0;
    } else if (c == '?' && before == '<') {
        state_ = State::instruction;
        resume_ = State::declaration;
        last_[0] = last_[1] = 0;
    }
}

} // namespace tavelin
