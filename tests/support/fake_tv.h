#pragma once

#include "app/player/remote/remote_play_repository.h"
#include "platform/backend/backend_client.h"

#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace tavelin {
class DeviceIdProvider;
class InMemorySecureStore;
}

namespace tavelin::testing {

// A TV app of the Tavelin service, for tests: it signs in as a user, tells
// the service it is a TV of that user (and that it came online), watches
// the commands addressed to it, claims each new one and answers as the test
// says: started, failed with a reason, or nothing at all. It speaks through
// the program's own remote-play client, with a device id of its own.
class FakeTv : public QObject {
    Q_OBJECT
public:
    enum class Answer { start, fail, silence };

    FakeTv(BackendConfig service, QString deviceId, QString os = QStringLiteral("webos"), std::shared_ptr<Clock> clock = systemClock(),
        std::shared_ptr<Scheduler> scheduler = systemScheduler());
    ~FakeTv() override;

    const QString& deviceId() const { return deviceId_; }
    // Signs in, registers as a TV and starts answering.
    QCoro::Task<> signIn(QString email, QString password);
    // Announces the TV once more, as a TV does when it comes back online.
    QCoro::Task<> comeOnline();
    // How the next commands are answered.
    void answerWith(Answer answer, std::optional<QString> reason = std::nullopt);
    // Answers the last command it claimed (one it kept silent about) now.
    QCoro::Task<> answerLast(Answer answer, std::optional<QString> reason = std::nullopt);

    // What it claimed, in order, and how many it answered.
    const QList<RemotePlayCommand>& claimed() const { return claimed_; }
    int answered() const { return answered_; }

Q_SIGNALS:
    void commandClaimed();

private:
    void listen();
    QCoro::Task<> take(QString commandId);
    QCoro::Task<> answer(QString commandId, Answer answer, std::optional<QString> reason);

    QString deviceId_;
    QString os_;
    std::shared_ptr<InMemorySecureStore> keychain_;
    std::shared_ptr<BackendClient> client_;
    std::shared_ptr<DeviceIdProvider> devices_;
    std::shared_ptr<BackendRemotePlayRepository> repository_;
    std::unique_ptr<ResultFeed<QString>> pending_;
    Answer answer_ = Answer::start;
    std::optional<QString> reason_;
    QList<RemotePlayCommand> claimed_;
    QStringList seen_;
    int answered_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    // The claims (and their answers) on their way.
    std::shared_ptr<int> running_ = std::make_shared<int>(0);
};

} // namespace tavelin::testing
