#pragma once

#include "app/core/clock.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace tavelin {

enum class WidgetVisibility { VISIBLE, INVISIBLE, GONE };

QString widgetVisibilityText(WidgetVisibility visibility);

// One page as the visibility registry sees it.
class PageVisibilityTarget {
public:
    virtual ~PageVisibilityTarget() = default;
    // Pages bound to the same controller type share one kind.
    virtual QString pageKind() const = 0;
    virtual std::optional<WidgetVisibility> visibility() const = 0;
    // Only a change reaches the page.
    virtual void applyVisibility(WidgetVisibility visibility) = 0;
};

// Which pages the user has in front of them, from the navigator's own stack
// events: a page shown hides the pages of other kinds (unless both came up
// within 50 ms, shown together), and a page that goes shows again the kind
// shown most recently. Nothing is kept for a page once it has gone.
class PageVisibilityRegistry {
public:
    static constexpr std::int64_t kShownTogetherMs = 50;

    explicit PageVisibilityRegistry(std::shared_ptr<Clock> clock = systemClock()) : clock_(std::move(clock)) {}

    void pageShown(PageVisibilityTarget* page);
    void pageGone(PageVisibilityTarget* page);

    int trackedCount() const { return static_cast<int>(pages_.size()); }
    const QStringList& visibleKinds() const { return visibleKinds_; }

private:
    bool shownTogether(const QString& a, const QString& b) const;

    std::shared_ptr<Clock> clock_;
    QList<PageVisibilityTarget*> pages_;
    QStringList visibleKinds_;
    QHash<QString, std::int64_t> visibleSinceMs_;
};

} // namespace tavelin
