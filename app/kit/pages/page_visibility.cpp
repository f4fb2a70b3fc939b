#include "app/kit/pages/page_visibility.h"

#include <cstdlib>

namespace tavelin {

QString widgetVisibilityText(WidgetVisibility visibility)
{
    switch (visibility) {
    case WidgetVisibility::VISIBLE: return QStringLiteral("WidgetVisibility.VISIBLE");
    case WidgetVisibility::INVISIBLE: return QStringLiteral("WidgetVisibility.INVISIBLE");
    case WidgetVisibility::GONE: return QStringLiteral("WidgetVisibility.GONE");
    }
    return QString();
}

bool PageVisibilityRegistry::shownTogether(const QString& a, const QString& b) const
{
    const auto first = visibleSinceMs_.constFind(a);
    const auto second = visibleSinceMs_.constFind(b);
    return first != visibleSinceMs_.constEnd() && second != visibleSinceMs_.constEnd() && std::llabs(*first - *second) < kShownTogetherMs;
}

void PageVisibilityRegistry::pageShown(PageVisibilityTarget* page)
{
    if (!pages_.contains(page)) {
        pages_.append(page);
    }
    const QString kind = page->pageKind();
    if (visibleKinds_.contains(kind)) {
        return;
    }
    visibleKinds_.append(kind);
    visibleSinceMs_.insert(kind, clock_->now().millisecondsSinceEpoch());
    for (PageVisibilityTarget* other : pages_) {
        const QString otherKind = other->pageKind();
        if (other->visibility() == WidgetVisibility::INVISIBLE || otherKind == kind) continue;
        if (!shownTogether(otherKind, kind)) {
            other->applyVisibility(WidgetVisibility::INVISIBLE);
        }
    }
    page->applyVisibility(WidgetVisibility::VISIBLE);
}

void PageVisibilityRegistry::pageGone(PageVisibilityTarget* page)
{
    pages_.removeAll(page);
    const QString kind = page->pageKind();
    if (visibleKinds_.removeAll(kind) > 0) {
        visibleSinceMs_.remove(kind);
        for (PageVisibilityTarget* other : pages_) {
            const QString otherKind = other->pageKind();
            const bool mostRecent = !visibleKinds_.isEmpty() && otherKind == visibleKinds_.last();
            if (mostRecent || shownTogether(otherKind, kind)) {
                other->applyVisibility(WidgetVisibility::VISIBLE);
            }
        }
    }
    page->applyVisibility(WidgetVisibility::GONE);
}

} // namespace tavelin
