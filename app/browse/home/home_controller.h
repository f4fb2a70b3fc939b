#pragma once

#include "app/browse/content/content_browser_model.h"
#include "app/browse/detail/content_detail_params.h"
#include "app/browse/home/home_content_model.h"
#include "app/browse/home/user_list_holders.h"
#include "app/browse/search/desktop_search_model.h"
#include "app/core/clock.h"
#include "app/core/refresh_throttle.h"
#include "app/kit/pages/screen_controller.h"
#include "app/providers/lineinfo/line_notice.h"
#include "app/providers/lineinfo/panel_info_controller.h"

#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace tavelin {

// A text to show: its message key and placeholders.
struct MessageText {
    QString key;
    QVariantMap arguments;
    bool operator==(const MessageText&) const = default;
};

// "home_refresh_failed", "home_refresh_updated", "home_refresh_up_to_date",
// or "home_refresh_new_items" with n.
MessageText refreshOutcomeText(const RefreshOutcome& outcome);
// "home_line_expired", "home_line_expires_today", "home_line_expires_tomorrow",
// or "home_line_expires_in" with days.
MessageText lineNoticeText(const LineNotice& notice);

// A snack-bar message of the home screen, with its optional action.
struct HomeSnack {
    MessageText text;
    std::chrono::milliseconds duration{4000};
    // The action's label key; empty without an action.
    QString actionLabelKey;
    std::function<void()> action;
};

// What home takes from the floors above the browse screens: for its
// settings actions, the session; for its settings tab, the page.
struct HomeSession {
    // Whether the session is a guest's, answered at once.
    std::function<bool()> isGuestNow;
    // Starts a sign-out and returns without waiting for it.
    std::function<void()> startSignOut;
    // The settings tab's page; it is given this controller as `home`.
    QUrl settingsTab;
    // The same for the compact home's settings tab.
    QUrl compactSettingsTab;
};

// The screen controller of the route "home": starts the home content and
// the selected account's user lists, keeps the selected tab one the
// catalogue shows, reports each refresh once, shows the line's expiry
// notice at most once a day, reloads the lists when the app comes back
// (at most every 30 s), and opens detail, favourites, search and player.
// The settings tab acts through it too: sign-out, the guarded openers of
// the account pages, the accounts and categories pages.
class HomeController : public ScreenController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Screen controllers come from their route")
    Q_PROPERTY(int selectedTab READ selectedTab NOTIFY selectedTabChanged)
    Q_PROPERTY(QUrl settingsTab READ settingsTab CONSTANT)
    Q_PROPERTY(QUrl compactSettingsTab READ compactSettingsTab CONSTANT)

public:
    static inline const QString kRoute = QStringLiteral("home");
    static constexpr std::chrono::seconds kListsReloadInterval{30};

    // What the home page provides to the screens below it.
    struct Providers {
        std::shared_ptr<HomeContentModel> content;
        UserListHolders lists;
        std::shared_ptr<PanelInfoController> panelInfo;
    };

    // Takes the page's providers from the container and the app root when it starts.
    explicit HomeController(QObject* parent = nullptr);
    HomeController(std::function<Providers()> providers, std::shared_ptr<Clock> clock, std::shared_ptr<AppLogger> logger,
        std::shared_ptr<NavigationService> navigation, std::shared_ptr<DialogService> dialogs, HomeSession session = {},
        QObject* parent = nullptr);
    ~HomeController() override;

    void onStart() override;
    void onResume() override;
    void onClose() override;
    void onStop() override;

    int selectedTab() const { return selectedTab_; }
    QUrl settingsTab() const { return session_.settingsTab; }
    QUrl compactSettingsTab() const { return session_.compactSettingsTab; }
    Q_INVOKABLE void selectTab(int index);

    void openContentDetail(const CatalogItem& item, const QString& contentType);
    Q_INVOKABLE void openFavorites();
    Q_INVOKABLE void openSearch();
    Q_INVOKABLE void refreshCatalogNow();
    // The error view's action: loads again, first resetting the local
    // accounts when their key is corrupt.
    Q_INVOKABLE void retry();
    // The action of the snack bar shown last.
    Q_INVOKABLE void runSnackAction();
    // A snack bar of 4 s with that message key.
    Q_INVOKABLE void showMessage(const QString& key);

    // The settings actions.
    Q_INVOKABLE bool isGuestNow() const;
    // True outside a guest session; a guest gets the sign-in-required dialog
    // (not waited for) and false.
    Q_INVOKABLE bool requireSignedInUser();
    Q_INVOKABLE void openDeleteAccount();
    Q_INVOKABLE void openApproveTvLogin();
    Q_INVOKABLE void openChangePassword();
    Q_INVOKABLE void openSupportFromSettings();
    Q_INVOKABLE void openCategoryVisibility();
    Q_INVOKABLE void openAccountManagement();
    // Whether the program has the page: a button leads nowhere otherwise.
    Q_INVOKABLE bool offersRoute(const QString& route) const;
    Q_INVOKABLE void showLogoutConfirmation();
    QCoro::Task<> showLogoutConfirmationTask();
    // The user is on "login" at once, whatever the sign-out reports later.
    Q_INVOKABLE void signOutAndShowLogin();
    Q_INVOKABLE void goToLogin();

    // Available once started.
    HomeContentModel* content() const { return providers_ ? providers_->content.get() : nullptr; }
    PanelInfoController* panelInfo() const { return providers_ ? providers_->panelInfo.get() : nullptr; }
    ContentBrowserScope& browsers();
    DesktopSearchModel& search();
    const std::optional<HomeSnack>& lastSnack() const { return lastSnack_; }

Q_SIGNALS:
    void selectedTabChanged();
    // The page has started the controller: content(), browsers() and
    // search() are available from now on.
    void started();
    // For the page's snack-bar host; the texts are message keys.
    void snackRequested(const QString& key, const QVariantMap& arguments, int durationMs, const QString& actionLabelKey);

private:
    void onContentState();
    void keepTabValid(const HomeContentLoaded& loaded);
    void checkAccountChange(const HomeContentLoaded& loaded);
    QCoro::Task<> showLineNoticeIfDue(ProviderEndpoint endpoint, bool force);
    void resetAccountLists();
    void reloadLists();
    void showSnack(HomeSnack snack);
    void setSelectedTab(int index);
    std::optional<CatalogSnapshot> loadedSnapshot() const;
    void release();
    void openGuarded(const QString& route);
    QCoro::Task<> askToSignIn();

    std::function<Providers()> makeProviders_;
    HomeSession session_;
    std::optional<Providers> providers_;
    int selectedTab_ = 0;
    QMetaObject::Connection contentSubscription_;
    std::optional<RefreshOutcome> lastShownOutcome_;
    RefreshThrottle listsThrottle_;
    std::optional<QString> lastAccountKey_;
    std::optional<HomeSnack> lastSnack_;
    std::unique_ptr<ContentBrowserScope> browsers_;
    std::unique_ptr<DesktopSearchModel> search_;
    bool released_ = false;
};

} // namespace tavelin
