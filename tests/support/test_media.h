#pragma once

#include "tests/support/scripted_http_server.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <chrono>

namespace tavelin::testing {

// Small media files made with the ffmpeg program on first use and kept for
// the rest of the test run in one temporary folder. Each throws
// std::runtime_error when ffmpeg fails.
class TestMedia {
public:
    // H.264/AAC MP4, 320x240 at 25 fps, with its index up front.
    static QString mp4(int seconds = 5);
    // AAC audio alone in an MP4 (a radio stream), with its index up front.
    static QString audioOnly(int seconds = 10);
    // Matroska with H.264 video, two AAC audio tracks (Turkish "tur" titled
    // "Türkçe", the default, then English "eng" titled "English") and four
    // subtitles, each one cue for the whole length: Turkish forced ("Türkçe
    // Forced", flagged forced), Turkish full ("Türkçe"), English forced
    // ("English (Forced)", flagged forced) and English full ("English").
    static QString multiTrackMkv(int seconds = 60);
    // H.264/AAC MP4, 320x240 at 25 fps, whose picture tells top from bottom
    // and shows that it moves: a yellow band over the top fifth, a magenta
    // one over the bottom fifth, blue between them, where a white square
    // slides from left to right.
    static QString bandedMp4(int seconds = 10);
    // The parts of bandedMp4's picture that stand still, in fractions of
    // it: the top band, the blue above the square's path and the bottom
    // band, each at its left, middle and right.
    static QList<QRectF> bandedMp4StillParts();
    // The strip of bandedMp4's picture the square slides along.
    static QRectF bandedMp4MovingPart() { return QRectF(0, 0.42, 1, 0.16); }
    // The frame ffmpeg decodes from a media file at the given time, as RGB.
    static QImage decodedFrame(const QString& path, double atSeconds = 0);
    // MPEG-TS segments of one second each (a key frame at every start),
    // seg000.ts, seg001.ts ... in the returned folder.
    static QString hlsSegments(int count = 20);
    // The folder everything is made in.
    static QString folder();
    // The same media made at a path of the caller's choosing.
    static void makeMp4(const QString& path, int seconds);
    static void makeHlsSegments(const QString& dir, int count);

    static QByteArray read(const QString& path);
};

// A live HLS channel served by a scripted server: a playlist of the three
// newest segments that moves on by one segment per second of real time, over
// the generated segments in a loop (a discontinuity at each wrap).
class LiveHlsChannel {
public:
    enum class Mode {
        // The window moves on with the time.
        live,
        // The playlist says the stream ended: players play out the window and stop.
        ended,
        // The window stops where it is, without an end: players run dry and wait.
        frozen,
    };

    LiveHlsChannel(ScriptedHttpServer& server, const QString& name, int segmentCount = 20);
    // Over segments made by TestMedia::makeHlsSegments in `segmentFolder`.
    LiveHlsChannel(ScriptedHttpServer& server, const QString& name, const QString& segmentFolder, int segmentCount);

    // From the next playlist request on. Going back to live jumps to the
    // window of the time.
    void setMode(Mode mode);
    // Playlist requests answered so far.
    int playlistRequests() const { return state_->playlistRequests; }

    // "/live/<name>/index.m3u8" on the server.
    QString playlistUrl() const;
    // Segment requests answered so far.
    int segmentRequests() const { return *segmentRequests_; }

private:
    ScriptedHttpServer& server_;
    QString name_;
    std::shared_ptr<int> segmentRequests_ = std::make_shared<int>(0);
    struct State {
        Mode mode = Mode::live;
        // The newest segment while the window stands still.
        qint64 heldNewest = 0;
        int playlistRequests = 0;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
    std::shared_ptr<QElapsedTimer> clock_ = std::make_shared<QElapsedTimer>();
};

} // namespace tavelin::testing
