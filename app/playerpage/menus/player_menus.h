#pragma once

#include "app/core/scheduler.h"
#include "app/playerpage/menus/sheet_labels.h"

// moc cannot read the coroutine headers of the standard library.
#ifndef Q_MOC_RUN
#include "app/core/completion.h"
#include <QCoroTask>
#endif
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace tavelin {

class PlayerController;
class PlayerSettingsController;
class SubtitleController;
class Translator;

// The rows of the settings menu.
enum class PlayerSettingRow { speed, sleepTimer, subtitleSize, subtitleBackground, autoPlayNext, streamInfo };

// What the menus of one player screen work on.
struct PlayerMenusContext {
    QPointer<PlayerController> player;
    QPointer<SubtitleController> subtitles;
    std::shared_ptr<PlayerSettingsController> settings;
    std::shared_ptr<Translator> translator;
    // The page's item kind: "movie", "series" or "live".
    QString itemKind;
    // The screen is still shown: a choice made after it went does nothing.
    std::function<bool()> screenShown;
    // Shows a text in the window's snack bar for the given time.
    std::function<void(const QString& text, int durationMs)> showSnack;
    // The stream information panel over the player.
    std::function<void()> openStreamInfo;
    // Pauses playback as the user's own pause would.
    std::function<void()> pause;
};

// The bottom sheets of the player's top bar: the settings menu and its
// speed, sleep-timer and subtitle-size sheets, the aspect, audio and
// subtitle sheets, the online download with its language groups, and the
// sync panel. One sheet shows at a time; choosing closes it first and acts
// afterwards, only while the screen is still shown.
class PlayerMenus : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The player screen makes its menus")
    Q_PROPERTY(bool sheetOpen READ sheetOpen NOTIFY sheetChanged)
    Q_PROPERTY(QString sheetTitle READ sheetTitle NOTIFY sheetChanged)
    // Each {label, selected}.
    Q_PROPERTY(QVariantList sheetOptions READ sheetOptions NOTIFY sheetChanged)
    Q_PROPERTY(bool syncPanelOpen READ syncPanelOpen NOTIFY syncPanelChanged)
    Q_PROPERTY(QObject* subtitles READ subtitlesObject CONSTANT)
public:
    static constexpr int kSnackMs = 4000;

    explicit PlayerMenus(PlayerMenusContext context, QObject* parent = nullptr);
    ~PlayerMenus() override;

    // Each completes when its sheets have closed and the choice has acted.
    QCoro::Task<> settingsMenu();
    QCoro::Task<> speedSheet();
    QCoro::Task<> sleepTimerSheet();
    QCoro::Task<> subtitleSizeSheet();
    QCoro::Task<> aspectSheet();
    QCoro::Task<> audioSheet();
    QCoro::Task<> subtitleMenu();
    QCoro::Task<> downloadFlow();
    QCoro::Task<> otherLanguagesFlow();

    // The running sleep timer is replaced; none or zero turns it off.
    void setSleepTimer(std::optional<std::chrono::minutes> duration);
    bool sleepTimerRunning() const { return sleepTimer_ != nullptr; }

    // A bottom sheet of options; completes with the chosen option's value,
    // or none when it was closed otherwise.
    QCoro::Task<std::optional<QVariant>> showOptionSheet(QString title, QList<SheetOption> options);

    Q_INVOKABLE void openSettingsMenu();
    Q_INVOKABLE void openAspectSheet();
    Q_INVOKABLE void openAudioSheet();
    Q_INVOKABLE void openSubtitleMenu();
    // From the sheet on screen.
    Q_INVOKABLE void choose(int index);
    Q_INVOKABLE void dismissSheet();
    Q_INVOKABLE void closeSyncPanel();

    bool sheetOpen() const { return sheet_.has_value(); }
    QString sheetTitle() const { return sheet_ ? sheet_->title : QString(); }
    QVariantList sheetOptions() const;
    // The options of the sheet on screen.
    QList<SheetOption> currentOptions() const { return sheet_ ? sheet_->options : QList<SheetOption>(); }
    bool syncPanelOpen() const { return syncPanelOpen_; }
    QObject* subtitlesObject() const;

Q_SIGNALS:
    void sheetChanged();
    void syncPanelChanged();

private:
    struct OpenSheet {
        QString title;
        QList<SheetOption> options;
        std::shared_ptr<Completion> done;
        std::shared_ptr<std::optional<QVariant>> choice;
    };

    QString t(const QString& key, const QVariantMap& arguments = {}) const;
    bool shown() const;
    void closeSheet(std::optional<QVariant> choice);
    // The results of one language, for the download sheet.
    QCoro::Task<> downloadSheet(QList<OnlineSubtitle> results, bool withOtherLanguages);
    QCoro::Task<> downloadSubtitle(OnlineSubtitle subtitle);
    void onSleepTimerExpired();

    PlayerMenusContext context_;
    std::optional<OpenSheet> sheet_;
    bool syncPanelOpen_ = false;
    std::unique_ptr<TimerHandle> sleepTimer_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace tavelin
