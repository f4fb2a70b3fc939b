#pragma once

#include "app/catalog/search/recent_searches.h"
#include "app/storage/record_store.h"

namespace tavelin {

// The record store of the recent searches.
class RecentSearchesStore : public RecordStore<RecentSearches> {
public:
    using RecordStore::RecordStore;

    // The stored record, or an empty one when none is stored. A stored record
    // that cannot be read is logged and taken as empty, so the next write
    // replaces it instead of one bad record blocking new terms for good.
    // Failures of the box itself still raise.
    QCoro::Task<RecentSearches> current();
    // The current record without the term, written back.
    QCoro::Task<RecentSearches> remove(QString term);
};

} // namespace tavelin
