#include "tests/support/backend_fixture.h"

#include <QTcpServer>

namespace tavelin {

QString BackendFixture::closedPortUrl()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:") + QString::number(port);
}

} // namespace tavelin
