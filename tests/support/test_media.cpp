/*
 * Makes small test films, sound files and HLS segments by running ffmpeg on generated pictures and
 * tones, and serves segments as a live channel. The functions that choose their own path keep
 * results in one temporary folder and reuse a file that exists, so each kind and length is encoded
 * once per run. The live channel reads its segments into memory and scripts the HTTP server with
 * two handlers: a playlist whose window follows a clock, and a fallback that maps ever growing
 * segment numbers onto the few real ones.
 */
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

// What ffmpeg wrote on its standard output.
QByteArray runFfmpeg(const QStringList& arguments)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), QStringList{u"-hide_banner"_qs, u"-loglevel"_qs, u"error"_qs, u"-y"_qs} + arguments);
    // Waits up to two minutes. A program that cannot be started, a timeout, a crash and a nonzero
    // exit code all end in the exception, which carries what ffmpeg wrote as errors.
    if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitStatus() != QProcess::NormalExit || ffmpeg.exitCode() != 0) {
        throw std::runtime_error("ffmpeg failed: " + ffmpeg.readAllStandardError().toStdString());
    }
    return ffmpeg.readAllStandardOutput();
}

// Two inputs of equal length: number 0 is a moving test picture at 25 frames a second, number 1 a
// 440 Hz tone.
QStringList testSource(int seconds)
{
    const QString duration = QString::number(seconds);
    return {u"-f"_qs, u"lavfi"_qs, u"-i"_qs, u"testsrc=size=320x240:rate=25:duration="_qs + duration, u"-f"_qs, u"lavfi"_qs,
        u"-i"_qs, u"sine=frequency=440:sample_rate=48000:duration="_qs + duration};
}

// A key frame at least every 25 frames, one second at this rate, keeps seeking precise and gives
// HLS places to cut. yuv420p is set because the generated picture may otherwise be encoded in a
// format many decoders do not play.
const QStringList kH264Aac{u"-c:v"_qs, u"libx264"_qs, u"-preset"_qs, u"ultrafast"_qs, u"-pix_fmt"_qs, u"yuv420p"_qs,
    u"-g"_qs, u"25"_qs, u"-c:a"_qs, u"aac"_qs, u"-b:a"_qs, u"64k"_qs, u"-shortest"_qs};

} // namespace

QString TestMedia::folder()
{
    // Created on the first call and removed with its content when the process ends normally, so
    // returned paths must not be kept beyond the run.
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/tavelin-media-XXXXXX"));
    if (!dir.isValid()) throw std::runtime_error("no temporary folder for test media");
    return dir.path();
}

void TestMedia::makeMp4(const QString& path, int seconds)
{
    // faststart puts the index at the front of the file, so a player can begin over HTTP before it
    // has the end.
    runFfmpeg(testSource(seconds) + kH264Aac + QStringList{u"-movflags"_qs, u"+faststart"_qs, path});
}

