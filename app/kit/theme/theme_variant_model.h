#pragma once

#include "app/core/state_holder.h"
#include "app/kit/theme/theme.h"
#include "app/storage/record_store.h"

#include <memory>

namespace tavelin {

// The stored theme choice in the record store, under "ThemePrefs".
class ThemePrefsStore final : public RecordStore<ThemePrefs> {
public:
    using RecordStore::RecordStore;
};

// The current theme variant: dark from creation, then the stored choice once
// read when it names another variant. A failed read keeps the dark variant.
class ThemeVariantModel final : public StateHolder<ThemeVariant> {
public:
    explicit ThemeVariantModel(std::shared_ptr<ThemePrefsStore> store, QObject* parent = nullptr);

    bool isLoaded() const { return loaded_; }
    QCoro::Task<> loadStoredVariant();

private:
    std::shared_ptr<ThemePrefsStore> store_;
    bool loaded_ = false;
};

} // namespace tavelin
