#include "tests/support/backend_fixture.h"

#include "tests/support/refusing_port.h"

namespace tavelin {

QString BackendFixture::closedPortUrl()
{
    // Held for the whole run of the tests.
    static const testing::RefusingPort refusing;
    return QStringLiteral("http://127.0.0.1:") + QString::number(refusing.port());
}

} // namespace tavelin
