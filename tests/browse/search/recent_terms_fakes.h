/*
 * Puts a RecentSearchesController on top of three fake use cases that work in memory. recentOver
 * hands all of them the same RecentTermsStore, so a test that keeps the pointer can preset terms,
 * switch failures on and read back what was recorded. The rules for duplicates and length are not
 * repeated here but come from RecentSearches itself.
 */
#pragma once

#include "app/browse/search/recent_searches_controller.h"
#include "app/catalog/search/recent_searches.h"

#include <memory>

namespace tavelin::testing {

// The stored recent terms in memory, kept by the real record's rules.
struct RecentTermsStore {
    RecentSearches stored;
    // Looked up on each load and record, so a test can switch it halfway through. Clearing takes
    // no notice of it.
    bool failing = false;
};

class FakeLoadTerms final : public UseCase<NoParams, QStringList> {
public:
    explicit FakeLoadTerms(std::shared_ptr<RecentTermsStore> store) : UseCase(std::make_shared<AppLogger>()), store_(std::move(store)) {}

protected:
    // The body awaits nothing, so once started it runs to its result without waiting for the event
    // loop.
    QCoro::Task<Result<QStringList>> execute(std::optional<NoParams>) override
    {
        if (store_->failing) co_return Result<QStringList>::failure(QStringLiteral("Recent searches read failed"));
        co_return Result<QStringList>::success(store_->stored.terms());
    }

private:
    std::shared_ptr<RecentTermsStore> store_;
};

class FakeRecordTerm final : public UseCase<QString, QStringList> {
public:
    explicit FakeRecordTerm(std::shared_ptr<RecentTermsStore> store) : UseCase(std::make_shared<AppLogger>()), store_(std::move(store)) {}

protected:
    QCoro::Task<Result<QStringList>> execute(std::optional<QString> term) override
    {
        if (store_->failing) co_return Result<QStringList>::failure(QStringLiteral("Recent searches record failed"));
        // A missing term is passed on as an empty string, leaving it to withTerm what becomes of
        // it. The whole updated list is returned, so the caller needs no load afterwards.
        store_->stored = store_->stored.withTerm(term.value_or(QString()));
        co_return Result<QStringList>::success(store_->stored.terms());
    }

private:
    std::shared_ptr<RecentTermsStore> store_;
};

class FakeClearTerms final : public UseCase<NoParams, QStringList> {
public:
    explicit FakeClearTerms(std::shared_ptr<RecentTermsStore> store) : UseCase(std::make_shared<AppLogger>()), store_(std::move(store)) {}

protected:
    QCoro::Task<Result<QStringList>> execute(std::optional<NoParams>) override
    {
        store_->stored = RecentSearches();
        co_return Result<QStringList>::success(QStringList());
    }

private:
    std::shared_ptr<RecentTermsStore> store_;
};

// The fakes share ownership of the store, which therefore lives as long as the controller even if
// the test lets go of it.
inline std::shared_ptr<RecentSearchesController> recentOver(const std::shared_ptr<RecentTermsStore>& store)
{
    return std::make_shared<RecentSearchesController>(
        std::make_shared<FakeLoadTerms>(store), std::make_shared<FakeRecordTerm>(store), std::make_shared<FakeClearTerms>(store));
}

} // namespace tavelin::testing
