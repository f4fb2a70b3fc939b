// Generated test streams on loopback, for trying the program by hand without
// a provider: a live channel (HLS that moves on by one segment a second, in
// a loop) and a 30-second clip, offered as an M3U playlist of the live
// channels and as a small Xtream panel with films, a series and the live
// channels with their guide. The media are made with ffmpeg on the first
// run and kept in the given folder. Usage:
//   tavelin-sample-streams --folder DIR [--port N]
// Prints the playlist's address on its first line, then the panel's address,
// user name and password on the second, and serves until it is stopped.
#include "tests/support/sample_panel.h"
#include "tests/support/scripted_http_server.h"
#include "tests/support/test_media.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <exception>

namespace {

constexpr int kSegments = 20;

} // namespace

int main(int argc, char** argv)
{
    // The panel draws the titles on its posters, which takes fonts and so a
    // GUI application, but no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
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
    // Only live channels: a clip offered as a channel would end and be
    // reconnected to over and over. The clip is the panel's films and episodes.
    QByteArray playlist = "#EXTM3U\n";
    const QStringList names = tavelin::testing::SamplePanel::liveChannelNames();
    for (qsizetype i = 0; i < names.size(); ++i) {
        playlist += "#EXTINF:-1 tvg-id=\"sample." + QByteArray::number(i + 1) + "\" group-title=\"Samples\"," + names[i].toUtf8() + '\n'
            + channel.playlistUrl().toUtf8() + "?channel=" + QByteArray::number(i + 1) + '\n';
    }
    server.on("/playlist.m3u", tavelin::testing::ScriptedResponse::text(playlist, 200, "audio/x-mpegurl"));
    const tavelin::testing::SamplePanel panel(server, tavelin::testing::TestMedia::read(clip), channel.playlistUrl());
    std::printf("%s/playlist.m3u\n%s %s %s\n", qPrintable(server.baseUrl()), qPrintable(panel.url()), qPrintable(tavelin::testing::SamplePanel::kUsername),
        qPrintable(tavelin::testing::SamplePanel::kPassword));
    std::fflush(stdout);
    return app.exec();
}
