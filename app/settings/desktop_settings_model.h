#pragma once

// moc cannot read the coroutine headers of the standard library.
#ifndef Q_MOC_RUN
#include "app/core/task_tracker.h"
#include "app/settings/desktop_settings_controller.h"
#endif
#include "app/settings/desktop_settings_state.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace tavelin {

class DesktopSettingsController;
class HomeController;
class Translator;

// The page of home's settings tab (DesktopSettingsTab.qml).
QUrl desktopSettingsTabUrl();
// The compact home's settings tab (SettingsScreen.qml), given `home` as well.
QUrl compactSettingsScreenUrl();

// What the desktop settings page and the compact settings list bind to: the page's own
// DesktopSettingsController, made when the page is given the home route's
// controller and closed with the page, and what the sections read once
// when they are built (the guest test, the sections shown, the version, the
// legal links, which account pages the program has).
class DesktopSettingsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* home READ home WRITE setHome NOTIFY homeChanged)
    // The names of the sections shown, in order ("account" … "about").
    Q_PROPERTY(QStringList sections READ sections NOTIFY homeChanged)
    Q_PROPERTY(QString section READ section NOTIFY stateChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(bool guest READ guest NOTIFY homeChanged)
    // Which profile header the account section shows: "guest", "loading",
    // "unknown" or "user".
    Q_PROPERTY(QString profileForm READ profileForm NOTIFY stateChanged)
    Q_PROPERTY(QString displayName READ displayName NOTIFY stateChanged)
    Q_PROPERTY(QString email READ email NOTIFY stateChanged)
    Q_PROPERTY(QString photoUrl READ photoUrl NOTIFY stateChanged)
    Q_PROPERTY(bool hasSource READ hasSource NOTIFY stateChanged)
    Q_PROPERTY(QString sourceName READ sourceName NOTIFY stateChanged)
    Q_PROPERTY(QString sourceUrl READ sourceUrl NOTIFY stateChanged)
    // The line status of a panel source, in the interface language.
    Q_PROPERTY(bool hasPanelInfo READ hasPanelInfo NOTIFY panelInfoChanged)
    Q_PROPERTY(QString panelExpiry READ panelExpiry NOTIFY panelInfoChanged)
    Q_PROPERTY(bool panelExpiryIsError READ panelExpiryIsError NOTIFY panelInfoChanged)
    Q_PROPERTY(QString panelConnections READ panelConnections NOTIFY panelInfoChanged)
    // A refresh of the catalogue is running.
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY refreshingChanged)
    Q_PROPERTY(QString appTitle READ appTitle CONSTANT)
    Q_PROPERTY(QString versionLabel READ versionLabel CONSTANT)
    Q_PROPERTY(QString privacyUrl READ privacyUrl NOTIFY homeChanged)
    Q_PROPERTY(QString termsUrl READ termsUrl NOTIFY homeChanged)
    // The account pages the program has: a button to a missing one is not shown.
    Q_PROPERTY(bool offersDeleteAccount READ offersDeleteAccount NOTIFY homeChanged)
    Q_PROPERTY(bool offersChangePassword READ offersChangePassword NOTIFY homeChanged)
    Q_PROPERTY(bool offersApproveTvLogin READ offersApproveTvLogin NOTIFY homeChanged)
    Q_PROPERTY(bool offersSupport READ offersSupport NOTIFY homeChanged)

public:
    using ControllerFactory = std::function<std::shared_ptr<DesktopSettingsController>()>;

    // Makes its controller with createDesktopSettingsController().
    explicit DesktopSettingsModel(QObject* parent = nullptr);
    DesktopSettingsModel(ControllerFactory makeController, std::shared_ptr<Translator> translator, QObject* parent = nullptr);
    ~DesktopSettingsModel() override;

    QObject* home() const;
    void setHome(QObject* home);

    QStringList sections() const;
    QString section() const;
    bool loading() const;
    bool guest() const { return guest_; }
    QString profileForm() const;
    QString displayName() const;
    QString email() const;
    QString photoUrl() const;
    bool hasSource() const;
    QString sourceName() const;
    QString sourceUrl() const;
    bool hasPanelInfo() const { return panelInfo_.has_value(); }
    QString panelExpiry() const;
    bool panelExpiryIsError() const;
    QString panelConnections() const;
    bool refreshing() const { return refreshing_; }
    QString appTitle() const;
    QString versionLabel() const;
    QString privacyUrl() const { return privacyUrl_; }
    QString termsUrl() const { return termsUrl_; }
    bool offersDeleteAccount() const { return offers(QStringLiteral("delete-account")); }
    bool offersChangePassword() const { return offers(QStringLiteral("change-password")); }
    bool offersApproveTvLogin() const { return offers(QStringLiteral("approve-tv-login")); }
    bool offersSupport() const { return offers(QStringLiteral("support")); }

    Q_INVOKABLE void selectSection(const QString& name);
    Q_INVOKABLE QString sectionLabelKey(const QString& name) const;
    // Side navigation from 900 px available to the page.
    Q_INVOKABLE bool usesSideNavigation(double availableWidth) const;
    // A link the desktop refuses is reported in a snack bar while the page is there.
    Q_INVOKABLE void openLegalLink(const QString& url);
    // Every text of the interface switches at once; the choice is kept.
    Q_INVOKABLE void changeAppLanguage(const QString& locale);
    // The consent switch could not keep the user's choice: a snack bar says so.
    Q_INVOKABLE void reportConsentNotSaved();

    DesktopSettingsController* controller() const { return controller_.get(); }
    // Resumes once no link this page opens is still being handed over.
    QCoro::Task<> whenIdle() { return tasks_.whenIdle(); }

Q_SIGNALS:
    void homeChanged();
    void stateChanged();
    void panelInfoChanged();
    void refreshingChanged();

private:
    void attach();
    void release();
    void onHomeContent();
    void onPanelInfo();
    bool offers(const QString& route) const;
    const DesktopSettingsState& state() const;

    ControllerFactory makeController_;
    std::shared_ptr<Translator> translator_;
    QPointer<HomeController> home_;
    std::shared_ptr<DesktopSettingsController> controller_;
    QList<DesktopSettingsSection> sections_;
    bool guest_ = false;
    bool refreshing_ = false;
    QString privacyUrl_;
    QString termsUrl_;
    struct PanelLines {
        QString expiry;
        bool expiryIsError = false;
        QString connections;
        bool operator==(const PanelLines&) const = default;
    };
    std::optional<PanelLines> panelInfo_;
    std::optional<QString> panelLoadedFor_;
    QList<QMetaObject::Connection> connections_;
    TaskTracker tasks_;
};

} // namespace tavelin
