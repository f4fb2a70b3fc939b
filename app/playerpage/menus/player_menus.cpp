/*
 * Runs the player's bottom sheets as coroutines: a menu builds its rows from the current state,
 * waits in showOptionSheet() and acts on the value of the chosen row. QML reads the rows through
 * sheetOptions() and answers with choose() or dismissSheet(), which go through closeSheet() to
 * wake the waiting menu. A menu can outlive the object it was started on, so it tests the shared
 * alive_ flag after a wait, before it touches a member again. The sleep timer runs apart from the
 * sheets and ends in onSleepTimerExpired().
 */
#include "app/playerpage/menus/player_menus.h"

#include "app/core/detached_task.h"
#include "app/core/message_key.h"
#include "app/kit/localization/translator.h"
#include "app/player/engine/player_controller.h"
#include "app/player/settings/player_settings_controller.h"
#include "app/player/subtitles/subtitle_controller.h"
#include "app/player/tracks/track_labels.h"
#include "app/playerpage/player_screen_rules.h"

#include <QVariantMap>

namespace tavelin {
namespace {

// Real tracks of an engine list, in engine order.
QList<MediaTrack> realTracks(const QList<MediaTrack>& tracks)
{
    QList<MediaTrack> real;
    for (const MediaTrack& track : tracks) {
        if (track.isReal()) real.append(track);
    }
    return real;
}

// A match by id is enough, so a track still counts as current when its other fields differ from
// those of the selected entry.
bool isCurrent(const MediaTrack& track, const MediaTrack& current) { return track == current || track.id == current.id; }

// What a subtitle-menu entry does.
enum class SubtitleEntryKind { embedded, downloaded, download, sync, retry };

// One row of the subtitle menu. The track matters only for the embedded kind; the other kinds
// leave it default.
struct SubtitleEntry {
    SubtitleEntryKind kind;
    MediaTrack track;
};

} // namespace

PlayerMenus::PlayerMenus(PlayerMenusContext context, QObject* parent) : QObject(parent), context_(std::move(context)) {}

PlayerMenus::~PlayerMenus()
{
    // Menus still waiting on a sheet resume now and find the menus gone.
    *alive_ = false;
    // The timer callback holds a bare this, so its handle must not outlive the menus.
    sleepTimer_.reset();
    // Completed directly and not through closeSheet(), so no sheetChanged goes out during
    // destruction. The choice stays empty, and the waiting coroutine can still read it because it
    // shares ownership.
    if (sheet_) sheet_->done->complete();
}

QString PlayerMenus::t(const QString& key, const QVariantMap& arguments) const
{
    // Without a translator the message key itself is the text.
    return context_.translator ? context_.translator->t(key, arguments) : key;
}

// A missing screenShown hook counts as shown, but a player that is gone or closed does not.
bool PlayerMenus::shown() const { return (!context_.screenShown || context_.screenShown()) && context_.player && !context_.player->isClosed(); }

QObject* PlayerMenus::subtitlesObject() const { return context_.subtitles.data(); }

// Hands QML only what it draws. The option values stay here, and QML answers with a row index that
// choose() turns back into a value.
QVariantList PlayerMenus::sheetOptions() const
{
    QVariantList options;
    if (!sheet_) return options;
    for (const SheetOption& option : sheet_->options) {
        options.append(QVariantMap{{QStringLiteral("label"), option.label}, {QStringLiteral("selected"), option.selected}});
    }
    return options;
}

// Suspends the calling menu until closeSheet() or the destructor completes the sheet. The result
// travels in a shared object and not in a member, because the menus may be destroyed by the time
// the wait ends.
QCoro::Task<std::optional<QVariant>> PlayerMenus::showOptionSheet(QString title, QList<SheetOption> options)
{
    // One sheet at a time: a new one closes the one before without a choice.
    if (sheet_) closeSheet(std::nullopt);
    auto done = std::make_shared<Completion>();
    auto choice = std::make_shared<std::optional<QVariant>>();
    sheet_ = OpenSheet{std::move(title), std::move(options), done, choice};
    Q_EMIT sheetChanged();
    auto waiting = Completion::waitFor(done);
    co_await waiting;
    // Only a local is read here: no member may be touched before the caller has tested alive_.
    co_return *choice;
}

// A choice, a dismissal and a newer sheet all end here. With no sheet open it does nothing and
// sends no signal.
void PlayerMenus::closeSheet(std::optional<QVariant> choice)
{
    if (!sheet_) return;
    // Taken out of sheet_ before the waiting menu is woken, because that menu may open its next
    // sheet at once: after settings, the new speed sheet must not be wiped by this call.
    OpenSheet closing = std::move(*sheet_);
    sheet_.reset();
    *closing.choice = std::move(choice);
    Q_EMIT sheetChanged();
    // Comes last: the waiting menu reads the choice on resuming, so it has to be stored by then.
    closing.done->complete();
}

void PlayerMenus::choose(int index)
{
    // An index outside the sheet is ignored and the sheet stays open: with three rows, -1 and 3 do
    // nothing.
    if (!sheet_ || index < 0 || index >= sheet_->options.size()) return;
    // The value is copied into the argument before closeSheet() moves the options away.
    closeSheet(sheet_->options[index].value);
}

void PlayerMenus::dismissSheet() { closeSheet(std::nullopt); }

void PlayerMenus::closeSyncPanel()
{
    if (!syncPanelOpen_) return;
    syncPanelOpen_ = false;
    Q_EMIT syncPanelChanged();
}

// These four are called from QML and return without waiting for the menu to finish; the task runs
// on detached.
void PlayerMenus::openSettingsMenu() { startDetached(settingsMenu()); }
void PlayerMenus::openAspectSheet() { startDetached(aspectSheet()); }
void PlayerMenus::openAudioSheet() { startDetached(audioSheet()); }
void PlayerMenus::openSubtitleMenu() { startDetached(subtitleMenu()); }

QCoro::Task<> PlayerMenus::settingsMenu()
{
    // Held by the coroutine frame, so the flag can still be read after the menus are gone.
    const auto alive = alive_;
    if (!context_.player) co_return;
    const PlaybackState& playback = context_.player->state();
    // A copy for the row labels. The two switches below read the state again after the wait, so
    // they flip the value of that moment.
    const PlayerSettings settings = context_.settings->state();
    // Rows carry the enum number and not their position, because some can be left out: without the
    // speed row, the sleep timer sits at index 0 but still carries 1.
    const auto row = [](PlayerSettingRow value) { return QVariant(static_cast<int>(value)); };
    QList<SheetOption> rows;
    if (context_.player->canChangeSpeed()) {
        rows.append({row(PlayerSettingRow::speed), t(messageKey(u"player_speed")) + kLabelSeparator + speedLabel(*context_.translator, playback.speed)});
    }
    rows.append({row(PlayerSettingRow::sleepTimer),
        t(messageKey(u"player_sleep_timer")) + kLabelSeparator + sleepTimerLabel(*context_.translator, playback.sleepTimerMinutes)});
    rows.append({row(PlayerSettingRow::subtitleSize),
        t(messageKey(u"player_subtitle_size")) + kLabelSeparator + subtitleSizeLabel(*context_.translator, settings.subtitleScale)});
    rows.append({row(PlayerSettingRow::subtitleBackground),
        t(messageKey(u"player_subtitle_background")) + kLabelSeparator + switchLabel(*context_.translator, settings.subtitleBackground),
        settings.subtitleBackground});
    if (context_.itemKind == u"series") {
        rows.append({row(PlayerSettingRow::autoPlayNext),
            t(messageKey(u"player_autoplay_next")) + kLabelSeparator + switchLabel(*context_.translator, settings.autoPlayNext), settings.autoPlayNext});
    }
    rows.append({row(PlayerSettingRow::streamInfo), t(messageKey(u"player_stream_info"))});

    const auto choice = co_await showOptionSheet(t(messageKey(u"player_settings")), rows);
    // The order matters: *alive comes first because shown() reads members. The choice is empty
    // after a dismissal.
    if (!*alive || !choice || !shown()) co_return;
    // No member is read after the waits in these cases, so alive needs no second test.
    switch (static_cast<PlayerSettingRow>(choice->toInt())) {
    case PlayerSettingRow::speed: co_await speedSheet(); break;
    case PlayerSettingRow::sleepTimer: co_await sleepTimerSheet(); break;
    case PlayerSettingRow::subtitleSize: co_await subtitleSizeSheet(); break;
    case PlayerSettingRow::subtitleBackground: co_await context_.settings->setSubtitleBackground(!context_.settings->state().subtitleBackground); break;
    case PlayerSettingRow::autoPlayNext: co_await context_.settings->setAutoPlayNext(!context_.settings->state().autoPlayNext); break;
    case PlayerSettingRow::streamInfo:
        if (context_.openStreamInfo) context_.openStreamInfo();
        break;
    }
}

QCoro::Task<> PlayerMenus::speedSheet()
{
    const auto alive = alive_;
    if (!context_.player) co_return;
    const double current = context_.player->state().speed;
    QList<SheetOption> options;
    // The comparison is exact, so no row is marked when the current speed is not one of
    // kPlaybackSpeeds.
    for (double rate : kPlaybackSpeeds) options.append({rate, speedLabel(*context_.translator, rate), rate == current});
    const auto choice = co_await showOptionSheet(t(messageKey(u"player_speed")), options);
    if (!*alive || !choice || !shown()) co_return;
    co_await context_.player->setPlaybackSpeed(choice->toDouble());
}

QCoro::Task<> PlayerMenus::sleepTimerSheet()
{
    const auto alive = alive_;
    if (!context_.player) co_return;
    const int current = context_.player->state().sleepTimerMinutes;
    QList<SheetOption> options;
    for (int minutes : kSleepTimerMinutes) options.append({minutes, sleepTimerLabel(*context_.translator, minutes), minutes == current});
    const auto choice = co_await showOptionSheet(t(messageKey(u"player_sleep_timer")), options);
    if (!*alive || !choice || !shown()) co_return;
    const int minutes = choice->toInt();
    // A value of 0 becomes none, which turns the timer off; 30 becomes a timer of 30 minutes.
    setSleepTimer(minutes > 0 ? std::optional(std::chrono::minutes(minutes)) : std::nullopt);
}

QCoro::Task<> PlayerMenus::subtitleSizeSheet()
{
    const auto alive = alive_;
    // Unlike the speed sheet, this one opens without a player, though shown() still asks for one
    // before the choice acts.
    const double current = context_.settings->state().subtitleScale;
    QList<SheetOption> options;
    for (double scale : kSubtitleScales) options.append({scale, subtitleSizeLabel(*context_.translator, scale), scale == current});
    const auto choice = co_await showOptionSheet(t(messageKey(u"player_subtitle_size")), options);
    if (!*alive || !choice || !shown()) co_return;
    co_await context_.settings->setSubtitleScale(choice->toDouble());
}

QCoro::Task<> PlayerMenus::aspectSheet()
{
    const auto alive = alive_;
    if (!context_.player) co_return;
    const VideoFit current = context_.player->state().videoFit;
    QList<SheetOption> options;
    for (VideoFit fit : kVideoFits) options.append({static_cast<int>(fit), videoFitLabel(*context_.translator, fit), fit == current});
    const auto choice = co_await showOptionSheet(t(messageKey(u"player_aspect_ratio")), options);
    if (!*alive || !choice || !shown()) co_return;
    const auto fit = static_cast<VideoFit>(choice->toInt());
    // The player changes first, before the wait on the settings, which get the fit by name and not
    // by number.
    context_.player->setVideoFit(fit);
    co_await context_.settings->setAspect(videoFitName(fit));
}

QCoro::Task<> PlayerMenus::audioSheet()
{
    const auto alive = alive_;
    if (!context_.player) co_return;
    const PlaybackState& playback = context_.player->state();
    // A copy, so the chosen index still means the row that was shown if the engine's list changes
    // while the sheet is open.
    const QList<MediaTrack> tracks = realTracks(playback.tracks.audio);
    const QStringList labels = engineTrackLabels(*context_.translator, TrackKind::audio, playback.tracks.audio);
    QList<SheetOption> options;
    for (qsizetype i = 0; i < tracks.size(); ++i) {
        // Labels are matched to the real tracks by position, so engineTrackLabels() has to return
        // them in that same order. value() gives an empty label when its list is shorter.
        options.append({static_cast<int>(i), labels.value(i), isCurrent(tracks[i], playback.selectedTracks.audio)});
    }
    const auto choice = co_await showOptionSheet(t(messageKey(u"player_audio")), options);
    if (!*alive || !choice || !shown()) co_return;
    co_await context_.player->selectAudioTrack(tracks.value(choice->toInt()));
}

// Engine tracks and online subtitles share one list. Off comes first, then the real tracks; the
// downloaded and sync rows need an external subtitle, the download row needs results, and retry
// needs a failed search.
QCoro::Task<> PlayerMenus::subtitleMenu()
{
    const auto alive = alive_;
    if (!context_.player || !context_.subtitles) co_return;
    // These references serve only to build the rows. After the wait the code goes back to context_
    // and its own copy of the entries.
    const PlaybackState& playback = context_.player->state();
    const SubtitleState& subtitles = context_.subtitles->state();
    const bool external = hasExternalSubtitle(subtitles);
    const MediaTrack& current = playback.selectedTracks.subtitle;

    QList<SubtitleEntry> entries;
    QList<SheetOption> options;
    const auto add = [&](SubtitleEntry entry, QString label, bool selected) {
        // The option's value is its index in entries, taken before the append: after off and two
        // real tracks, the downloaded row gets 3.
        options.append({static_cast<int>(entries.size()), std::move(label), selected});
        entries.append(std::move(entry));
    };
    // While an external subtitle is active, neither off nor an engine track is marked, so the
    // downloaded row is the only one selected.
    add({SubtitleEntryKind::embedded, MediaTrack::noTrack()}, t(messageKey(u"player_off")), current.id == MediaTrack::kNoId && !external);
    const QList<MediaTrack> tracks = realTracks(playback.tracks.subtitle);
    const QStringList labels = engineTrackLabels(*context_.translator, TrackKind::subtitle, playback.tracks.subtitle);
    for (qsizetype i = 0; i < tracks.size(); ++i) {
        add({SubtitleEntryKind::embedded, tracks[i]}, labels.value(i), isCurrent(tracks[i], current) && !external);
    }
    if (external) {
        // Relies on hasExternalSubtitle() being true only while active holds a subtitle.
        const QString language = trackLanguageLabel(*context_.translator, subtitles.active->label, subtitles.active->language, std::nullopt);
        add({SubtitleEntryKind::downloaded, {}}, t(messageKey(u"player_subtitle_downloaded"), {{QStringLiteral("language"), language}}), true);
    }
    if (!subtitles.results.isEmpty()) add({SubtitleEntryKind::download, {}}, t(messageKey(u"player_subtitle_download")), false);
    if (subtitles.searchFailed) add({SubtitleEntryKind::retry, {}}, t(messageKey(u"player_subtitle_search_retry")), false);
    if (external) {
        const QString offset = t(messageKey(u"player_subtitle_sync_value"), {{QStringLiteral("value"), subtitleOffsetText(subtitles.offset)}});
        add({SubtitleEntryKind::sync, {}}, t(messageKey(u"player_subtitle_sync")) + kLabelSeparator + offset, false);
    }

    const auto choice = co_await showOptionSheet(t(messageKey(u"player_subtitles")), options);
    // The subtitle controller has a lifetime of its own, so its QPointer is tested again after the
    // wait.
    if (!*alive || !choice || !shown() || !context_.subtitles) co_return;
    const SubtitleEntry entry = entries.value(choice->toInt());
    switch (entry.kind) {
    case SubtitleEntryKind::embedded:
        // Off comes this way too, as noTrack(). The external subtitle is cleared before the engine
        // track is selected.
        context_.subtitles->clearExternal();
        co_await context_.player->selectSubtitleTrack(entry.track);
        break;
    // This is the active subtitle already, so choosing it changes nothing.
    case SubtitleEntryKind::downloaded: break;
    case SubtitleEntryKind::download: co_await downloadFlow(); break;
    case SubtitleEntryKind::retry: co_await context_.subtitles->retrySearch(); break;
    case SubtitleEntryKind::sync:
        // The sheet has closed by now; the panel stays open until closeSyncPanel().
        syncPanelOpen_ = true;
        Q_EMIT syncPanelChanged();
        break;
    }
}

// Goes straight to the language groups when no result is in a preferred language. Otherwise the
// row for other languages is added only when at least one group exists.
QCoro::Task<> PlayerMenus::downloadFlow()
{
    if (!context_.subtitles) co_return;
    const SubtitleState& subtitles = context_.subtitles->state();
    const QList<OnlineSubtitle> preferred = preferredSubtitles(subtitles.results, subtitles.languages);
    if (preferred.isEmpty()) {
        co_await otherLanguagesFlow();
        co_return;
    }
    co_await downloadSheet(preferred, !subtitleLanguageGroups(subtitles.results, subtitles.languages).isEmpty());
}

QCoro::Task<> PlayerMenus::downloadSheet(QList<OnlineSubtitle> results, bool withOtherLanguages)
{
    const auto alive = alive_;
    // Read without a null test: both callers have tested the controller and do not wait between
    // that test and this call.
    const SubtitleState& subtitles = context_.subtitles->state();
    QList<SheetOption> options;
    for (qsizetype i = 0; i < results.size(); ++i) {
        const OnlineSubtitle& result = results[i];
        // An empty active equals no result, so without an active subtitle no row is marked.
        options.append({static_cast<int>(i), onlineSubtitleLabel(*context_.translator, result, subtitles.downloadingId == result.id),
            subtitles.active == result});
    }
    // Row indexes start at 0, so -1 cannot be taken for a result.
    if (withOtherLanguages) options.append({-1, t(messageKey(u"player_subtitle_other_languages")), false});
    const auto choice = co_await showOptionSheet(t(messageKey(u"player_subtitle_download")), options);
    if (!*alive || !choice || !shown() || !context_.subtitles) co_return;
    if (choice->toInt() < 0) {
        co_await otherLanguagesFlow();
        co_return;
    }
    co_await downloadSubtitle(results.value(choice->toInt()));
}

QCoro::Task<> PlayerMenus::otherLanguagesFlow()
{
    const auto alive = alive_;
    if (!context_.subtitles) co_return;
    const SubtitleState& subtitles = context_.subtitles->state();
    const QList<SubtitleLanguageGroup> groups = subtitleLanguageGroups(subtitles.results, subtitles.languages);
    QList<SheetOption> options;
    for (const SubtitleLanguageGroup& group : groups) {
        const QString language = trackLanguageLabel(*context_.translator, group.label, group.code, std::nullopt);
        // The value is the language code and not an index, because the results are filtered again
        // from the current state after the wait.
        options.append({group.code,
            t(messageKey(u"player_subtitle_language_count"), {{QStringLiteral("language"), language}, {QStringLiteral("count"), group.count}}),
            subtitles.active && subtitles.active->language == group.code});
    }
    const auto choice = co_await showOptionSheet(t(messageKey(u"player_subtitle_other_languages")), options);
    if (!*alive || !choice || !shown() || !context_.subtitles) co_return;
    const QString code = choice->toString();
    context_.subtitles->setLanguageFilter(code);
    QList<OnlineSubtitle> results;
    for (const OnlineSubtitle& result : context_.subtitles->state().results) {
        if (result.language == code) results.append(result);
    }
    // No row for other languages here, so the two sheets do not lead back into each other.
    co_await downloadSheet(results, false);
}

QCoro::Task<> PlayerMenus::downloadSubtitle(OnlineSubtitle subtitle)
{
    const auto alive = alive_;
    QPointer<SubtitleController> subtitles = context_.subtitles;
    if (!subtitles) co_return;
    const bool loaded = co_await subtitles->download(std::move(subtitle));
    // The download can outlast the menus, so the flag is tested before context_ is read.
    if (!*alive) co_return;
    if (loaded) {
        // Only the player has to be open still: a finished download is not held back by shown() as
        // a sheet choice is.
        if (context_.player && !context_.player->isClosed()) co_await context_.player->onOnlineSubtitleLoaded();
        co_return;
    }
    if (context_.showSnack) context_.showSnack(t(messageKey(u"player_subtitle_download_failed")), kSnackMs);
}

void PlayerMenus::setSleepTimer(std::optional<std::chrono::minutes> duration)
{
    // Dropped before the checks, so a missing player or a duration of zero also leaves no timer
    // running.
    sleepTimer_.reset();
    if (!context_.player) return;
    if (!duration || duration->count() <= 0) {
        context_.player->setSleepTimerMinutes(0);
        return;
    }
    context_.player->setSleepTimerMinutes(static_cast<int>(duration->count()));
    // Fires once. For 45 minutes the player state shows 45, and the scheduler gets the same
    // duration.
    sleepTimer_ = context_.player->dependencies().scheduler->singleShot(*duration, [this] { onSleepTimerExpired(); });
}

void PlayerMenus::onSleepTimerExpired()
{
    // Dropping the handle inside its own callback is safe.
    sleepTimer_.reset();
    PlayerController* player = context_.player;
    if (!player || player->isClosed()) return;
    if (context_.pause) context_.pause();
    // The position is read now, after the pause hook has run. The save goes on by itself, and
    // finishWatch() follows without waiting for it.
    startDetached(player->saveProgress(player->state().position));
    player->finishWatch();
    // Back to 0, so the settings row no longer shows the expired minutes.
    player->setSleepTimerMinutes(0);
}

} // namespace tavelin
