/*
 * Joins the ticket list controller to its QML page. A change of state or locale runs follow, which
 * refills the card model and then emits the one signal that the changing properties notify with.
 * The connections are made in onStart and cut in onStop, which also closes the controller. Tasks
 * that ask a question or open another page hold the screen weakly and the controller by a share,
 * and check after the wait that the page is still mounted before they go on.
 */
#include "app/helpdesk/list/support_tickets_screen.h"

#include "app/core/message_key.h"
#include "app/core/service_locator.h"
#include "app/helpdesk/thread/support_thread_controller.h"
#include "app/helpdesk/views/support_time_text.h"
#include "app/kit/localization/translator.h"
#include "app/kit/navigation/navigation_service.h"
#include "app/kit/pages/dialog_service.h"
#include "app/kit/pages/message_dialog.h"

#include <QPointer>

namespace tavelin {
namespace {

const QString kThreadRoute = QStringLiteral("support-thread");
const QString kCreateRoute = QStringLiteral("support-ticket-create");

// The new controller starts loading in its constructor, before the screen has connected to it; the
// follow call in onStart catches up with whatever state it has reached by then.
std::shared_ptr<SupportTicketsController> newTicketsController()
{
    ServiceLocator& locator = ServiceLocator::instance();
    return std::make_shared<SupportTicketsController>(locator.get<LoadSupportTickets>(), locator.get<SetSupportTicketOpen>(),
        locator.get<DeleteSupportTicket>(), locator.get<AppLogger>(), locator.get<SupportInbox>());
}

// The work below holds the controller: the screen may go while it waits.
QCoro::Task<> loadWith(std::shared_ptr<SupportTicketsController> tickets)
{
    // Kept in a named local and moved into the wait, so that no temporary task sits inside the
    // co_await expression, where GCC may destroy it too early.
    auto loading = tickets->load();
    co_await std::move(loading);
}

} // namespace

SupportTicketsScreen::SupportTicketsScreen(QObject* parent)
    : ScreenController(parent), tickets_(newTicketsController()), translator_(ServiceLocator::instance().get<Translator>())
{
}

SupportTicketsScreen::SupportTicketsScreen(std::shared_ptr<SupportTicketsController> tickets, std::shared_ptr<Translator> translator,
    std::shared_ptr<AppLogger> logger, std::shared_ptr<NavigationService> navigation, std::shared_ptr<DialogService> dialogs, QObject* parent)
    : ScreenController(std::move(logger), std::move(navigation), std::move(dialogs), parent), tickets_(std::move(tickets)),
      translator_(std::move(translator))
{
}

SupportTicketsScreen::~SupportTicketsScreen()
{
    // Covers a screen destroyed without onStop; cutting a connection that is already cut does
    // nothing. Closing matters because a waiting task may still hold the controller after the
    // screen has gone.
    QObject::disconnect(subscription_);
    QObject::disconnect(localeSubscription_);
    tickets_->close();
}

void SupportTicketsScreen::onStart()
{
    ScreenController::onStart();
    // A connection tests true while it is live, so a second onStart does not connect twice and run
    // follow twice per change.
    if (!subscription_) subscription_ = connect(tickets_.get(), &StateHolderBase::stateChanged, this, &SupportTicketsScreen::follow);
    if (!localeSubscription_) localeSubscription_ = connect(translator_.get(), &Translator::localeChanged, this, &SupportTicketsScreen::follow);
    follow();
}

void SupportTicketsScreen::onStop()
{
    // Results that arrive after the page has gone are not published.
    QObject::disconnect(subscription_);
    QObject::disconnect(localeSubscription_);
    tickets_->close();
    ScreenController::onStop();
}

void SupportTicketsScreen::follow()
{
    // Every state but loaded leaves this null and empties the cards, so no old list stays behind a
    // failure.
    const auto* loaded = std::get_if<SupportTicketsLoaded>(&tickets_->state());
    // Copied into the formatter below, which then needs neither the screen nor the translator. A
    // new locale runs follow again and hands over a new formatter.
    const QString locale = translator_->locale();
    cards_.show(loaded ? loaded->visibleTickets() : std::vector<SupportTicket>{}, loaded ? loaded->busyTicketId : std::nullopt,
        [locale](const Instant& at) { return supportTimeText(at, QStringLiteral("yMMMd"), locale); });
    // Comes after the cards are filled, so that a handler reading the model on this signal finds
    // the new rows.
    Q_EMIT stateChanged();
}

QString SupportTicketsScreen::status() const
{
    // Initial is what remains for the last branch; a state added to the variant would also read as
    // "initial" until it gets a branch of its own.
    return std::visit(
        [](const auto& state) {
            using S = std::decay_t<decltype(state)>;
            if constexpr (std::is_same_v<S, SupportTicketsLoaded>) return QStringLiteral("loaded");
            else if constexpr (std::is_same_v<S, SupportTicketsFailure>) return QStringLiteral("failure");
            else if constexpr (std::is_same_v<S, SupportTicketsLoading>) return QStringLiteral("loading");
            else return QStringLiteral("initial");
        },
        tickets_->state());
}

QString SupportTicketsScreen::errorMessage() const
{
    const auto* failure = std::get_if<SupportTicketsFailure>(&tickets_->state());
    return failure ? failure->message : QString();
}

QString SupportTicketsScreen::filterName() const
{
    const auto* loaded = std::get_if<SupportTicketsLoaded>(&tickets_->state());
    const QString key = labelKey(loaded ? loaded->filter : SupportTicketsFilter::active);
    // The key support_filter_closed becomes "closed", the form chooseFilter takes back.
    return key.mid(QStringLiteral("support_filter_").size());
}

void SupportTicketsScreen::reload()
{
    // Goes through the tracker, so that whenIdle waits for it.
    startTask(loadWith(tickets_));
}

void SupportTicketsScreen::chooseFilter(const QString& filter)
{
    // "closed" is matched as support_filter_closed; a name that fits no key leaves the filter as
    // it is.
    for (SupportTicketsFilter candidate : kSupportTicketsFilters) {
        if (labelKey(candidate) == QStringLiteral("support_filter_") + filter) tickets_->setFilter(candidate);
    }
}

void SupportTicketsScreen::toggleTicket(const QString& ticketId)
{
    // Only a refusal decided before any request is shown here. How a started request ends is seen
    // through the controller's state.
    if (const std::optional<QString> refusal = tickets_->toggleTicket(ticketId)) showSnack(*refusal);
}

void SupportTicketsScreen::confirmDelete(const QString& ticketId)
{
    startTask(confirmDeleteTask(ticketId));
}

QCoro::Task<> SupportTicketsScreen::confirmDeleteTask(QString ticketId)
{
    QPointer<SupportTicketsScreen> self(this);
    // This share keeps the controller alive while the question and the delete are awaited, even if
    // the screen is destroyed.
    std::shared_ptr<SupportTicketsController> tickets = tickets_;
    const QVariantMap dialog = messageDialogProperties(QStringLiteral("supportDeleteDialog"), messageKey(u"support_delete_title"),
        messageKey(u"support_delete_message"),
        {messageDialogButton(messageKey(u"button_cancel"), false, QStringLiteral("text")),
            messageDialogButton(messageKey(u"button_delete"), true, QStringLiteral("danger"))});
    auto asking = dialogs().showTintedDialog(messageDialogComponent(), dialog);
    const std::optional<QVariant> answer = co_await std::move(asking);
    // Dismissed counts as no.
    if (!self || !isMounted() || !answer || !answer->toBool()) co_return;
    auto deleting = tickets->deleteTicket(ticketId);
    const bool deleted = co_await std::move(deleting);
    // The screen may have gone during the delete, so self is tested again. False means a failed
    // request or a list that was no longer loaded when the delete was to start.
    if (self) showSnack(deleted ? messageKey(u"support_delete_done") : messageKey(u"support_action_failed"));
}

void SupportTicketsScreen::openTicket(const QString& ticketId)
{
    const auto* loaded = std::get_if<SupportTicketsLoaded>(&tickets_->state());
    // An empty busyTicketId equals no id, so only the ticket with a change in flight is kept from
    // opening.
    if (!loaded || loaded->busyTicketId == ticketId) return;
    for (const SupportTicket& ticket : loaded->tickets) {
        // The task gets its own copy of the ticket, because the list may be replaced while the
        // other page is open. An unknown id opens nothing.
        if (ticket.id == ticketId) return startTask(openThreadTask(ticket));
    }
}

void SupportTicketsScreen::openFloatingAction()
{
    // No open ticket and no loaded list give the same empty answer, so both lead to the form.
    if (const std::optional<SupportTicket> open = tickets_->firstOpenTicket()) startTask(openThreadTask(*open));
    else startTask(openNewTicketTask());
}

QCoro::Task<> SupportTicketsScreen::openThreadTask(SupportTicket ticket)
{
    QPointer<SupportTicketsScreen> self(this);
    std::shared_ptr<SupportTicketsController> tickets = tickets_;
    auto opening = navigation().push(kThreadRoute, QVariant::fromValue(SupportThreadParams{ticket.id, ticket.subject}));
    co_await std::move(opening);
    // Whatever happened there, the list is loaded again.
    if (!self || !isMounted()) co_return;
    // A list that is still loaded keeps its filter through this reload.
    auto loading = tickets->load();
    co_await std::move(loading);
}

QCoro::Task<> SupportTicketsScreen::openNewTicketTask()
{
    QPointer<SupportTicketsScreen> self(this);
    std::shared_ptr<SupportTicketsController> tickets = tickets_;
    // The form tells this page of a created ticket, as it closes at once.
    auto opening = navigation().push(kCreateRoute, QVariant::fromValue<QObject*>(this));
    co_await std::move(opening);
    if (!self || !isMounted()) co_return;
    auto loading = tickets->load();
    co_await std::move(loading);
}

// Takes a message key and translates it in the current locale, whereas showSnackText would show a
// key as it stands.
void SupportTicketsScreen::showSnack(const QString& key)
{
    showSnackText(translator_->t(key));
}

void SupportTicketsScreen::showSnackText(const QString& text)
{
    // Text that arrives while the page is not mounted is dropped.
    if (isMounted()) Q_EMIT snackRequested(text);
}

RouteEntry supportTicketsRoute()
{
    return appRoute(SupportTicketsScreen::kRoute, QUrl(QStringLiteral("qrc:/qt/qml/Tavelin/Helpdesk/qml/SupportTicketsPage.qml")),
        [] { return std::make_unique<SupportTicketsScreen>(); });
}

} // namespace tavelin
