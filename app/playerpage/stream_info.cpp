/*
 * Turns properties read from an mpv engine into the labelled texts a panel shows. Data runs one
 * way: readStreamInfo fills a hash with an optional text per property name, streamInfoRows parses
 * and formats those texts, and the model holds the latest hash. A refresh stores raw values only
 * and emits rowsChanged; the formatting happens when rows() is called. The timer handle doubles as
 * the active flag, while read_ tells a panel that has not been read from one whose read found
 * nothing.
 */
#include "app/playerpage/stream_info.h"

#include "app/core/service_locator.h"
#include "app/kit/localization/translator.h"
#include "app/player/engine/mpv_engine.h"

#include <cmath>

namespace tavelin {
namespace {

// Also a marker: streamInfoRows compares formatted texts with it to see whether codec and bitrate
// are known, so the helpers must return exactly this text for a missing value.
const QString kMissing = QStringLiteral("—");

std::optional<double> number(const StreamInfoValues& values, const QString& name)
{
    const auto found = values.constFind(name);
    if (found == values.constEnd() || !*found) return std::nullopt;
    bool ok = false;
    const double value = (*found)->trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

// Keeps the text before the first space or bracket, in capitals: "h264 (High)" gives "H264". Text
// that starts with a space or bracket counts as missing.
QString codec(const StreamInfoValues& values, const QString& name)
{
    const auto found = values.constFind(name);
    if (found == values.constEnd() || !*found) return kMissing;
    const QString& text = **found;
    qsizetype end = 0;
    while (end < text.size() && !text.at(end).isSpace() && text.at(end) != u'(') ++end;
    const QString head = text.left(end).toUpper();
    return head.isEmpty() ? kMissing : head;
}

// Takes bits per second: 4,500,000 gives "4.5 Mbps" and 128,000 gives "128 kbps". The unit is
// chosen before rounding, so 999,600 reads "1000 kbps".
QString bitrate(const std::optional<double>& value)
{
    if (!value || *value <= 0) return kMissing;
    if (*value >= 1'000'000) return QString::number(*value / 1'000'000, 'f', 1) + QStringLiteral(" Mbps");
    return QString::number(std::llround(*value / 1000)) + QStringLiteral(" kbps");
}

QString frameRate(const StreamInfoValues& values)
{
    std::optional<double> fps = number(values, QStringLiteral("container-fps"));
    if (!fps) fps = number(values, QStringLiteral("estimated-vf-fps"));
    if (!fps || *fps <= 0) return kMissing;
    // Whole rates lose their decimals: 25 gives "25 fps", 23.976 gives "23.98 fps".
    const bool whole = std::abs(*fps - std::round(*fps)) < 1e-9;
    return QString::number(*fps, 'f', whole ? 0 : 2) + QStringLiteral(" fps");
}

} // namespace

// streamInfoRows looks values up by these same texts, so a name used there must also stand here,
// or its value is always missing.
const QStringList& streamInfoPropertyNames()
{
    static const QStringList names = {
        QStringLiteral("video-params/w"),
        QStringLiteral("video-params/h"),
        QStringLiteral("video-codec"),
        QStringLiteral("container-fps"),
        QStringLiteral("estimated-vf-fps"),
        QStringLiteral("video-bitrate"),
        QStringLiteral("audio-codec-name"),
        QStringLiteral("audio-bitrate"),
        QStringLiteral("hwdec-current"),
        QStringLiteral("demuxer-cache-time"),
    };
    return names;
}

// A null engine is allowed: the cast gives null, and the loop still enters each name with no text.
StreamInfoValues readStreamInfo(const MediaEngine* engine)
{
    StreamInfoValues values;
    const auto* mpv = qobject_cast<const MpvEngine*>(engine);
    for (const QString& name : streamInfoPropertyNames()) {
        std::optional<QString> text;
        if (mpv) {
            const std::optional<QVariant> value = mpv->readProperty(name);
            if (value && value->isValid() && !value->isNull()) text = value->toString();
        }
        values.insert(name, text);
    }
    return values;
}

QList<StreamInfoRow> streamInfoRows(const StreamInfoValues& values, const std::function<QString(const QString&)>& translate)
{
    QList<StreamInfoRow> rows;
    const std::optional<double> width = number(values, QStringLiteral("video-params/w"));
    const std::optional<double> height = number(values, QStringLiteral("video-params/h"));
    const bool sized = width && height && *width >= 1 && *height >= 1;
    rows.append({QStringLiteral("player_info_resolution"),
        sized ? QString::number(std::llround(*width)) + QStringLiteral("×") + QString::number(std::llround(*height)) : kMissing});
    rows.append({QStringLiteral("player_info_video"), codec(values, QStringLiteral("video-codec"))});
    rows.append({QStringLiteral("player_info_frame_rate"), frameRate(values)});
    rows.append({QStringLiteral("player_info_video_bitrate"), bitrate(number(values, QStringLiteral("video-bitrate")))});
    const QString audioCodec = codec(values, QStringLiteral("audio-codec-name"));
    const QString audioBitrate = bitrate(number(values, QStringLiteral("audio-bitrate")));
    // Without a codec the row is missing even if a bitrate is known; with both it reads like "AAC
    // · 128 kbps".
    rows.append({QStringLiteral("player_info_audio"),
        audioCodec == kMissing ? kMissing : audioBitrate == kMissing ? audioCodec : audioCodec + QStringLiteral(" · ") + audioBitrate});
    // mpv says "no" when it decodes without hardware. That, an empty text and a missing value all
    // select the translated text; another value is shown as mpv names it.
    const std::optional<QString> decoder = values.value(QStringLiteral("hwdec-current"));
    const bool software = !decoder || decoder->isEmpty() || *decoder == QStringLiteral("no");
    rows.append({QStringLiteral("player_info_decoder"), software ? translate(QStringLiteral("player_info_software")) : *decoder});
    const std::optional<double> cache = number(values, QStringLiteral("demuxer-cache-time"));
    rows.append({QStringLiteral("player_info_buffer"), cache && *cache >= 0 ? QString::number(std::llround(*cache)) + QStringLiteral(" s") : kMissing});
    return rows;
}

StreamInfoPanelModel::StreamInfoPanelModel(QObject* parent) : StreamInfoPanelModel(systemScheduler(), parent) {}

StreamInfoPanelModel::StreamInfoPanelModel(std::shared_ptr<Scheduler> scheduler, QObject* parent)
    : QObject(parent), scheduler_(std::move(scheduler))
{
}

StreamInfoPanelModel::~StreamInfoPanelModel() = default;

QObject* StreamInfoPanelModel::engine() const { return engine_.data(); }

void StreamInfoPanelModel::setEngine(QObject* engine)
{
    auto* media = qobject_cast<MediaEngine*>(engine);
    if (media == engine_) return;
    engine_ = media;
    Q_EMIT engineChanged();
    // Otherwise the old engine's values would stay on screen until the next tick.
    if (isActive()) refresh();
}

void StreamInfoPanelModel::setActive(bool active)
{
    if (active == isActive()) return;
    if (active) {
        // Set before the first refresh, so isActive() is already true for whoever handles
        // rowsChanged.
        timer_ = scheduler_->repeating(std::chrono::seconds(1), [this] { refresh(); });
        refresh();
    } else {
        timer_.reset();
        values_.clear();
        // With this flag down rows() gives an empty list, not rows of dashes built from the
        // cleared hash.
        read_ = false;
        Q_EMIT rowsChanged();
    }
    Q_EMIT activeChanged();
}

void StreamInfoPanelModel::refresh()
{
    values_ = readStreamInfo(engine_.data());
    read_ = true;
    Q_EMIT rowsChanged();
}

QVariantList StreamInfoPanelModel::rows() const
{
    QVariantList list;
    if (!read_) return list;
    ServiceLocator& locator = ServiceLocator::instance();
    const std::shared_ptr<Translator> translator = locator.isRegistered<Translator>() ? locator.get<Translator>() : nullptr;
    const auto translate = [&translator](const QString& key) { return translator ? translator->t(key) : key; };
    for (const StreamInfoRow& row : streamInfoRows(values_, translate)) {
        list.append(QVariantMap{{QStringLiteral("label"), row.label}, {QStringLiteral("value"), row.value}});
    }
    return list;
}

} // namespace tavelin
