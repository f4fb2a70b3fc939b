// A small sample playlist of generated test streams on loopback, for trying
// the program by hand without a provider: a live channel (HLS that moves on
// by one segment a second, in a loop) and a 30-second clip. The media are
// made with ffmpeg on the first run and kept in the given folder. Usage:
//   tavelin-sample-streams --folder DIR [--port N]
// Prints the playlist's address and serves until it is stopped.
#include "tests/support/scripted_http_server.h"
#include "tests/support/test_media.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <exception>

namespace {

constexpr int kSegments = 20;

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption folderOption(QStringLiteral("folder"), QStringLiteral("Where the generated media are kept."), QStringLiteral("dir"));
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port on 127.0.0.1 (0 picks a free one)."), QStringLiteral("port"), QStringLiteral("0"));
    parser.addOptions({folderOption, portOption});
    parser.process(app);
    if (!parser.isSet(folderOption)) {
        std::fprintf(stderr, "tavelin-sample-streams: --folder is required\n");
        return 2;
    }
    const QDir folder(parser.value(folderOption));
    const QString clip = folder.filePath(QStringLiteral("clip-30s.mp4"));
    const QString live = folder.filePath(QStringLiteral("live"));
    try {
        QDir().mkpath(folder.path());
        if (!QFileInfo::exists(clip)) {
            std::fprintf(stderr, "tavelin-sample-streams: making the sample media with ffmpeg (once)\n");
            tavelin::testing::TestMedia::makeMp4(clip, 30);
        }
        if (!QFileInfo::exists(QDir(live).filePath(QStringLiteral("seg%1.ts").arg(kSegments - 1, 3, 10, QLatin1Char('0'))))) {
            tavelin::testing::TestMedia::makeHlsSegments(live, kSegments);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "tavelin-sample-streams: %s\n", error.what());
        return 1;
    }

    tavelin::testing::ScriptedHttpServer server;
    if (!server.listen(static_cast<quint16>(parser.value(portOption).toUInt()))) {
        std::fprintf(stderr, "tavelin-sample-streams: could not listen on port %s\n", qPrintable(parser.value(portOption)));
        return 1;
    }
    const tavelin::testing::LiveHlsChannel channel(server, QStringLiteral("sample"), live, kSegments);
    server.on("/media/clip-30s.mp4", tavelin::testing::ScriptedResponse::text(tavelin::testing::TestMedia::read(clip), 200, "video/mp4"));
    const QByteArray playlist = "#EXTM3U\n"
                                "#EXTINF:-1 tvg-id=\"sample.live\" group-title=\"Samples\",Sample live channel\n"
        + channel.playlistUrl().toUtf8() + "\n"
                                           "#EXTINF:-1 tvg-id=\"sample.clip\" group-title=\"Samples\",Sample clip (30 s)\n"
        + server.baseUrl().toUtf8() + "/media/clip-30s.mp4\n";
    server.on("/playlist.m3u", tavelin::testing::ScriptedResponse::text(playlist, 200, "audio/x-mpegurl"));
    std::printf("%s/playlist.m3u\n", qPrintable(server.baseUrl()));
    std::fflush(stdout);
    return app.exec();
}
