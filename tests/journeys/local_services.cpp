/*
 * Runs two helper programs as child processes and learns where they answer from the lines they
 * print. Both go through one start routine, which takes a non-empty first line as success. The
 * samples' second line then describes the panel, while the service's mail lines are collected on
 * demand.
 */
#include "tests/journeys/local_services.h"

#include "tests/support/child_processes.h"

#include <QFileInfo>

#include <sys/prctl.h>

#include <csignal>

namespace tavelin::testing {

LocalServices::~LocalServices()
{
    stop(samples_);
    stop(service_);
}

bool LocalServices::start(QProcess& process, const QString& program, const QStringList& arguments, int limitMs, QString& firstLine)
{
    // Gone with the test, even when the test itself is killed.
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    // Forwards standard error only, so standard output stays readable here for the address and
    // mail lines.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    firstLine = readLine(process, limitMs);
    if (firstLine.isEmpty()) problem_ = QFileInfo(program).fileName() + QStringLiteral(" printed no address (its errors are above)");
    return !firstLine.isEmpty();
}

bool LocalServices::startService()
{
    return start(service_, QStringLiteral(TAVELIN_STANDIN_PROGRAM),
        {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--public-key"), kPublicKey, QStringLiteral("--auto-confirm"),
            QStringLiteral("--user"), kDemoEmail + u':' + kDemoPassword},
        10000, serviceUrl_);
}

bool LocalServices::startSamples()
{
    // The first run makes the media with ffmpeg, as scripts/run allows for.
    if (!start(samples_, QStringLiteral(TAVELIN_SAMPLE_STREAMS_PROGRAM), {QStringLiteral("--folder"), QStringLiteral(TAVELIN_JOURNEY_MEDIA_DIR)}, 180000,
            playlistUrl_)) {
        return false;
    }
    // The panel's address, user name and password on the next line.
    const QStringList panel = readLine(samples_, 10000).split(u' ');
    // An empty line splits into one part, so it fails here too, with playlistUrl_ already set.
    if (panel.size() != 3) {
        problem_ = QStringLiteral("tavelin-sample-streams printed no panel after its playlist");
        return false;
    }
    panelUrl_ = panel[0];
    panelUsername_ = panel[1];
    panelPassword_ = panel[2];
    return true;
}

void LocalServices::stopSamples() { stop(samples_); }

// Output can be read only once, so waiting lines move into mails_ first, which keeps other
// addresses' codes for later calls.
QStringList LocalServices::mailedCodes(const QString& email)
{
    // "mail to ADDRESS: SUBJECT: code NNNNNN"
    while (service_.canReadLine()) {
        const QString line = QString::fromUtf8(service_.readLine()).trimmed();
        if (!line.startsWith(u"mail to ")) continue;
        const qsizetype at = line.lastIndexOf(QStringLiteral(": code "));
        if (at < 0) continue;
        // In "mail to a@b: Hi: code 123456" the address runs from 8 to the colon at 11, giving
        // "a@b"; at + 7 skips ": code ".
        mails_.append({line.mid(8, line.indexOf(u':', 8) - 8), line.mid(at + 7)});
    }
    QStringList codes;
    for (const auto& [to, code] : mails_) {
        if (to == email) codes.append(code);
    }
    return codes;
}

} // namespace tavelin::testing
