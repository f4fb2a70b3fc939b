#include "tests/support/test_media.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <map>
#include <memory>
#include <stdexcept>

namespace tavelin::testing {
namespace {

void runFfmpeg(const QStringList& arguments)
{
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
    ffmpeg.start(QStringLiteral("ffmpeg"), QStringList{u"-hide_banner"_qs, u"-loglevel"_qs, u"error"_qs, u"-y"_qs} + arguments);
    if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitStatus() != QProcess::NormalExit || ffmpeg.exitCode() != 0) {
        throw std::runtime_error("ffmpeg failed: " + ffmpeg.readAll().toStdString());
    }
}

QStringList testSource(int seconds)
{
    const QString duration = QString::number(seconds);
    return {u"-f"_qs, u"lavfi"_qs, u"-i"_qs, u"testsrc=size=320x240:rate=25:duration="_qs + duration, u"-f"_qs, u"lavfi"_qs,
        u"-i"_qs, u"sine=frequency=440:sample_rate=48000:duration="_qs + duration};
}

const QStringList kH264Aac{u"-c:v"_qs, u"libx264"_qs, u"-preset"_qs, u"ultrafast"_qs, u"-pix_fmt"_qs, u"yuv420p"_qs,
    u"-g"_qs, u"25"_qs, u"-c:a"_qs, u"aac"_qs, u"-b:a"_qs, u"64k"_qs, u"-shortest"_qs};

} // namespace

QString TestMedia::folder()
{
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/tavelin-media-XXXXXX"));
    if (!dir.isValid()) throw std::runtime_error("no temporary folder for test media");
    return dir.path();
}

void TestMedia::makeMp4(const QString& path, int seconds)
{
    runFfmpeg(testSource(seconds) + kH264Aac + QStringList{u"-movflags"_qs, u"+faststart"_qs, path});
}

void TestMedia::makeHlsSegments(const QString& dir, int count)
{
    QDir().mkpath(dir);
    runFfmpeg(testSource(count) + kH264Aac
        + QStringList{u"-force_key_frames"_qs, u"expr:gte(t,n_forced*1)"_qs, u"-f"_qs, u"hls"_qs, u"-hls_time"_qs, u"1"_qs,
            u"-hls_list_size"_qs, u"0"_qs, u"-hls_segment_filename"_qs, dir + QStringLiteral("/seg%03d.ts"),
            dir + QStringLiteral("/vod.m3u8")});
}

QString TestMedia::mp4(int seconds)
{
    const QString path = folder() + QStringLiteral("/clip-%1s.mp4").arg(seconds);
    if (!QFileInfo::exists(path)) makeMp4(path, seconds);
    return path;
}

QString TestMedia::hlsSegments(int count)
{
    const QString dir = folder() + QStringLiteral("/hls-%1").arg(count);
    if (!QFileInfo::exists(dir + QStringLiteral("/seg000.ts"))) makeHlsSegments(dir, count);
    return dir;
}

QByteArray TestMedia::read(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read " + path.toStdString());
    return file.readAll();
}

LiveHlsChannel::LiveHlsChannel(ScriptedHttpServer& server, const QString& name, int segmentCount)
    : LiveHlsChannel(server, name, TestMedia::hlsSegments(segmentCount), segmentCount)
{
}

LiveHlsChannel::LiveHlsChannel(ScriptedHttpServer& server, const QString& name, const QString& dir, int segmentCount) : server_(server), name_(name)
{
    auto segments = std::make_shared<QList<QByteArray>>();
    for (int i = 0; i < segmentCount; ++i) {
        const QString path = dir + QStringLiteral("/seg%1.ts").arg(i, 3, 10, QLatin1Char('0'));
        if (!QFileInfo::exists(path)) break;
        segments->append(TestMedia::read(path));
    }
    if (segments->isEmpty()) throw std::runtime_error("no HLS segments were made");
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    const QByteArray prefix = "/live/" + name.toUtf8() + '/';
    const int count = static_cast<int>(segments->size());
    // The window starts a few segments in, so that a player joining at once
    // has a full window of three.
    server.on(prefix + "index.m3u8", [clock, count](const RecordedRequest&) {
        const qint64 newest = 2 + clock->elapsed() / 1000;
        const qint64 first = newest - 2;
        QByteArray body = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:1\n";
        body += "#EXT-X-MEDIA-SEQUENCE:" + QByteArray::number(first) + '\n';
        body += "#EXT-X-DISCONTINUITY-SEQUENCE:" + QByteArray::number(first / count) + '\n';
        for (qint64 n = first; n <= newest; ++n) {
            if (n != first && n % count == 0) body += "#EXT-X-DISCONTINUITY\n";
            body += "#EXTINF:1.000000,\nseg" + QByteArray::number(n) + ".ts\n";
        }
        return ScriptedResponse::text(body, 200, "application/vnd.apple.mpegurl");
    });
    server.onAny([segments, prefix, count, requests = segmentRequests_](const RecordedRequest& request) {
        if (!request.path.startsWith(prefix + "seg") || !request.path.endsWith(".ts")) {
            return ScriptedResponse::text("not found", 404);
        }
        const QByteArray number = request.path.mid(prefix.size() + 3, request.path.size() - prefix.size() - 6);
        bool ok = false;
        const qint64 n = number.toLongLong(&ok);
        if (!ok || n < 0) return ScriptedResponse::text("not found", 404);
        ++*requests;
        return ScriptedResponse::text(segments->at(static_cast<int>(n % count)), 200, "video/mp2t");
    });
}

QString LiveHlsChannel::playlistUrl() const { return server_.baseUrl() + QStringLiteral("/live/") + name_ + QStringLiteral("/index.m3u8"); }

} // namespace tavelin::testing
