#pragma once

#include "tests/support/fake_xtream_panel.h"

#include <QStringList>

namespace tavelin::testing {

// The small Xtream panel the sample streams also answer as, so that every
// tab of home has something to show without a provider: a few films and a
// series of two seasons (all playing the sample clip), live channels on the
// looping test channel with a short guide around the current time, and
// posters, covers and logos it draws itself.
class SamplePanel {
public:
    static inline const QString kUsername = QStringLiteral("sample");
    static inline const QString kPassword = QStringLiteral("sample-password");

    // What the panel lists, in its order.
    static QStringList filmTitles();
    static QString seriesTitle();
    static QStringList liveChannelNames();

    // On `server`, beside what it already serves: the clip's bytes for
    // every film and episode, and the live channel's HLS playlist for every
    // channel.
    SamplePanel(ScriptedHttpServer& server, const QByteArray& clip, const QString& livePlaylistUrl);

    QString url() const { return panel_.url(); }

private:
    void serveCatalogue();
    void servePictures();
    void serveStreams(const QByteArray& clip, const QString& livePlaylistUrl);
    QString artUrl(const QString& name) const;

    ScriptedHttpServer& server_;
    FakeXtreamPanel panel_;
};

} // namespace tavelin::testing
