#pragma once
// Client text inside a line of the service's event log.
#include <QString>

// The text with backslashes and control characters escaped (\n, \r, \t, \xHH, \u2028, ...),
// so that a value sent by a client can never start or forge a line of the log.
QString EventValue(const QString& clientText);
