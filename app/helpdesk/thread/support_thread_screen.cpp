/*
 * Binds one support ticket's conversation to its QML page. onStart builds the thread controller
 * from the route's parameters and connects follow() to its state changes and to locale changes.
 * follow() refills the bubble model, then emits stateChanged, on which QML reads the properties
 * again; their getters look at the controller's current state through loaded(). Replies and
 * open/close requests run as tracked tasks on the same controller. onStop and the destructor both
 * cut the connections before they close the controller.
 */
#include "app/helpdesk/thread/support_thread_screen.h"

#include "app/core/message_key.h"
#include "app/core/service_locator.h"
#include "app/helpdesk/views/support_time_text.h"
#include "app/kit/localization/translator.h"

#include <QPointer>

namespace tavelin {
namespace {

SupportThreadController::UseCases containerUseCases()
{
    ServiceLocator& locator = ServiceLocator::instance();
    // Filled by position, so this order has to match the one UseCases expects.
    return {locator.get<LoadSupportTicket>(), locator.get<SendSupportMessage>(), locator.get<SetSupportTicketOpen>(),
        locator.get<MarkSupportTicketRead>()};
}

} // namespace

SupportThreadScreen::SupportThreadScreen(QObject* parent)
    : ScreenController(parent), useCases_(containerUseCases()), inbox_(ServiceLocator::instance().get<SupportInbox>()),
      translator_(ServiceLocator::instance().get<Translator>()), logger_(ServiceLocator::instance().get<AppLogger>())
{
}

SupportThreadScreen::SupportThreadScreen(SupportThreadController::UseCases useCases, std::shared_ptr<SupportInbox> inbox,
    std::shared_ptr<Translator> translator, std::shared_ptr<AppLogger> logger, std::shared_ptr<NavigationService> navigation,
    std::shared_ptr<DialogService> dialogs, QObject* parent)
    : ScreenController(logger, std::move(navigation), std::move(dialogs), parent), useCases_(std::move(useCases)),
      inbox_(std::move(inbox)), translator_(std::move(translator)), logger_(std::move(logger))
{
}

SupportThreadScreen::~SupportThreadScreen()
{
    // Cut before close(), so that a state change raised while closing cannot call follow() on a
    // screen being destroyed. Disconnecting an empty or already cut connection does nothing, so
    // this also holds when onStart never ran or onStop ran first.
    QObject::disconnect(subscription_);
    QObject::disconnect(localeSubscription_);
    if (thread_) thread_->close();
}

void SupportThreadScreen::onStart()
{
    ScreenController::onStart();
    // A repeated start must not build a second controller or connect follow() twice.
    if (!thread_) {
        params_ = params().value<SupportThreadParams>();
        thread_ = std::make_shared<SupportThreadController>(params_.ticketId, useCases_, logger_, inbox_);
        subscription_ = connect(thread_.get(), &StateHolderBase::stateChanged, this, &SupportThreadScreen::follow);
        localeSubscription_ = connect(translator_.get(), &Translator::localeChanged, this, &SupportThreadScreen::follow);
    }
    // Shows the state the controller already has, without waiting for its first signal.
    follow();
}

void SupportThreadScreen::onStop()
{
    // Results that arrive after the page has gone are not published.
    QObject::disconnect(subscription_);
    QObject::disconnect(localeSubscription_);
    if (thread_) thread_->close();
    ScreenController::onStop();
}

const SupportThreadLoaded* SupportThreadScreen::loaded() const
{
    // The pointer aims into the controller's state, so use it at once and never keep it across a
    // co_await or a state change.
    return thread_ ? std::get_if<SupportThreadLoaded>(&thread_->state()) : nullptr;
}

void SupportThreadScreen::follow()
{
    const SupportThreadState next = thread_->state();
    // Compared before shown_ is overwritten; afterwards both sides would be the same state.
    const bool scroll = scrollsToEndOnChange(shown_, next);
    shown_ = next;
    const QString locale = translator_->locale();
    // The rows go in before the signals, so handlers of stateChanged and scrollToEndRequested find
    // the new list. Any state but loaded empties it.
    bubbles_.show(loaded() ? loaded()->messages : std::vector<SupportMessage>{},
        [locale](const Instant& at) { return supportTimeText(at, QStringLiteral("MMMd"), locale); });
    Q_EMIT stateChanged();
    if (scroll) Q_EMIT scrollToEndRequested();
}

QString SupportThreadScreen::status() const
{
    if (!thread_ || std::holds_alternative<SupportThreadLoading>(thread_->state())) return QStringLiteral("loading");
    return loaded() ? QStringLiteral("loaded") : QStringLiteral("failure");
}

QString SupportThreadScreen::errorMessage() const
{
    const auto* failure = thread_ ? std::get_if<SupportThreadFailure>(&thread_->state()) : nullptr;
    return failure ? failure->message : QString();
}

QString SupportThreadScreen::title() const
{
    return loaded() ? loaded()->ticket.subject : params_.subject;
}

QString SupportThreadScreen::typeName() const
{
    return loaded() ? wireValue(loaded()->ticket.type) : QString();
}

QString SupportThreadScreen::typeLabelKey() const
{
    return loaded() ? labelKey(loaded()->ticket.type) : QString();
}

void SupportThreadScreen::sendReply(const QString& text)
{
    // The task copies the text into its own frame, since the caller's reference may be gone before
    // the send ends.
    startTask(sendReplyTask(text));
}

QCoro::Task<> SupportThreadScreen::sendReplyTask(QString text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || !thread_) co_return;
    // The screen may be destroyed during the wait: self then reads null, while the shared pointer
    // keeps the controller alive until the send is over.
    QPointer<SupportThreadScreen> self(this);
    std::shared_ptr<SupportThreadController> thread = thread_;
    auto sending = thread->sendMessage(trimmed);
    const bool sent = co_await std::move(sending);
    // A send that ends after the page has gone clears nothing and says nothing.
    if (!self || !isMounted()) co_return;
    if (sent) Q_EMIT replySent();
    else Q_EMIT snackRequested(translator_->t(messageKey(u"support_action_failed")));
}

void SupportThreadScreen::toggleOpen()
{
    // The argument is the wanted state, so an open ticket passes false. Without a loaded ticket
    // there is no state to turn round and nothing starts.
    if (const SupportThreadLoaded* current = loaded()) startTask(thread_->setOpen(!current->ticket.isOpen()));
}

RouteEntry supportThreadRoute()
{
    return appRoute(SupportThreadScreen::kRoute, QUrl(QStringLiteral("qrc:/qt/qml/Tavelin/Helpdesk/qml/SupportThreadPage.qml")),
        [] { return std::make_unique<SupportThreadScreen>(); });
}

} // namespace tavelin
