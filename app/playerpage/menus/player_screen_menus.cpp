/*
 * Ties a player page to its online subtitles and menus. setScreen() listens to the screen and
 * calls build(), which returns early until there is a player, then fetches the services and
 * creates PlayerMenus as a child of the screen. From then on onItemChanged() passes on the
 * subtitle query of the current item, and the functions from hooks() find the menus through the
 * screen. release() takes down the connections, the menus and the subtitle controller when the
 * screen is replaced or destroyed, or when this object goes.
 */
#include "app/playerpage/menus/player_screen_menus.h"

#include "app/core/app_logger.h"
#include "app/core/detached_task.h"
#include "app/core/errors.h"
#include "app/core/service_locator.h"
#include "app/kit/localization/translator.h"
#include "app/player/engine/player_controller.h"
#include "app/player/settings/player_settings_controller.h"
#include "app/player/subtitles/subtitle_controller.h"
#include "app/player/subtitles/subtitle_query.h"
#include "app/playerpage/menus/player_menus.h"

namespace tavelin {
namespace {

// The screen's menus, when its page has made them.
PlayerMenus* menusOf(PlayerScreenController& screen) { return screen.findChild<PlayerMenus*>(QString(), Qt::FindDirectChildrenOnly); }

// Binds a member function and not an object: the menus are looked up at each call, so one set of
// hooks serves all screens. A screen without menus does nothing.
PlayerMenuHooks::Menu menuHook(QCoro::Task<> (PlayerMenus::*menu)())
{
    return [menu](PlayerScreenController& screen) -> QCoro::Task<> {
        QPointer<PlayerMenus> menus = menusOf(screen);
        if (!menus) co_return;
        co_await (menus->*menu)();
    };
}

} // namespace

PlayerScreenMenus::PlayerScreenMenus(QObject* parent) : QObject(parent) {}

PlayerScreenMenus::~PlayerScreenMenus() { release(); }

PlayerMenuHooks PlayerScreenMenus::hooks()
{
    PlayerMenuHooks hooks;
    hooks.subtitles = menuHook(&PlayerMenus::subtitleMenu);
    hooks.audio = menuHook(&PlayerMenus::audioSheet);
    hooks.aspect = menuHook(&PlayerMenus::aspectSheet);
    hooks.settings = menuHook(&PlayerMenus::settingsMenu);
    return hooks;
}

QObject* PlayerScreenMenus::screen() const { return screen_; }
QObject* PlayerScreenMenus::player() const { return screen_ ? screen_->player() : nullptr; }
QObject* PlayerScreenMenus::subtitles() const { return subtitles_.get(); }
QObject* PlayerScreenMenus::menus() const { return menus_; }
double PlayerScreenMenus::subtitleScale() const { return settings_ ? settings_->state().subtitleScale : 1.0; }
bool PlayerScreenMenus::subtitleBackground() const { return settings_ && settings_->state().subtitleBackground; }

void PlayerScreenMenus::setScreen(QObject* screen)
{
    // Null and an object of another type both become null here, which leaves no screen set.
    auto* controller = qobject_cast<PlayerScreenController*>(screen);
    if (controller == screen_) return;
    release();
    screen_ = controller;
    Q_EMIT screenChanged();
    if (!screen_) return;
    connections_.append(connect(screen_, &PlayerScreenController::playerChanged, this, &PlayerScreenMenus::build));
    connections_.append(connect(screen_, &PlayerScreenController::queueChanged, this, &PlayerScreenMenus::onItemChanged));
    // Qt sends destroyed before it deletes the children, so release() still finds the menus and
    // deletes them itself.
    connections_.append(connect(screen_, &QObject::destroyed, this, &PlayerScreenMenus::release));
    // The screen may have its player already, so this does not wait for playerChanged.
    build();
}

void PlayerScreenMenus::build()
{
    // Builds once: a later playerChanged finds the menus in place and does nothing.
    if (!screen_ || !screen_->player() || menus_) return;
    ServiceLocator& locator = ServiceLocator::instance();
    // Called from the page's QML: nothing may be thrown back into it. Without
    // its services the page plays on without online subtitles and menus.
    try {
        subtitles_ = locator.get<SubtitleController>();
        settings_ = locator.get<PlayerSettingsController>();
        translator_ = locator.get<Translator>();
    } catch (...) {
        // Drops a controller fetched before a later lookup failed, so onItemChanged() stays idle.
        // menus_ is still null, so the next playerChanged tries again.
        subtitles_.reset();
        locator.get<AppLogger>()->logError(
            QStringLiteral("The player's subtitles and menus are unavailable: ") + describeException(std::current_exception()),
            QStringLiteral("PlayerScreenMenus"));
        return;
    }
    connections_.append(connect(settings_.get(), &StateHolderBase::stateChanged, this, &PlayerScreenMenus::settingsChanged));

    PlayerMenusContext context;
    context.player = screen_->player();
    context.subtitles = subtitles_.get();
    context.settings = settings_;
    context.translator = translator_;
    context.itemKind = screen_->contentType();
    // The hooks below hold QPointers, because they may be called after the screen, this object or
    // the player is gone.
    QPointer<PlayerScreenController> screen = screen_;
    context.screenShown = [screen] { return screen && screen->isMounted() && !screen->isExiting(); };
    QPointer<PlayerScreenMenus> self(this);
    context.showSnack = [self](const QString& text, int durationMs) {
        if (self) Q_EMIT self->snackRequested(text, durationMs);
    };
    context.openStreamInfo = [self] {
        if (self) Q_EMIT self->streamInfoRequested();
    };
    QPointer<PlayerController> player = screen_->player();
    context.pause = [player] {
        if (player) player->pause();
    };
    // A child of the screen, so that the top-bar buttons find it.
    menus_ = new PlayerMenus(std::move(context), screen_);
    Q_EMIT readyChanged();
    Q_EMIT settingsChanged();
    // A queueChanged from before the build found no controller, so the current item is looked up
    // now.
    onItemChanged();
}

void PlayerScreenMenus::onItemChanged()
{
    if (!subtitles_ || !screen_ || !screen_->pageParams()) return;
    const auto query = subtitleQueryFor(*screen_->pageParams(), screen_->currentIndex(), translator_ ? translator_->locale() : QString());
    // An equal query (the same item again) searches nothing.
    if (query) startDetached(subtitles_->setQuery(*query));
}

void PlayerScreenMenus::release()
{
    // Disconnected first, so these signals cannot call build() or onItemChanged() during the
    // teardown. A repeated call finds an empty list and null pointers.
    for (const auto& connection : connections_) disconnect(connection);
    connections_.clear();
    // Deleting the menus ends an open sheet and resumes the menu waiting on it, while the subtitle
    // controller still exists.
    if (menus_) delete menus_.data();
    // The page's subtitle controller ends with the page.
    if (subtitles_) subtitles_->close();
    subtitles_.reset();
}

} // namespace tavelin
