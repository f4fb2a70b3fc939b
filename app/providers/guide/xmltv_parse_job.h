#pragma once

#include "app/providers/guide/xmltv_stream_parser.h"

#include <QByteArray>
#include <QSet>
#include <QString>

#include <optional>

namespace tavelin {

// What the background worker needs to read one downloaded guide.
struct XmltvParseJob {
    static constexpr qint64 kSliceBytes = 65536;

    QByteArray bytes;
    bool gzip = false;
    // The most XML bytes read (after inflation).
    qint64 cap = 629145600;
    GuideWindow window;
    // Lower-case channel ids; none keeps every channel.
    std::optional<QSet<QString>> wanted;
};

struct XmltvParseOutput {
    XmltvChannelProgrammes programmes;
    qint64 programmesRead = 0;
    qint64 programmesKept = 0;
    // XML bytes read, after inflation.
    qint64 xmlBytes = 0;
    // Why the guide was not read to its end: bad or cut compressed data,
    // the cap, XML the parser gave up on or that stops before the document
    // closes, a start tag too large to read. None when the whole guide was
    // read.
    std::optional<QString> streamError;
    // XML errors the parser read past (undeclared entities, mismatched
    // tags, bad characters), with the first of them.
    int xmlErrors = 0;
    QString firstXmlError;
    // Malformed UTF-8 sequences replaced by U+FFFD.
    qint64 replacedSequences = 0;
};

// Reads the guide as a stream: 64 KiB slices, inflated when gzip, counted
// against the cap, checked as UTF-8 (malformed sequences replaced) unless
// the prolog declares another encoding, and tokenised by libxml2's push
// parser in recovery mode. The parser never touches the network, loads no
// DTD and expands no entity but the five predefined ones (and character
// references); a start tag over 64 KiB ends the read before it reaches the
// parser. Programmes, titles and descriptions end at their own end tags,
// however recovery nests what lies inside them. Neither the inflated text
// nor a document tree is ever held whole. Nothing is raised: whatever ended the stream is reported in the
// output next to the programmes read until then.
XmltvParseOutput runXmltvParseJob(XmltvParseJob job);

} // namespace tavelin
