/*
 * Builds what a compact tab shows above its grid out of two observed states, the kind's browser
 * and the home content. A change in either runs refresh, which recomputes every property from
 * scratch and emits one changed signal. The items behind the view's maps are kept in the same
 * order, so an index coming back from the view can be resolved to the item handed to the opener.
 * The factories at the end choose the kind and return only the base class.
 */
#include "app/browse/home/compact_home_tab.h"

#include "app/browse/content/content_kinds.h"
#include "app/browse/hero/hero_items.h"

#include <type_traits>

namespace tavelin {
namespace {

// The spotlight of a kind: movies and series have one, picked once a day
// by one picker for the whole run; channels have none.
template <class Item>
QList<HeroItem> spotlightOf(const ContentBrowserState<Item>& state, const QList<MediaCategory>& categories, std::int64_t day)
{
    // There is no pickHeroItems for channels, so the other branch must not even be instantiated
    // for them; a plain if would not compile.
    if constexpr (std::is_same_v<Item, LiveStream>) {
        return {};
    } else {
        // Each item type gets its own static picker, shared by all tabs of that type, so a rebuilt
        // tab can reuse the day's pick.
        static HeroPicker<Item> picker;
        return picker.pick(state.items, categories, state.hiddenCategoryIds, day);
    }
}

template <class Kind>
class CompactHomeTabOf final : public CompactHomeTab {
public:
    using Browser = ContentBrowserModel<typename Kind::Browsing>;
    using Item = typename Kind::Browsing::Item;

    // The browser and the content are held by reference and must outlive the tab. The closing
    // refresh fills the properties at once, without waiting for a first state change.
    CompactHomeTabOf(Browser& browser, const StateHolder<HomeContentState>& content, Opener open, std::shared_ptr<Clock> clock)
        : browser_(browser), content_(content), open_(std::move(open)), clock_(std::move(clock))
    {
        connect(&browser_, &StateHolderBase::stateChanged, this, &CompactHomeTabOf::refresh);
        connect(&content_, &StateHolderBase::stateChanged, this, &CompactHomeTabOf::refresh);
        refresh();
    }

    QString contentType() const override { return Kind::contentType(); }

    void openHero(int index) override
    {
        // The index comes from outside and may not fit the current slides; it is then ignored, as
        // is a call when no opener was given.
        if (index < 0 || index >= hero_.size() || !open_) return;
        std::visit([this](const auto& item) { open_(CatalogItem(item), Kind::contentType()); }, hero_[index].item);
    }

    void openContinueWatching(int index) override
    {
        if (index < 0 || index >= watching_.size() || !open_) return;
        open_(CatalogItem(watching_[index]), Kind::contentType());
    }

private:
    void refresh()
    {
        const auto& state = browser_.state();
        const auto* loaded = content_.state().template as<HomeContentLoaded>();
        // Until the content is loaded there are no categories, which also keeps the category bar
        // hidden.
        const QList<MediaCategory> categories = loaded ? Kind::categoriesOf(loaded->snapshot) : QList<MediaCategory>();
        loaded_ = loaded != nullptr;
        showsCategoryBar_ = loaded_ && !Browser::visibleCategories(state, categories).isEmpty();

        watching_ = state.continueWatchingItems;
        continueWatching_.clear();
        for (const Item* item : watching_) {
            const TileData tile = Kind::tileOf(*item, state.progressById);
            continueWatching_.append(QVariantMap{{QStringLiteral("title"), tile.title}, {QStringLiteral("imageUrl"), tile.imageUrl},
                {QStringLiteral("progress"), tile.progress}});
        }
        // The spotlight gives way to what the user is already watching.
        const std::int64_t day = heroDayNumber(clock_->now().microsecondsSinceEpoch());
        // Depends on watching_ being updated earlier in this method: a single watched item empties
        // the spotlight. The day is read only during a refresh, so a turn of the day shows at the
        // next state change.
        hero_ = loaded_ && watching_.isEmpty() ? spotlightOf(state, categories, day) : QList<HeroItem>();
        // Built from hero_ in the same order, so slide 2 in the view is hero_[2] in openHero.
        heroSlides_ = heroSlidesForView(hero_);
        Q_EMIT changed();
    }

    Browser& browser_;
    const StateHolder<HomeContentState>& content_;
    Opener open_;
    std::shared_ptr<Clock> clock_;
    ItemList<Item> watching_;
    QList<HeroItem> hero_;
};

} // namespace

CompactHomeTab::~CompactHomeTab() = default;

std::unique_ptr<CompactHomeTab> CompactHomeTab::movies(MovieBrowserModel& model, const StateHolder<HomeContentState>& content, Opener open,
    std::shared_ptr<Clock> clock)
{
    return std::make_unique<CompactHomeTabOf<MovieTiles>>(model, content, std::move(open), std::move(clock));
}

std::unique_ptr<CompactHomeTab> CompactHomeTab::series(SeriesBrowserModel& model, const StateHolder<HomeContentState>& content, Opener open,
    std::shared_ptr<Clock> clock)
{
    return std::make_unique<CompactHomeTabOf<SeriesTiles>>(model, content, std::move(open), std::move(clock));
}

std::unique_ptr<CompactHomeTab> CompactHomeTab::live(LiveBrowserModel& model, const StateHolder<HomeContentState>& content, Opener open,
    std::shared_ptr<Clock> clock)
{
    return std::make_unique<CompactHomeTabOf<LiveTiles>>(model, content, std::move(open), std::move(clock));
}

} // namespace tavelin
