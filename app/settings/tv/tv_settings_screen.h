#pragma once

#include "app/kit/navigation/route_entry.h"
#include "app/kit/pages/screen_controller.h"
#include "app/settings/tv/dpad_settings_rows.h"

// moc cannot read the coroutine headers of the standard library.
#ifndef Q_MOC_RUN
#include "app/core/task_tracker.h"
#endif

#include <QMetaType>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace tavelin {

class AnalyticsConsentController;
class DesktopSettingsController;
class HomeContentModel;
class PlayerSettingsController;
class Translator;

// The optional argument of "tv-settings": the home content it can refresh.
struct TvSettingsArgs {
    std::shared_ptr<HomeContentModel> content;
};

// The page of the route "tv-settings", the settings list of the remote
// control: the account header, then the D-pad rows, which it runs. Its
// consent controller lives as long as the page; the light-mode row follows
// the app's player settings, the refresh row the given home content.
class TvSettingsScreen : public ScreenController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Screen controllers come from their route")
    Q_PROPERTY(bool hasHomeContent READ hasHomeContent NOTIFY rowsChanged)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY rowsChanged)
    Q_PROPERTY(bool lightMode READ lightMode NOTIFY rowsChanged)
    Q_PROPERTY(bool analyticsConsent READ analyticsConsent NOTIFY rowsChanged)
    Q_PROPERTY(bool guest READ guest NOTIFY rowsChanged)
    Q_PROPERTY(QString languageName READ languageName NOTIFY rowsChanged)
    // What the account header shows, as the settings pages name it.
    Q_PROPERTY(QString profileForm READ profileForm NOTIFY profileChanged)
    Q_PROPERTY(QString displayName READ displayName NOTIFY profileChanged)
    Q_PROPERTY(QString email READ email NOTIFY profileChanged)
    Q_PROPERTY(QString photoUrl READ photoUrl NOTIFY profileChanged)

public:
    static inline const QString kRoute = QStringLiteral("tv-settings");

    struct Services {
        std::shared_ptr<PlayerSettingsController> playerSettings;
        std::function<std::shared_ptr<AnalyticsConsentController>()> makeConsent;
        std::function<std::shared_ptr<DesktopSettingsController>()> makeProfile;
        std::function<bool()> isGuestNow;
        // Starts a sign-out and returns without waiting for it.
        std::function<void()> startSignOut;
        std::shared_ptr<Translator> translator;
    };

    explicit TvSettingsScreen(QObject* parent = nullptr);
    TvSettingsScreen(Services services, std::shared_ptr<AppLogger> logger, std::shared_ptr<NavigationService> navigation,
        std::shared_ptr<DialogService> dialogs, QObject* parent = nullptr);
    ~TvSettingsScreen() override;

    void onStart() override;
    void onStop() override;

    bool hasHomeContent() const { return content_ != nullptr; }
    bool refreshing() const { return refreshing_; }
    bool lightMode() const;
    bool analyticsConsent() const;
    bool guest() const { return guest_; }
    QString languageName() const;
    QString profileForm() const;
    QString displayName() const;
    QString email() const;
    QString photoUrl() const;

    DpadSettingsInputs inputs() const;
    // Runs the row's action; a row without one does nothing.
    Q_INVOKABLE void select(const QString& focusId);
    // The question before a sign-out; on yes, while the page is shown, the
    // sign-out starts and sign-in becomes the only page.
    QCoro::Task<> confirmLogout();

    QCoro::Task<> whenIdle() { return tasks_.whenIdle(); }

Q_SIGNALS:
    void rowsChanged();
    void profileChanged();

private:
    void followContent();
    void release();

    Services services_;
    std::shared_ptr<HomeContentModel> content_;
    std::shared_ptr<AnalyticsConsentController> consent_;
    std::shared_ptr<DesktopSettingsController> profile_;
    bool refreshing_ = false;
    bool guest_ = false;
    QList<QMetaObject::Connection> connections_;
    TaskTracker tasks_;
};

RouteEntry tvSettingsRoute();
// The route "tv-language", the language list of the remote control; its
// page has no controller of its own.
RouteEntry tvLanguageRoute();

// The D-pad question of the TV pages (TvConfirmDialog.qml): a title and a
// message as message keys, "button_cancel" with the first focus, and the
// confirm button with its label key.
QUrl tvConfirmDialogComponent();
QVariantMap tvConfirmDialogProperties(const QString& objectName, const QString& titleKey, const QString& messageKey, const QString& confirmKey);
// True only when the confirm button closed it.
QCoro::Task<bool> showTvConfirmDialog(DialogService& dialogs, QVariantMap properties);

} // namespace tavelin

Q_DECLARE_METATYPE(tavelin::TvSettingsArgs)
