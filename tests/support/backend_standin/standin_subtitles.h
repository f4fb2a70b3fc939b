#pragma once

#include "tests/support/backend_standin/backend_standin.h"

namespace tavelin::testing {

// One file of the stand-in's subtitle catalogue, as the service would hand
// it out: the bytes in the file's own encoding.
struct StandinSubtitleFile {
    QString id;
    QString language;
    QString label;
    QString release;
    bool hearingImpaired = false;
    QByteArray bytes;
    QByteArray contentType = "text/plain; charset=utf-8";
};

// A small catalogue of generated SRT files: English twice (one for the
// hearing impaired, with a byte-order mark and CRLF line ends), Turkish,
// German, and French in Latin-1; each has a cue every four seconds for the
// first two minutes, naming its language and the cue's time.
QList<StandinSubtitleFile> standinSubtitleCatalogue();

// The edge function "subtitles" over a catalogue:
// - {"action":"search", "languages":[…], "allLanguages":…} lists every file
//   (only those of the languages unless allLanguages is true) as
//   {"subtitles":[{id, language, label, release, hearingImpaired}]};
// - {"action":"download", "id":…} answers the file's bytes, 404 for an
//   unknown id;
// - anything else answers 400.
void defineSubtitlesFunction(BackendStandin& standin, QList<StandinSubtitleFile> catalogue = standinSubtitleCatalogue());

} // namespace tavelin::testing
