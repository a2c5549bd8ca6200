/*
 * Translates between backend names and the Backend enum, and creates a Connection of the chosen
 * kind.
 */
#include "dataaccess/Connection.h"
#include "dataaccess/EmbeddedConnection.h"
#include "dataaccess/OdbcConnection.h"

namespace dataaccess {

Backend BackendFromName(const QString& name)
{
    // Only "odbc", in any case and with surrounding spaces, selects ODBC; every other name, empty
    // included, falls back to Embedded, so " ODBC " gives Odbc and "sqlite" gives Embedded.
    return name.trimmed().compare(QLatin1String("odbc"), Qt::CaseInsensitive) == 0
               ? Backend::Odbc
               : Backend::Embedded;
}

QString BackendName(Backend backend)
{
    return backend == Backend::Odbc ? QStringLiteral("odbc") : QStringLiteral("embedded");
}

std::unique_ptr<Connection> CreateConnection(Backend backend, const QString& dataDir)
{
    // The ODBC backend takes no data directory; dataDir matters only to the embedded one.
    if (backend == Backend::Odbc)
        return std::make_unique<OdbcConnection>();
    return std::make_unique<EmbeddedConnection>(dataDir);
}

}  // namespace dataaccess
