/*
 * Filters and formats ffmpeg's log messages and fans them out. Once install() has handed over
 * routeLine, every line it lets through goes to the receivers that add() put in the table, until
 * their Registration is destroyed. One mutex guards the table and the id counter.
 */
#include "app/player/engine/ffmpeg_log_router.h"

extern "C" {
#include <libavutil/log.h>
}

#include <cstdarg>
#include <cstdio>
#include <map>
#include <mutex>

namespace tavelin {
namespace {

std::mutex routerMutex;
std::map<int, FfmpegLogRouter::Receiver>& receivers()
{
    static std::map<int, FfmpegLogRouter::Receiver> table;
    return table;
}
int nextId = 1;

QString prefixFor(void* context)
{
    // By libavutil's convention a logging context starts with a pointer to its AVClass.
    const AVClass* avClass = context ? *static_cast<AVClass**>(context) : nullptr;
    if (!avClass) return QStringLiteral("ffmpeg");
    // Codec contexts tell decoders and encoders apart only at run time.
    const AVClassCategory category = avClass->get_category ? avClass->get_category(context) : avClass->category;
    switch (category) {
    case AV_CLASS_CATEGORY_DECODER: return QStringLiteral("ffmpeg/decoder");
    case AV_CLASS_CATEGORY_DEMUXER: return QStringLiteral("ffmpeg/demuxer");
    case AV_CLASS_CATEGORY_ENCODER:
    case AV_CLASS_CATEGORY_MUXER: return QStringLiteral("ffmpeg/output");
    default: return QStringLiteral("ffmpeg");
    }
}

void routeLine(void* context, int level, const char* format, va_list arguments)
{
    // Levels fall as severity rises: info (32) is dropped, warning (24) and error (16) pass.
    if (level > AV_LOG_WARNING) return;
    char buffer[1024];
    // Cuts a longer message to 1023 bytes and the terminator.
    std::vsnprintf(buffer, sizeof buffer, format, arguments);
    const QString message = QString::fromUtf8(buffer).trimmed();
    if (message.isEmpty()) return;
    const AVClass* avClass = context ? *static_cast<AVClass**>(context) : nullptr;
    const char* item = avClass && avClass->item_name ? avClass->item_name(context) : nullptr;
    FfmpegLogLine line;
    line.isError = level <= AV_LOG_ERROR;
    line.prefix = prefixFor(context);
    line.text = item ? QString::fromUtf8(item) + QStringLiteral(": ") + message : message;
    // Held while the receivers run, so a receiver must not add or drop a registration: the mutex
    // is not recursive.
    std::lock_guard lock(routerMutex);
    for (const auto& [id, receiver] : receivers()) receiver(line);
}

} // namespace

void FfmpegLogRouter::install(SetCallback setCallback) { setCallback(&routeLine); }

std::unique_ptr<FfmpegLogRouter::Registration> FfmpegLogRouter::add(Receiver receiver)
{
    std::lock_guard lock(routerMutex);
    const int id = nextId++;
    receivers().emplace(id, std::move(receiver));
    return std::make_unique<Registration>(id);
}

FfmpegLogRouter::Registration::~Registration()
{
    // Waits for a delivery in progress, so the receiver isn't called once this returns.
    std::lock_guard lock(routerMutex);
    receivers().erase(id_);
}

} // namespace tavelin
