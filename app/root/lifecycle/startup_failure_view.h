#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <exception>
#include <memory>

namespace tavelin {

class Translator;

// Why start-up could not go on, as far as the user can do something about it.
enum class StartupFailureKind { keychain, storage, mediaEngine, serviceSettings, other };

StartupFailureKind classifyStartupFailure(const std::exception_ptr& error);
// The message key that explains the kind and what to do.
QString startupFailureMessageKey(StartupFailureKind kind);

// The page shown in place of the first screen when start-up failed: what
// went wrong, what to do, the error's own text (masked) and a retry that
// runs start-up again.
class StartupFailureView : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by start-up")
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(QString details READ details NOTIFY changed)
    Q_PROPERTY(QString retryLabel READ retryLabel NOTIFY changed)
    Q_PROPERTY(bool retrying READ isRetrying NOTIFY changed)

public:
    explicit StartupFailureView(std::shared_ptr<Translator> translator, QObject* parent = nullptr);
    ~StartupFailureView() override;

    // Shows this failure; a retry in progress ends.
    void show(const std::exception_ptr& error);

    StartupFailureKind kind() const { return kind_; }
    QString title() const;
    QString message() const;
    const QString& details() const { return details_; }
    QString retryLabel() const;
    bool isRetrying() const { return retrying_; }

    // Asks for start-up to run again; ignored while a retry runs.
    Q_INVOKABLE void retry();

Q_SIGNALS:
    void changed();
    void retryRequested();

private:
    QString text(const QString& key) const;

    std::shared_ptr<Translator> translator_;
    StartupFailureKind kind_ = StartupFailureKind::other;
    QString details_;
    bool retrying_ = false;
};

} // namespace tavelin
