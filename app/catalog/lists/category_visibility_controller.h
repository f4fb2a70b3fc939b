#pragma once

#include "app/catalog/lists/keyed_task_chain.h"
#include "app/catalog/lists/list_state.h"
#include "app/catalog/lists/ordered_key_set.h"
#include "app/catalog/lists/user_list_use_cases.h"
#include "app/catalog/loading/cached_categories.h"
#include "app/content/records/media_category.h"
#include "app/core/state_holder.h"
#include "app/core/use_case.h"
#include "app/kit/telemetry/analytics_service.h"
#include "app/providers/accounts/selected_account_resolver.h"

#include <QHash>
#include <QList>

#include <memory>
#include <vector>

namespace tavelin {

struct CategoryVisibilityInitial {
    bool operator==(const CategoryVisibilityInitial&) const = default;
};
struct CategoryVisibilityLoading {
    bool operator==(const CategoryVisibilityLoading&) const = default;
};
struct CategoryVisibilityLoaded {
    QString accountId;
    StreamType selectedType = StreamType::movie; // the section the screen shows
    OrderedKeySet hiddenKeys;
    // From the local catalogue cache.
    QList<MediaCategory> movieCategories;
    QList<MediaCategory> seriesCategories;
    QList<MediaCategory> liveCategories;

    // The categories of the selected section.
    const QList<MediaCategory>& categoriesOf() const;
    bool operator==(const CategoryVisibilityLoaded&) const = default;
};
struct CategoryVisibilityError {
    QString message;
    bool operator==(const CategoryVisibilityError&) const = default;
};

class CategoryVisibilityState
    : public ListState<CategoryVisibilityInitial, CategoryVisibilityLoading, CategoryVisibilityLoaded, CategoryVisibilityError> {
public:
    using ListState::ListState;
    // True unless the loaded choices hide the category.
    bool isVisible(StreamType contentType, const QString& categoryId) const;
    bool operator==(const CategoryVisibilityState&) const = default;
};

// The keys (wire text, ":" and category id) of the hidden entries, in entry order.
OrderedKeySet hiddenCategoryKeys(const std::vector<CategoryVisibility>& entries);

// The application-wide holder of the selected account's hidden categories
// and its cached category lists; the browse screens ask it whether a
// category is shown. A change shows at once and is saved afterwards, after
// any earlier change of the same category. The category lists come from the
// catalogue cache (GetCachedCategoriesUseCase in the program).
class CategoryVisibilityController final : public StateHolder<CategoryVisibilityState> {
public:
    using GetCachedCategories = UseCase<ProviderEndpoint, CachedCategories>;

    CategoryVisibilityController(std::shared_ptr<LoadCategoryVisibilityUseCase> load, std::shared_ptr<SaveCategoryVisibilityUseCase> save,
        std::shared_ptr<GetSelectedAccount> getSelectedAccount, std::shared_ptr<GetCachedCategories> getCachedCategories,
        std::shared_ptr<AppLogger> logger, std::shared_ptr<AnalyticsService> analytics, QObject* parent = nullptr);

    QCoro::Task<> load();
    QCoro::Task<> setVisibility(QString categoryId, StreamType contentType, bool visible);
    void selectType(StreamType streamType);
    // On an account change.
    void reset();

private:
    void publish(CategoryVisibilityState next) { emitIfOpen<CategoryVisibilityState>(*this, std::move(next)); }
    QCoro::Task<> save(QString accountId, QString key, SaveCategoryVisibilityParams params, KeyedTaskChain::Ticket ticket);

    std::shared_ptr<LoadCategoryVisibilityUseCase> load_;
    std::shared_ptr<SaveCategoryVisibilityUseCase> save_;
    std::shared_ptr<SelectedAccountResolver> resolver_;
    std::shared_ptr<GetCachedCategories> getCachedCategories_;
    std::shared_ptr<AppLogger> logger_;
    std::shared_ptr<AnalyticsService> analytics_;
    std::shared_ptr<KeyedTaskChain> saves_ = std::make_shared<KeyedTaskChain>();
    // Per key with saves in flight: whether the service last had it hidden.
    QHash<QString, bool> confirmedHidden_;
};

} // namespace tavelin
