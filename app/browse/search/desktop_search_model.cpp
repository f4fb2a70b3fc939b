/*
 * Keeps the field's text and the query made from it as two values that change at different times.
 * Typing updates the text at once and restarts the debouncer, whose action publishes the trimmed
 * text; clearing and picking a term cancel that action and publish directly. Recent terms go
 * through detached tasks on the recent-search controller, whose change signal is passed on as the
 * model's own.
 */
#include "app/browse/search/desktop_search_model.h"

#include "app/core/detached_task.h"

namespace tavelin {

DesktopSearchModel::DesktopSearchModel(std::shared_ptr<Scheduler> scheduler, QObject* parent)
    : DesktopSearchModel(RecentSearchesController::create(), std::move(scheduler), parent)
{
}

DesktopSearchModel::DesktopSearchModel(std::shared_ptr<RecentSearchesController> recent, std::shared_ptr<Scheduler> scheduler, QObject* parent)
    : StateHolder<QString>(QString(), parent), recent_(std::move(recent)), debouncer_(Debouncer::kSearchDelay, std::move(scheduler))
{
    termsConnection_ = connect(recent_.get(), &RecentSearchesController::termsChanged, this, &DesktopSearchModel::recentTermsChanged);
    startDetached(recent_->load());
}

DesktopSearchModel::~DesktopSearchModel()
{
    disconnect(termsConnection_);
    debouncer_.cancel();
}

void DesktopSearchModel::setQueryDebounced(const QString& text)
{
    if (isClosed()) return;
    if (text != fieldText_) {
        fieldText_ = text;
        Q_EMIT fieldChanged();
    }
    // The action captures this, so close() and the destructor both cancel it. Typing "ab" and then
    // "abc" within the delay publishes just "abc".
    debouncer_.run([this, text] { publish(text.trimmed()); });
}

void DesktopSearchModel::clear()
{
    debouncer_.cancel();
    setField(QString(), 0);
    publish(QString());
}

void DesktopSearchModel::clearAndUnfocus()
{
    // Clearing comes first: setFocused(false) records the field's text, which is empty by then and
    // too short for add() to keep.
    clear();
    setFocused(false);
}

void DesktopSearchModel::selectTerm(const QString& term)
{
    setField(term, static_cast<int>(term.size()));
    debouncer_.cancel();
    publish(term.trimmed());
    startDetached(recent_->add(term));
}

void DesktopSearchModel::recordCurrentText()
{
    startDetached(recent_->add(fieldText_));
}

void DesktopSearchModel::clearRecentTerms()
{
    startDetached(recent_->clear());
}

void DesktopSearchModel::setFocused(bool focused)
{
    if (focused == focused_) return;
    focused_ = focused;
    Q_EMIT focusedChanged();
    // Leaving the field keeps what was searched for.
    if (!focused && !isClosed()) recordCurrentText();
}

void DesktopSearchModel::close()
{
    if (isClosed()) return;
    disconnect(termsConnection_);
    debouncer_.cancel();
    recent_->dispose();
    StateHolder<QString>::close();
}

void DesktopSearchModel::setField(QString text, int cursor)
{
    if (text == fieldText_ && cursor == cursorPosition_) return;
    fieldText_ = std::move(text);
    cursorPosition_ = cursor;
    Q_EMIT fieldChanged();
}

} // namespace tavelin
