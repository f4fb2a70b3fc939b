/*
 * Serves a small subtitle catalogue made up in code, through one function with two actions. A
 * search filters the catalogue by language and returns descriptions with ids; a download takes
 * such an id and returns the file's raw bytes. The texts are generated from fixed rules, so every
 * run gives the same files.
 */
#include "tests/support/backend_standin/standin_subtitles.h"

#include "tests/support/backend_standin/standin_wire.h"

namespace tavelin::testing {
namespace {

// Writes whole seconds as an SRT time, with the milliseconds fixed at 000: 3725 gives
// 01:02:05,000.
QString stamp(int seconds)
{
    return QStringLiteral("%1:%2:%3,000")
        .arg(seconds / 3600, 2, 10, QChar(u'0'))
        .arg((seconds / 60) % 60, 2, 10, QChar(u'0'))
        .arg(seconds % 60, 2, 10, QChar(u'0'));
}

// A cue every four seconds, shown for three.
QString generatedSrt(const QString& line, bool hearingImpaired)
{
    QString text;
    int number = 1;
    // Starts run 1, 5, 9 and so on to 117, which makes 30 cues; the last ends at 120, or
    // 00:02:00,000.
    for (int at = 1; at < 120; at += 4, ++number) {
        text += QStringLiteral("%1\n%2 --> %3\n").arg(number).arg(stamp(at), stamp(at + 3));
        // Cues 1, 4, 7 and so on to 28 get this extra line, so they have two lines of text.
        if (hearingImpaired && number % 3 == 1) text += QStringLiteral("[MUSIC]\n");
        // The line is filled in before the number, so it must not contain a marker such as %1
        // itself.
        text += QStringLiteral("%1 %2\n\n").arg(line).arg(at);
    }
    return text;
}

} // namespace

QList<StandinSubtitleFile> standinSubtitleCatalogue()
{
    QString english = generatedSrt(QStringLiteral("English subtitle at"), false);
    QString englishSdh = generatedSrt(QStringLiteral("<i>English (SDH)</i> at"), true);
    englishSdh.replace(u'\n', QStringLiteral("\r\n"));
    const QString turkish = generatedSrt(QStringLiteral("Türkçe altyazı"), false);
    const QString german = generatedSrt(QStringLiteral("Deutscher Untertitel bei"), false);
    const QString french = generatedSrt(QStringLiteral("Sous-titre français à"), false);
    // The files differ in their bytes as well as their language. os-en-2 starts with a UTF-8 byte
    // order mark and has CRLF line ends, and os-fr-1 is Latin-1 with a content type that says so.
    // Its encoding and charset must change together, or the ç and à would be misread.
    return {
        {QStringLiteral("os-en-1"), QStringLiteral("en"), QStringLiteral("English"), QStringLiteral("Test.Pattern.1080p.WEB"), false, english.toUtf8()},
        {QStringLiteral("os-en-2"), QStringLiteral("en"), QStringLiteral("English"), QStringLiteral("Test.Pattern.720p.BluRay"), true,
            QByteArray("\xEF\xBB\xBF") + englishSdh.toUtf8()},
        {QStringLiteral("os-tr-1"), QStringLiteral("tr"), QStringLiteral("Turkish"), QString(), false, turkish.toUtf8()},
        {QStringLiteral("os-de-1"), QStringLiteral("de"), QStringLiteral("German"), QStringLiteral("Test.Pattern.GERMAN"), false, german.toUtf8()},
        {QStringLiteral("os-fr-1"), QStringLiteral("fr"), QStringLiteral("French"), QString(), false, french.toLatin1(),
            "text/plain; charset=ISO-8859-1"},
    };
}

void defineSubtitlesFunction(BackendStandin& standin, QList<StandinSubtitleFile> catalogue)
{
    standin.onFunction(QStringLiteral("subtitles"), [catalogue = std::move(catalogue)](const StandinCall& call) {
        // Null when the body is not an object. The action is then empty, so neither branch that
        // dereferences body is entered and the reply is the 400 below.
        const json::object* body = call.body.if_object();
        const QString action = body ? jsonTextMember(*body, "action") : QString();
        if (action == u"search") {
            QStringList languages;
            // Entries that are not text are skipped. With no usable list and no allLanguages, the
            // search finds nothing and still succeeds.
            if (const auto* wanted = body->if_contains("languages"); wanted && wanted->is_array()) {
                for (const auto& language : wanted->get_array()) {
                    if (language.is_string()) languages.append(fromJsonString(language.get_string()));
                }
            }
            const auto* all = body->if_contains("allLanguages");
            const bool allLanguages = all && all->is_bool() && all->get_bool();
            json::array hits;
            for (const StandinSubtitleFile& file : catalogue) {
                // Codes must match exactly, so "en" finds both English files but "EN" finds none.
                if (!allLanguages && !languages.contains(file.language)) continue;
                hits.emplace_back(json::object{{"id", toJsonString(file.id)}, {"language", toJsonString(file.language)},
                    {"label", toJsonString(file.label)}, {"release", toJsonString(file.release)}, {"hearingImpaired", file.hearingImpaired}});
            }
            return StandinReply::json(json::object{{"subtitles", std::move(hits)}});
        }
        if (action == u"download") {
            const QString id = jsonTextMember(*body, "id");
            for (const StandinSubtitleFile& file : catalogue) {
                // The bytes go out untouched, with the entry's own content type, so the client has
                // to deal with the encoding.
                if (file.id == id) return StandinReply::text(file.bytes, file.contentType);
            }
            return StandinReply::json(json::object{{"error", "Subtitle not found"}}, 404);
        }
        return StandinReply::json(json::object{{"error", "Unknown action"}}, 400);
    });
}

} // namespace tavelin::testing
