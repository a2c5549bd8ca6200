#pragma once
// ODBC drivers as unixODBC's own configuration (odbcinst.ini) registers them, so a test finds
// them wherever the packages put them. tools/install-deps.sh installs and registers FreeTDS
// and the SQLite ODBC driver: a test that needs one fails without it, never skips.
#include <QString>

#include <optional>

struct OdbcDriver {
    QString name;     // as registered: the value of "Driver={...}"
    QString library;  // the registered library, as odbcinst.ini gives it
    // "Driver={name}", for a connection text.
    QString connectionKey() const { return QStringLiteral("Driver={") + name + QLatin1Char('}'); }
};

std::optional<OdbcDriver> RegisteredOdbcDriver(const QString& name);

// Why a test cannot run without the driver.
QString MissingDriverText(const QString& name);
