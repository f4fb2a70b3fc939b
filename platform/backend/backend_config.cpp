#include "platform/backend/backend_config.h"

namespace tavelin {

BackendConfig BackendConfig::fromBuildSettings()
{
    QString base = QStringLiteral(TAVELIN_BACKEND_URL);
    while (base.endsWith(u'/')) base.chop(1);
    return BackendConfig{base, QStringLiteral(TAVELIN_BACKEND_PUBLIC_KEY)};
}

} // namespace tavelin
