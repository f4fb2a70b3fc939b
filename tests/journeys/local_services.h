#pragma once

#include <QProcess>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace tavelin::testing {

// The two programs scripts/run starts beside Tavelin when no service is set
// up, started with the same arguments, each a process of its own: the
// stand-in of the service (with the demo account, sign-ups confirmed at
// once) and the sample playlist of generated test streams. What they write
// on their error output goes to the test's. Both stop when this object goes.
class LocalServices {
public:
    // What scripts/run gives the stand-in.
    static inline const QString kPublicKey = QStringLiteral("tavelin-local-standin");
    static inline const QString kDemoEmail = QStringLiteral("demo@tavelin.local");
    static inline const QString kDemoPassword = QStringLiteral("demo-password");

    LocalServices() = default;
    ~LocalServices();
    LocalServices(const LocalServices&) = delete;
    LocalServices& operator=(const LocalServices&) = delete;

    // Each is false, with problem() saying why, when its program does not
    // print its address in time. The sample playlist makes its media with
    // ffmpeg on its first run, in a folder of the build kept for the next.
    bool startService();
    bool startSamples();
    // As when the sample server goes away.
    void stopSamples();

    const QString& serviceUrl() const { return serviceUrl_; }
    const QString& playlistUrl() const { return playlistUrl_; }
    // The sample panel the same program answers as, and its account.
    const QString& panelUrl() const { return panelUrl_; }
    const QString& panelUsername() const { return panelUsername_; }
    const QString& panelPassword() const { return panelPassword_; }
    const QString& problem() const { return problem_; }
    // The codes the stand-in has mailed to the address so far, oldest first,
    // read from the lines it prints for each mail.
    QStringList mailedCodes(const QString& email);

private:
    bool start(QProcess& process, const QString& program, const QStringList& arguments, int limitMs, QString& firstLine);

    QProcess service_;
    QProcess samples_;
    QString serviceUrl_;
    QString playlistUrl_;
    QString panelUrl_;
    QString panelUsername_;
    QString panelPassword_;
    QString problem_;
    QList<QPair<QString, QString>> mails_; // address, code
};

} // namespace tavelin::testing
