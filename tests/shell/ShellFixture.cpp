#include "ShellFixture.h"

#include <QHostAddress>
#include <QTcpServer>

quint16 FreePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::Any, 0))
        return 0;
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}
