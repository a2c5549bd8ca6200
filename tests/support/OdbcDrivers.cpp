/*
 * Looks up an ODBC driver registered with unixODBC by its description. When found, it reports the
 * library named by the driver's "Driver=" attribute. MissingDriverText gives the message for a
 * driver that is not registered.
 */
#include "OdbcDrivers.h"

#include <sql.h>
#include <sqlext.h>

#include <QStringList>

namespace {

// The "key=value" pairs of one driver, each ended by a NUL.
QStringList AttributePairs(const SQLCHAR* attributes, SQLSMALLINT length)
{
    QStringList pairs;
    const char* text = reinterpret_cast<const char*>(attributes);
    // Stops at the reported length or at an empty string. For "Driver=/x.so\0Setup=y\0\0" it
    // yields two pairs.
    for (SQLSMALLINT at = 0; at < length && text[at] != '\0';) {
        const QString pair = QString::fromUtf8(text + at);
        pairs << pair;
        // Advances by the pair's UTF-8 byte length plus its NUL. "Setup=y" is 7 bytes, so the next
        // pair starts 8 bytes on.
        at = SQLSMALLINT(at + pair.toUtf8().size() + 1);
    }
    return pairs;
}

}  // namespace

std::optional<OdbcDriver> RegisteredOdbcDriver(const QString& name)
{
    SQLHENV env = SQL_NULL_HENV;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
        return std::nullopt;
    // Requests ODBC 3 behaviour before the environment handle is used.
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    std::optional<OdbcDriver> found;
    SQLCHAR description[256];
    SQLCHAR attributes[4096];
    SQLSMALLINT descriptionLength = 0, attributesLength = 0;
    // Ends at the first matching description or when SQLDrivers stops succeeding at the end of the
    // list.
    for (SQLUSMALLINT direction = SQL_FETCH_FIRST;
         !found
         && SQL_SUCCEEDED(SQLDrivers(env, direction, description, sizeof description,
                                     &descriptionLength, attributes, sizeof attributes,
                                     &attributesLength));
         direction = SQL_FETCH_NEXT) {
        if (QString::fromUtf8(reinterpret_cast<const char*>(description)) != name)
            continue;
        found = OdbcDriver {name, {}};
        // With no "Driver=" pair the library stays empty. With several, the last one wins.
        for (const QString& pair : AttributePairs(attributes, attributesLength))
            if (pair.startsWith(QStringLiteral("Driver=")))
                found->library = pair.mid(7);
    }
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return found;
}

QString MissingDriverText(const QString& name)
{
    return QStringLiteral("the ODBC driver \"%1\" is not registered with unixODBC "
                          "(odbcinst -q -d); tools/install-deps.sh installs it")
        .arg(name);
}
