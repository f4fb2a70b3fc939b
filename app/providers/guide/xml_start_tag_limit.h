#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>

namespace tavelin {

// Follows the markup of an XML stream just far enough to measure its start
// tags ("<name" up to its ">", attributes and all), so that a tag too large
// to parse can be refused before the parser sees it: libxml2 checks every
// attribute of a tag against all the others, and a tag of a hundred thousand
// attributes holds it up for seconds. Comments, CDATA sections, processing
// instructions, end tags and the document type declaration (internal subset
// included) are passed over. UTF-16 and UTF-32 streams are read in their
// code units.
class XmlStartTagLimit {
public:
    static constexpr qint64 kDefaultBytes = 65536;

    // The code units of a stream, judged from its first bytes (at least four).
    struct Units {
        int width;
        bool bigEndian;
        static Units fromHead(QByteArrayView head);
    };

    explicit XmlStartTagLimit(Units units = Units{1, false}, qint64 maxTagBytes = kDefaultBytes);

    // Reads the next bytes of the stream. Gives how many of them come before
    // a start tag went past the limit: all of them while none did. After
    // that nothing more is read.
    qsizetype read(QByteArrayView bytes);

    bool exceeded() const { return exceeded_; }
    qint64 maxTagBytes() const { return maxTagBytes_; }
    // Of the tag that went past the limit: its element name as far as it was
    // read (at most 64 characters), and the bytes of the stream before it.
    const QByteArray& tagName() const { return name_; }
    qint64 tagOffset() const { return tagStart_; }

private:
    enum class State { text, open, bang, startTag, endTag, comment, cdata, instruction, declaration };

    // One character; false once the limit is passed.
    bool step(char32_t c);
    void declarationChar(char32_t c);

    Units units_;
    qint64 maxTagBytes_;
    State state_ = State::text;
    // What a comment, CDATA section or instruction returns to.
    State resume_ = State::text;
    qint64 position_ = 0; // bytes read
    qint64 tagStart_ = 0;
    QByteArray name_;
    bool naming_ = false;
    char32_t quote_ = 0;
    int depth_ = 0;
    // The characters after "<!" until they tell a comment, a CDATA section
    // or a declaration apart; the last characters of a comment or section.
    QByteArray bang_;
    char32_t last_[2] = {0, 0};
    unsigned char partial_[4] = {};
    int partialLength_ = 0;
    bool exceeded_ = false;
};

} // namespace tavelin