void TestMedia::makeHlsSegments(const QString& dir, int count)
{
    QDir().mkpath(dir);
    // Segments can only be cut at key frames, so one is forced each second: n_forced counts those
    // already forced, and after three the next comes at t = 3. With one-second segments, `count`
    // seconds of source give about `count` files, from seg000.ts on. A list size of 0 keeps all of
    // them in the playlist.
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

QString TestMedia::bandedMp4(int seconds)
{
    const QString path = folder() + QStringLiteral("/banded-%1s.mp4").arg(seconds);
    if (QFileInfo::exists(path)) return path;
    const QString duration = QString::number(seconds);
    // In a picture of 320x240 the two bands cover rows 0 to 48 and 192 to 240. The white square of
    // 40 pixels stays between rows 100 and 140 and moves right at 150 pixels a second, jumping
    // back to the left edge after 280 pixels, about every 1.9 seconds.
    const QString picture = QStringLiteral("color=c=0x3070B0:s=320x240:r=25:d=%1,"
                                           "drawbox=x=0:y=0:w=iw:h=ih/5:color=0xF0D020:t=fill,"
                                           "drawbox=x=0:y=ih*4/5:w=iw:h=ih/5:color=0xC02090:t=fill[bands];"
                                           "color=c=white:s=40x40:r=25:d=%1[square];"
                                           "[bands][square]overlay=x='mod(t*150,W-w)':y=(H-h)/2")
                                .arg(duration);
    runFfmpeg(QStringList{u"-f"_qs, u"lavfi"_qs, u"-i"_qs, picture, u"-f"_qs, u"lavfi"_qs, u"-i"_qs,
                  u"sine=frequency=440:sample_rate=48000:duration="_qs + duration}
        + kH264Aac + QStringList{u"-movflags"_qs, u"+faststart"_qs, path});
    return path;
}

// Areas the moving square never touches, as fractions of the picture's size. The rows span 0.04 to
// 0.15 in the top band, 0.25 to 0.36 in the plain middle, above the square's upper edge at 100/240
// = 0.42, and 0.84 to 0.95 in the bottom band. They must be changed together with the drawing in
// bandedMp4().
QList<QRectF> TestMedia::bandedMp4StillParts()
{
    QList<QRectF> parts;
    for (const double top : {0.04, 0.25, 0.84}) {
        for (const double left : {0.05, 0.45, 0.85}) parts.append(QRectF(left, top, 0.1, 0.11));
    }
    return parts;
}

QImage TestMedia::decodedFrame(const QString& path, double atSeconds)
{
    // The frame comes back as a PNG on standard output, so no file is left behind. A time past the
    // end yields no picture and ends in the exception below.
    const QByteArray png = runFfmpeg({u"-ss"_qs, QString::number(atSeconds), u"-i"_qs, path, u"-frames:v"_qs, u"1"_qs, u"-f"_qs, u"image2pipe"_qs,
        u"-c:v"_qs, u"png"_qs, u"-"_qs});
    QImage frame = QImage::fromData(png, "PNG");
    if (frame.isNull()) throw std::runtime_error("ffmpeg decoded no frame of " + path.toStdString());
    return frame.convertToFormat(QImage::Format_RGB32);
}

QString TestMedia::audioOnly(int seconds)
{
    const QString path = folder() + QStringLiteral("/radio-%1s.m4a").arg(seconds);
    if (!QFileInfo::exists(path)) {
        runFfmpeg({u"-f"_qs, u"lavfi"_qs, u"-i"_qs, u"sine=frequency=440:sample_rate=48000:duration="_qs + QString::number(seconds), u"-c:a"_qs,
            u"aac"_qs, u"-b:a"_qs, u"64k"_qs, u"-movflags"_qs, u"+faststart"_qs, path});
    }
    return path;
}

QString TestMedia::multiTrackMkv(int seconds)
{
    const QString path = folder() + QStringLiteral("/tracks-%1s.mkv").arg(seconds);
    if (QFileInfo::exists(path)) return path;
    // The end time in the subtitle format: 90 seconds become 00:01:30,000. The single cue thus
    // stays up from 0.2 seconds to the end of the clip.
    const QString end = QStringLiteral("00:%1:%2,000").arg(seconds / 60, 2, 10, QLatin1Char('0')).arg(seconds % 60, 2, 10, QLatin1Char('0'));
    QStringList subtitleFiles;
    // The order matters: these files become inputs 3 to 6 and then subtitle tracks s:0 to s:3,
    // which the tags and forced flags below address by number.
    for (const char* text : {"Zorunlu", "Tam", "Forced", "Full"}) {
        const QString file = folder() + QStringLiteral("/cue-%1.srt").arg(QString::fromLatin1(text));
        QFile srt(file);
        if (!srt.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw std::runtime_error("cannot write " + file.toStdString());
        srt.write("1\n00:00:00,200 --> " + end.toUtf8() + "\n" + QByteArray(text) + "\n");
        subtitleFiles.append(file);
    }
    const QString duration = QString::number(seconds);
    QStringList arguments{u"-f"_qs, u"lavfi"_qs, u"-i"_qs, u"testsrc=size=320x240:rate=25:duration="_qs + duration, u"-f"_qs, u"lavfi"_qs,
        u"-i"_qs, u"sine=frequency=440:sample_rate=48000:duration="_qs + duration, u"-f"_qs, u"lavfi"_qs, u"-i"_qs,
        u"sine=frequency=660:sample_rate=48000:duration="_qs + duration};
    for (const QString& file : subtitleFiles) arguments += QStringList{u"-i"_qs, file};
    // Output tracks follow the order of the maps: the picture, the 440 Hz and 660 Hz tones, then
    // the four subtitles. Explicit maps are needed because ffmpeg by default picks only one track
    // of each type.
    for (const char* map : {"0:v", "1:a", "2:a", "3", "4", "5", "6"}) arguments += QStringList{u"-map"_qs, QString::fromLatin1(map)};
    arguments += QStringList{u"-c:v"_qs, u"libx264"_qs, u"-preset"_qs, u"ultrafast"_qs, u"-pix_fmt"_qs, u"yuv420p"_qs, u"-g"_qs, u"25"_qs,
        u"-c:a"_qs, u"aac"_qs, u"-b:a"_qs, u"64k"_qs, u"-c:s"_qs, u"srt"_qs};
    // Each entry is the language code and the title, parted by "|"; the loop below turns it into
    // two metadata options for that track.
    const std::vector<std::pair<const char*, QString>> tags = {{"a:0", u"tur|Türkçe"_qs}, {"a:1", u"eng|English"_qs},
        {"s:0", u"tur|Türkçe Forced"_qs}, {"s:1", u"tur|Türkçe"_qs}, {"s:2", u"eng|English (Forced)"_qs}, {"s:3", u"eng|English"_qs}};
    for (const auto& [stream, tag] : tags) {
        const QString specifier = QString::fromLatin1(stream);
        arguments += QStringList{u"-metadata:s:"_qs + specifier, u"language="_qs + tag.section(u'|', 0, 0), u"-metadata:s:"_qs + specifier,
            u"title="_qs + tag.section(u'|', 1)};
    }
    // Sets the flags explicitly, with 0 clearing them: the first tone is the default, and the
    // first subtitle of each language is forced.
    arguments += QStringList{u"-disposition:a:0"_qs, u"default"_qs, u"-disposition:a:1"_qs, u"0"_qs, u"-disposition:s:0"_qs, u"forced"_qs,
        u"-disposition:s:1"_qs, u"0"_qs, u"-disposition:s:2"_qs, u"forced"_qs, u"-disposition:s:3"_qs, u"0"_qs, path};
    runFfmpeg(arguments);
    return path;
}

QString TestMedia::hlsSegments(int count)
{
    const QString dir = folder() + QStringLiteral("/hls-%1").arg(count);
    // The first segment stands for the whole set, so a folder that already has it is not encoded
    // again.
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

// Loads segments up to the first missing file, so the loop length is the number found and may be
// below segmentCount; none at all throws. The segment handler shares the loaded bytes through a
// pointer, which keeps them alive as long as the server holds it.
LiveHlsChannel::LiveHlsChannel(ScriptedHttpServer& server, const QString& name, const QString& dir, int segmentCount) : server_(server), name_(name)
{
    auto segments = std::make_shared<QList<QByteArray>>();
    for (int i = 0; i < segmentCount; ++i) {
        const QString path = dir + QStringLiteral("/seg%1.ts").arg(i, 3, 10, QLatin1Char('0'));
        if (!QFileInfo::exists(path)) break;
        segments->append(TestMedia::read(path));
    }
    if (segments->isEmpty()) throw std::runtime_error("no HLS segments were made");
    auto clock = clock_;
    clock->start();
    const QByteArray prefix = "/live/" + name.toUtf8() + '/';
    const int count = static_cast<int>(segments->size());
    // The window starts a few segments in, so that a player joining at once
    // has a full window of three.
    server.on(prefix + "index.m3u8", [clock, count, state = state_](const RecordedRequest&) {
        ++state->playlistRequests;
        // The newest number grows by one each second: 5.4 seconds after the start it is 7, and the
        // window lists seg5.ts to seg7.ts. Outside live mode the number held by setMode() is used,
        // so the window stands still.
        const qint64 newest = state->mode == Mode::live ? 2 + clock->elapsed() / 1000 : state->heldNewest;
        const qint64 first = newest - 2;
        QByteArray body = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:1\n";
        body += "#EXT-X-MEDIA-SEQUENCE:" + QByteArray::number(first) + '\n';
        // Counts the loop joins that have left the window. With 20 segments, a window of 19 to 21
        // reports 0 and carries the tag before 20; the next, 20 to 22, reports 1 and leaves the
        // tag out, so a join is never counted twice.
        body += "#EXT-X-DISCONTINUITY-SEQUENCE:" + QByteArray::number(first / count) + '\n';
        for (qint64 n = first; n <= newest; ++n) {
            if (n != first && n % count == 0) body += "#EXT-X-DISCONTINUITY\n";
            body += "#EXTINF:1.000000,\nseg" + QByteArray::number(n) + ".ts\n";
        }
        if (state->mode == Mode::ended) body += "#EXT-X-ENDLIST\n";
        return ScriptedResponse::text(body, 200, "application/vnd.apple.mpegurl");
    });
    // Segment numbers grow without end, so they cannot be scripted path by path and use the
    // server's fallback instead. The server holds one fallback, so a later onAny() on it takes the
    // place of this one.
    server.onAny([segments, prefix, count, requests = segmentRequests_](const RecordedRequest& request) {
        if (!request.path.startsWith(prefix + "seg") || !request.path.endsWith(".ts")) {
            return ScriptedResponse::text("not found", 404);
        }
        // Cuts out the digits between "seg" and ".ts", whose lengths make up the 6: "seg25.ts"
        // leaves 25, which with 20 segments is served from the one at index 5.
        const QByteArray number = request.path.mid(prefix.size() + 3, request.path.size() - prefix.size() - 6);
        bool ok = false;
        const qint64 n = number.toLongLong(&ok);
        if (!ok || n < 0) return ScriptedResponse::text("not found", 404);
        ++*requests;
        return ScriptedResponse::text(segments->at(static_cast<int>(n % count)), 200, "video/mp2t");
    });
}

void LiveHlsChannel::setMode(Mode mode)
{
    // Only leaving live mode records the position; a change between two other modes keeps it. The
    // clock runs on meanwhile, so going back to live jumps ahead to the current second.
    if (state_->mode == Mode::live && mode != Mode::live) state_->heldNewest = 2 + clock_->elapsed() / 1000;
    state_->mode = mode;
}

QString LiveHlsChannel::playlistUrl() const { return server_.baseUrl() + QStringLiteral("/live/") + name_ + QStringLiteral("/index.m3u8"); }

} // namespace tavelin::testing
