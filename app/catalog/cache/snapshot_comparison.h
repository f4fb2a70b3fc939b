#pragma once

#include "app/content/accounts/provider_account.h"
#include "app/content/records/catalog_snapshot.h"

namespace tavelin {

// Whether a finished refresh still belongs to the account shown: the same
// account id and the same account key (an edited address or user name makes
// another catalogue).
bool sameAccountSelection(const ProviderAccount& a, const ProviderAccount& b);

} // namespace tavelin
