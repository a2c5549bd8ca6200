#pragma once
// Readiness and stop notices for a service manager that asked for them ($NOTIFY_SOCKET);
// nothing happens otherwise.
#include <QString>

// The port listens: clients can be served.
void NotifyServiceReady(const QString& status);
// The service is going down.
void NotifyServiceStopping();
