/*
 * Turns programme and text events into per-channel programme lists. Each programme is judged when
 * it starts, by channel and time window, and the outcome is held in keep_, which makes the text
 * calls skip their work for a rejected one. Text pieces gather in one shared buffer between
 * startText and endText, and endProgramme files the finished entry under its channel.
 * takeProgrammes comes last: it sorts the lists and hands them over.
 */
#include "app/providers/guide/xmltv_stream_parser.h"

#include "app/providers/guide/xmltv_time.h"

#include <algorithm>

namespace tavelin {
namespace {

constexpr std::int64_t kHourMicros = 3600LL * 1000000;
constexpr qsizetype kDescriptionUnits = 300;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trimmed(QByteArrayView bytes)
{
    const char* begin = bytes.data();
    const char* end = begin + bytes.size();
    while (begin < end && isBlank(*begin)) ++begin;
    while (end > begin && isBlank(end[-1])) --end;
    return std::string_view(begin, static_cast<std::size_t>(end - begin));
}

} // namespace

GuideWindow GuideWindow::around(const Instant& loadTime)
{
    return GuideWindow{loadTime.addMicroseconds(-kHourMicros), loadTime.addMicroseconds(36 * kHourMicros)};
}

QString cutDescription(const QString& text)
{
    if (text.size() <= kDescriptionUnits) return text;
    // Index 299 is in range here, because the text has at least 301 units.
    const bool splitsPair = QChar::isHighSurrogate(text.at(kDescriptionUnits - 1).unicode());
    return text.left(splitsPair ? kDescriptionUnits - 1 : kDescriptionUnits);
}

XmltvStreamParser::XmltvStreamParser(GuideWindow window, std::optional<QSet<QString>> wantedLowerIds)
    : window_(window), wanted_(std::move(wantedLowerIds))
{
}

XmltvStreamParser::ChannelSlot& XmltvStreamParser::slotFor(std::string_view channel)
{
    // Guides list a channel's programmes one after the other, so the last id
    // usually answers without a lookup.
    if (lastSlot_ && channel == lastId_) return *lastSlot_;
    // Looks up by view, so a std::string is built only for an id not seen before.
    auto found = slots_.find(channel);
    if (found == slots_.end()) {
        ChannelSlot slot;
        slot.wanted = !wanted_ || wanted_->contains(QString::fromUtf8(channel.data(), static_cast<qsizetype>(channel.size())).toLower());
        found = slots_.emplace(std::string(channel), slot).first;
    }
    lastId_.assign(channel);
    lastSlot_ = &found->second;
    return found->second;
}

void XmltvStreamParser::startProgramme(std::optional<QByteArrayView> channel, std::optional<QByteArrayView> start, std::optional<QByteArrayView> stop)
{
    // Set before any early return, so a rejected programme still counts as read when it ends.
    insideProgramme_ = true;
    keep_ = false;
    slot_ = nullptr;
    title_.reset();
    desc_.reset();
    currentText_.reset();

    const std::string_view id = channel ? trimmed(*channel) : std::string_view();
    if (id.empty() || !start) return;
    const std::optional<Instant> startTime = parseXmltvTime(*start);
    if (!startTime) return;
    ChannelSlot& slot = slotFor(id);
    if (!slot.wanted) return;
    stop_ = stop ? parseXmltvTime(*stop) : std::nullopt;
    // A stop before the start is a broken entry, not a negative duration:
    // the programme is read as having no stop.
    if (stop_ && stop_->isBefore(*startTime)) stop_.reset();
    const Instant end = stop_ ? *stop_ : startTime->addMicroseconds(kAssumedDurationMicros);
    // Touching the window's edge is not enough. With a load at 12:00 the window opens at 11:00: a
    // programme from 10:30 without a stop is assumed to end at 11:00 and is dropped, while one
    // from 10:31 is kept.
    if (!end.isAfter(window_.from) || !startTime->isBefore(window_.to)) return;

    start_ = *startTime;
    slot_ = &slot;
    keep_ = true;
    // The list is created only now, so channels with nothing kept stay out of the result.
    if (slot.index < 0) {
        slot.index = static_cast<int>(channels_.size());
        channels_.emplace_back(QString::fromUtf8(id.data(), static_cast<qsizetype>(id.size())), QList<EpgProgram>());
    }
}

void XmltvStreamParser::startText(TextField field)
{
    if (!insideProgramme_) return;
    currentText_ = field;
    buffer_.clear();
    bufferFull_ = false;
}

void XmltvStreamParser::text(QByteArrayView utf8)
{
    if (!currentText_ || !keep_ || bufferFull_) return;
    std::size_t take = static_cast<std::size_t>(utf8.size());
    if (buffer_.size() + take > kTextBytes) {
        // The byte at index take is the first one left out. With 65534 bytes held and a three-byte
        // character arriving, take starts at 2, steps back over both continuation bytes to 0, and
        // the whole character is dropped.
        take = kTextBytes - buffer_.size();
        // Never end inside a character: back off to the start of the one cut.
        while (take > 0 && (static_cast<unsigned char>(utf8[static_cast<qsizetype>(take)]) & 0xC0) == 0x80) --take;
        bufferFull_ = true;
    }
    buffer_.append(utf8.data(), take);
}

void XmltvStreamParser::endText(TextField field)
{
    if (!insideProgramme_ || currentText_ != field) return;
    currentText_.reset();
    if (!keep_) return;
    std::optional<QString>& target = field == TextField::title ? title_ : desc_;
    // Blank text leaves the field unset, so a later element of the same kind can still fill it.
    if (!target) {
        QString text = QString::fromUtf8(buffer_.data(), static_cast<qsizetype>(buffer_.size())).trimmed();
        if (!text.isEmpty()) target = std::move(text);
    }
    buffer_.clear();
}

void XmltvStreamParser::endProgramme()
{
    if (!insideProgramme_) return;
    insideProgramme_ = false;
    currentText_.reset();
    ++read_;
    if (keep_) storeProgramme();
    keep_ = false;
}

void XmltvStreamParser::storeProgramme()
{
    EpgProgram programme;
    programme.title = std::move(title_);
    if (desc_) programme.description = cutDescription(*desc_);
    programme.startTime = start_;
    // Stays empty when there was no usable stop; the assumed half hour serves the window test
    // only.
    programme.endTime = stop_;
    // Goes through an index because channels_ may move its elements as it grows.
    channels_[static_cast<std::size_t>(slot_->index)].second.append(std::move(programme));
    ++kept_;
    title_.reset();
    desc_.reset();
}

XmltvChannelProgrammes XmltvStreamParser::takeProgrammes()
{
    XmltvChannelProgrammes out;
    out.byChannel.reserve(static_cast<qsizetype>(channels_.size()));
    out.byLowerChannel.reserve(static_cast<qsizetype>(channels_.size()));
    for (auto& [id, programmes] : channels_) {
        // Stable, so programmes with equal starts keep the guide's order.
        std::stable_sort(programmes.begin(), programmes.end(), [](const EpgProgram& a, const EpgProgram& b) {
            return a.startTime && b.startTime && a.startTime->isBefore(*b.startTime);
        });
        // Both tables share the one list.
        out.byLowerChannel.insert(id.toLower(), programmes);
        out.byChannel.insert(id, std::move(programmes));
    }
    channels_.clear();
    slots_.clear();
    // Both pointers refer into the map just cleared. A null lastSlot_ also stops slotFor from
    // trusting the leftover lastId_.
    slot_ = nullptr;
    lastSlot_ = nullptr;
    return out;
}

} // namespace tavelin
