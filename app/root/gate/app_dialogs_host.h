#pragma once

#include "app/core/scheduler.h"
#include "app/kit/config/app_gate_model.h"

// moc cannot read the coroutine headers of the standard library.
#ifndef Q_MOC_RUN
#include "app/core/completion.h"
#include <QCoroTask>
#endif
#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace tavelin {

class NavigationService;
class RouteChangeNotifier;
class Translator;
class UrlLauncher;

// How a post-start dialog was closed.
enum class GateDialogChoice { primary, secondary, outside };

// One post-start dialog as the view shows it.
struct GateDialogRequest {
    QString symbol;
    // "primary" or "warning": the colour role of the symbol.
    QString symbolTone = QStringLiteral("primary");
    QString title;
    QString body;
    std::optional<QString> primaryLabel;
    std::optional<QString> secondaryLabel;
    bool barrierDismissible = true;
    // Runs after the dialog closed through its primary button.
    std::function<void()> primaryAction;
};

// The messages of the runtime configuration shown after start and after
// every page change: an announcement the user has not dismissed, else an
// optional update not put off, one dialog at a time, never while the gate
// blocks or the guest-data question is open. Every dialog has a way out.
class AppDialogsHost : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The dialogs host comes from the app root")
    Q_PROPERTY(bool dialogOpen READ isDialogShown NOTIFY dialogChanged)
    Q_PROPERTY(QVariantMap dialog READ dialog NOTIFY dialogChanged)

public:
    static constexpr Milliseconds kStartDelay{3600};

    AppDialogsHost(std::shared_ptr<AppGateModel> gate, std::shared_ptr<Translator> translator, std::shared_ptr<UrlLauncher> launcher,
        NavigationService& navigation, RouteChangeNotifier& routeChanges, std::shared_ptr<Scheduler> scheduler = systemScheduler(),
        Milliseconds startDelay = kStartDelay, QObject* parent = nullptr);
    ~AppDialogsHost() override;

    // The host is on screen: the start delay begins.
    void mount();
    bool isReady() const { return ready_; }
    bool isDialogShown() const { return shown_.has_value(); }
    // The dialog on screen in the current language: symbol, symbolTone,
    // title, body, primaryLabel, secondaryLabel (empty when absent),
    // barrierDismissible.
    QVariantMap dialog() const;

    // The user closed the dialog: 0 primary, 1 secondary, 2 a click outside
    // or Escape (ignored when the dialog does not allow it).
    Q_INVOKABLE void choose(int choice);

    QCoro::Task<> runPostStartDialogs();

Q_SIGNALS:
    void dialogChanged();
    void snackRequested(const QString& text);

private:
    enum class Shown { announcement, update };
    struct ShownDialog {
        Shown kind;
        std::optional<Announcement> announcement;
        std::optional<AppUpdateInfo> update;
    };

    QCoro::Task<std::optional<GateDialogChoice>> showAppGateDialog(ShownDialog dialog);
    // False when there was nothing to show.
    QCoro::Task<bool> showAnnouncementDialog(Announcement announcement);
    QCoro::Task<> showOptionalUpdateDialog(AppUpdateInfo update);
    GateDialogRequest requestFor(const ShownDialog& dialog) const;
    void openDialogLink(const QString& url);
    void onGateState();
    void startPass();
    QString language() const;

    std::shared_ptr<AppGateModel> gate_;
    std::shared_ptr<Translator> translator_;
    std::shared_ptr<UrlLauncher> launcher_;
    NavigationService& navigation_;
    std::shared_ptr<Scheduler> scheduler_;
    Milliseconds startDelay_;
    std::unique_ptr<TimerHandle> startTimer_;
    bool mounted_ = false;
    bool ready_ = false;
    bool dialogOpen_ = false;
    std::optional<ShownDialog> shown_;
    std::shared_ptr<Completion> closed_;
    GateDialogChoice choice_ = GateDialogChoice::outside;
    std::optional<Announcement> lastAnnouncement_;
    std::optional<AppUpdateInfo> lastUpdate_;
    bool lastBlocking_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace tavelin
