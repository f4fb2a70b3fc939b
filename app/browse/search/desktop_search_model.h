#pragma once

#include "app/browse/search/debouncer.h"
#include "app/browse/search/recent_searches_controller.h"
#include "app/core/state_holder.h"

#include <QObject>
#include <QString>

#include <memory>

namespace tavelin {

// The query of the desktop search bar, shared by the three content tabs of
// one home page. The field's text follows every edit; the query (the
// trimmed text) follows 200 ms after typing pauses, or at once when a recent
// term is picked or the field is cleared.
class DesktopSearchModel : public StateHolder<QString> {
    Q_OBJECT
    Q_PROPERTY(QString query READ query NOTIFY stateChanged)
    Q_PROPERTY(QString fieldText READ fieldText NOTIFY fieldChanged)
    Q_PROPERTY(int cursorPosition READ cursorPosition NOTIFY fieldChanged)
    Q_PROPERTY(bool focused READ isFocused WRITE setFocused NOTIFY focusedChanged)
    Q_PROPERTY(QStringList recentTerms READ recentTerms NOTIFY recentTermsChanged)

public:
    // Takes the recent-search use cases from the container.
    explicit DesktopSearchModel(std::shared_ptr<Scheduler> scheduler = systemScheduler(), QObject* parent = nullptr);
    DesktopSearchModel(std::shared_ptr<RecentSearchesController> recent, std::shared_ptr<Scheduler> scheduler, QObject* parent = nullptr);
    ~DesktopSearchModel() override;

    const QString& query() const { return state(); }
    const QString& fieldText() const { return fieldText_; }
    int cursorPosition() const { return cursorPosition_; }
    bool isFocused() const { return focused_; }
    QStringList recentTerms() const { return recent_->terms(); }
    RecentSearchesController& recent() { return *recent_; }

    // The field's change handler.
    Q_INVOKABLE void setQueryDebounced(const QString& text);
    // Empties the field and the query at once. A query still waiting for its
    // pause is dropped, so it cannot fill the emptied tab a moment later.
    Q_INVOKABLE void clear();
    // Escape: clear, and the field gives up the keyboard focus.
    Q_INVOKABLE void clearAndUnfocus();
    // A recent term: into the field and the query at once, and to the top of the list.
    Q_INVOKABLE void selectTerm(const QString& term);
    // Enter, or leaving the field: the text becomes a recent term.
    Q_INVOKABLE void recordCurrentText();
    Q_INVOKABLE void clearRecentTerms();
    void setFocused(bool focused);

    void close() override;

Q_SIGNALS:
    void fieldChanged();
    void focusedChanged();
    void recentTermsChanged();

private:
    void setField(QString text, int cursor);
    void publish(QString query) { emitIfOpen<QString>(*this, std::move(query)); }

    std::shared_ptr<RecentSearchesController> recent_;
    Debouncer debouncer_;
    QString fieldText_;
    int cursorPosition_ = 0;
    bool focused_ = false;
    QMetaObject::Connection termsConnection_;
};

} // namespace tavelin
