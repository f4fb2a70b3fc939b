#pragma once

#include "tests/support/scripted_http_server.h"

#include <QByteArray>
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
    LiveHlsChannel(ScriptedHttpServer& server, const QString& name, int segmentCount = 20);
    // Over segments made by TestMedia::makeHlsSegments in `segmentFolder`.
    LiveHlsChannel(ScriptedHttpServer& server, const QString& name, const QString& segmentFolder, int segmentCount);

    // "/live/<name>/index.m3u8" on the server.
    QString playlistUrl() const;
    // Segment requests answered so far.
    int segmentRequests() const { return *segmentRequests_; }

private:
    ScriptedHttpServer& server_;
    QString name_;
    std::shared_ptr<int> segmentRequests_ = std::make_shared<int>(0);
};

} // namespace tavelin::testing
