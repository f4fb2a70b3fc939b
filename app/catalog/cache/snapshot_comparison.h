#pragma once

#include "app/catalog/records/catalog_snapshot.h"
#include "app/sources/accounts/provider_account.h"

namespace tavelin {

// Whether a finished refresh still belongs to the account shown: the same
// account id and the same account key (an edited address or user name makes
// another catalogue).
bool sameAccountSelection(const ProviderAccount& a, const ProviderAccount& b);

} // namespace tavelin
