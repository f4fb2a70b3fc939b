#pragma once

#include "app/root/gate/app_gate_content.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace tavelin {

class AppGateModel;
class NavigationService;
class Translator;
class UrlLauncher;

// The gate page's view of the configuration: its content in the interface
// language, rebuilt on every new state and every language switch, the retry
// and the store link.
class AppGateView : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The gate view comes from the app root")
    Q_PROPERTY(QString icon READ icon NOTIFY contentChanged)
    Q_PROPERTY(QString title READ title NOTIFY contentChanged)
    Q_PROPERTY(QString body READ body NOTIFY contentChanged)
    Q_PROPERTY(QString note READ note NOTIFY contentChanged)
    Q_PROPERTY(bool hasNote READ hasNote NOTIFY contentChanged)
    Q_PROPERTY(bool hasStoreUrl READ hasStoreUrl NOTIFY contentChanged)
    Q_PROPERTY(bool loading READ isLoading NOTIFY contentChanged)
    Q_PROPERTY(QString retryLabel READ retryLabel NOTIFY contentChanged)
    Q_PROPERTY(QString updateLabel READ updateLabel NOTIFY contentChanged)
    Q_PROPERTY(QString versionText READ versionText NOTIFY contentChanged)

public:
    AppGateView(std::shared_ptr<AppGateModel> gate, std::shared_ptr<Translator> translator, std::shared_ptr<UrlLauncher> launcher,
        NavigationService& navigation, QObject* parent = nullptr);

    const AppGateContent& content() const { return content_; }
    QString icon() const { return content_.icon; }
    QString title() const { return content_.title; }
    QString body() const { return content_.body; }
    QString note() const { return content_.note.value_or(QString()); }
    bool hasNote() const { return content_.note.has_value(); }
    bool hasStoreUrl() const { return content_.storeUrl.has_value(); }
    bool isLoading() const;
    QString retryLabel() const;
    QString updateLabel() const;
    QString versionText() const;

    // Fetches the configuration again; nothing while a fetch runs.
    Q_INVOKABLE void retry();
    // Opens the store address; a refused or failed link says so while the
    // gate is still shown.
    Q_INVOKABLE void openStore();

Q_SIGNALS:
    void contentChanged();
    void openFailed();

private:
    void rebuild();

    std::shared_ptr<AppGateModel> gate_;
    std::shared_ptr<Translator> translator_;
    std::shared_ptr<UrlLauncher> launcher_;
    NavigationService& navigation_;
    AppGateContent content_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace tavelin
