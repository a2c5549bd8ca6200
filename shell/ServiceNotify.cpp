/*
 * Sends readiness and stopping notices to the service manager through sd_notify.
 */
#include "shell/ServiceNotify.h"

#include <systemd/sd-daemon.h>

void NotifyServiceReady(const QString& status)
{
    const QByteArray message = "READY=1\nSTATUS=" + status.toUtf8();
    sd_notify(0, message.constData());
}

void NotifyServiceStopping()
{
    sd_notify(0, "STOPPING=1");
}
