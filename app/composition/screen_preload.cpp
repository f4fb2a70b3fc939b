#include "app/composition/screen_preload.h"

#include <QQmlComponent>

namespace tavelin {

ScreenPreload::ScreenPreload(QQmlEngine& engine, const QList<QUrl>& pages)
{
    components_.reserve(pages.size());
    // Held until the preload ends: the engine keeps a loaded type only
    // while something refers to it.
    for (const QUrl& page : pages) components_.push_back(std::make_unique<QQmlComponent>(&engine, page, QQmlComponent::Asynchronous));
}

ScreenPreload::~ScreenPreload() = default;

int ScreenPreload::loadedCount() const
{
    int loaded = 0;
    for (const auto& component : components_) {
        if (component->isReady()) ++loaded;
    }
    return loaded;
}

} // namespace tavelin
