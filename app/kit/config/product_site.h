#pragma once

#include <QString>

namespace tavelin {

// The product site the build names (its sign-up confirmation and legal
// pages), without a trailing "/"; empty when the build names none.
QString productSiteUrl();

} // namespace tavelin
