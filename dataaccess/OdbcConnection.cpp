/*
 * Implements the ODBC backend. Opening turns an OLE DB style text into a DSN-less FreeTDS string,
 * allocates the environment and connection handles, and connects. Each batch runs on a fresh
 * statement handle and all of its results are walked: the last row set is kept for query, and the
 * row counts are summed for executeCounted. Failures become a DbError built from the first
 * diagnostic record that is not informational, and an error on a link the driver reports dead also
 * closes the connection. Transactions switch autocommit off until commit or rollback switches it
 * back on.
 */
#include "dataaccess/OdbcConnection.h"

#include "dataaccess/ConnectionString.h"

#include <QByteArray>
#include <QFileInfo>

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <clocale>
#include <optional>
#include <locale.h>
#include <vector>

namespace dataaccess {

namespace {

// Native number carried by the DbError thrown when a call needs an open connection and h_ is
// empty.
constexpr int kConnectionClosed = 3604;
// When this library file exists, OdbcConnectionStringFor names it as the driver directly;
// otherwise it uses the registered driver name.
const char kFreeTdsPath[] = "/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so";

// length counts UTF-16 code units, not bytes.
QString fromWide(const SQLWCHAR* text, qsizetype length)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(text), length);
}

std::vector<SQLWCHAR> toWide(const QString& text)
{
    // One extra zero unit terminates the text so it can be passed with SQL_NTS; an empty text
    // gives a lone terminator.
    std::vector<SQLWCHAR> wide(size_t(text.size()) + 1, 0);
    for (qsizetype i = 0; i < text.size(); ++i)
        wide[size_t(i)] = SQLWCHAR(text[i].unicode());
    return wide;
}

// One diagnostic record: its five-character SQLSTATE, and the error built from its native number
// and cleaned message.
struct Diagnostic {
    QString state;
    DbError error;
};

// The diagnostic record that says why a call failed: the first one that is not a
// server's informational message ("01..."), such as "Changed database context", which
// SQL Server sends before the error of a later statement. Native number kept.
Diagnostic diagnostics(SQLSMALLINT type, SQLHANDLE handle, const QString& fallback)
{
    std::optional<Diagnostic> first;
    for (SQLSMALLINT record = 1;; ++record) {
        // Five SQLSTATE characters plus the terminator the driver writes.
        SQLWCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLWCHAR message[2048] = {};
        SQLSMALLINT length = 0;
        const SQLRETURN rc
            = SQLGetDiagRecW(type, handle, record, state, &native, message,
                             SQLSMALLINT(sizeof message / sizeof message[0]), &length);
        if (!SQL_SUCCEEDED(rc))
            break;
        // length is the full message length, so a longer message is cut to the 2047 units that fit
        // before the terminator.
        QString text = fromWide(message, std::clamp<qsizetype>(length, 0, 2047)).trimmed();
        // Drivers prefix their messages with "[vendor][driver]"; callers show the text only.
        while (text.startsWith(QLatin1Char('['))) {
            // Example: "[A][B] Login failed" loses "[A]", then "[B]", and leaves "Login failed"; a
            // "[" with no "]" stops the stripping and keeps the rest as it is.
            const int end = text.indexOf(QLatin1Char(']'));
            if (end < 0)
                break;
            text = text.mid(end + 1).trimmed();
        }
        // A message that is empty after stripping takes the caller's fallback text.
        Diagnostic d {fromWide(state, 5), DbError(int(native), text.isEmpty() ? fallback : text)};
        if (!d.state.startsWith(QLatin1String("01")))
            return d;
        // The first informational record is remembered, so it is reported when no real error
        // follows it.
        if (!first)
            first = d;
    }
    // No readable record at all gives an empty state, native number 0 and the fallback text.
    return first ? *first : Diagnostic {QString(), DbError(0, fallback)};
}

// FreeTDS ends a braced value at the first "}" that ";" or the end follows, and undoubles
// nothing: a value holding "};" cannot be written at all, and is refused rather than let
// its rest read as further attributes.
QString braced(const QString& value)
{
    if (value.contains(QStringLiteral("};")))
        throw DbError(0, QStringLiteral("A connection value holding \"};\" cannot be passed to "
                                        "the ODBC driver."));
    return QLatin1Char('{') + value + QLatin1Char('}');
}

// These three type groups decide how readCell fetches a column: integers as 64-bit, reals as
// double, binaries as bytes, and everything else as UTF-16 text.
bool isIntegerType(SQLSMALLINT type)
{
    return type == SQL_INTEGER || type == SQL_SMALLINT || type == SQL_TINYINT || type == SQL_BIGINT
           || type == SQL_BIT;
}

bool isRealType(SQLSMALLINT type)
{
    return type == SQL_REAL || type == SQL_FLOAT || type == SQL_DOUBLE;
}

bool isBinaryType(SQLSMALLINT type)
{
    return type == SQL_BINARY || type == SQL_VARBINARY || type == SQL_LONGVARBINARY;
}

// The driver manager picks the narrow character set it converts UTF-16 to (for a driver
// without wide calls, such as the SQLite one) from LC_CTYPE when a connection opens, and
// FreeTDS takes its default client charset from there too. A process without a locale
// would get ASCII and lose every Chinese character, so ODBC calls run under a UTF-8
// LC_CTYPE of this thread, whatever the caller's locale is.
class Utf8CharacterScope {
public:
    Utf8CharacterScope()
    {
        // When C.UTF-8 cannot be created, the scope changes nothing and previous_ stays zero, so
        // the destructor restores only what it switched.
        if (utf8() != locale_t(0))
            previous_ = uselocale(utf8());
    }
    ~Utf8CharacterScope()
    {
        if (previous_ != locale_t(0))
            uselocale(previous_);
    }
    Utf8CharacterScope(const Utf8CharacterScope&) = delete;
    Utf8CharacterScope& operator=(const Utf8CharacterScope&) = delete;

private:
    static locale_t utf8()
    {
        // Created on first use and kept for the life of the process; the same locale object is
        // handed to every thread.
        static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
        return locale;
    }
    locale_t previous_ = locale_t(0);
};

// Name, SQL type and decimal scale of one result column, as SQLDescribeColW reports them; type and
// scale choose how its cells are converted.
struct Column {
    QString name;
    SQLSMALLINT type = 0;
    SQLSMALLINT scale = 0;
};

}  // namespace

// Owns the driver handles. The destructor disconnects only once connected is set, and frees the
// connection before the environment it belongs to. A set left half-built by a failed open is
// therefore released when its owner goes out of scope.
struct OdbcConnection::Handles {
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    bool connected = false;

    ~Handles()
    {
        if (connected)
            SQLDisconnect(dbc);
        if (dbc != SQL_NULL_HDBC)
            SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        if (env != SQL_NULL_HENV)
            SQLFreeHandle(SQL_HANDLE_ENV, env);
    }
};

// What one batch yields: the rows of its last result that has columns, and the summed count of
// affected rows.
struct OdbcConnection::BatchOutcome {
    RowSet lastRows;
    qint64 rowsAffected = -1;  // stays -1 when the driver never told
};

namespace {

// Frees the statement handle on every path out.
struct Statement {
    SQLHSTMT handle = SQL_NULL_HSTMT;
    ~Statement()
    {
        if (handle != SQL_NULL_HSTMT)
            SQLFreeHandle(SQL_HANDLE_STMT, handle);
    }
};

void check(SQLRETURN rc, SQLHSTMT stmt, const char* what)
{
    // SQL_SUCCESS_WITH_INFO and SQL_NO_DATA pass through; only errors throw, with what as the
    // fallback text.
    if (rc == SQL_ERROR || rc == SQL_INVALID_HANDLE)
        throw diagnostics(SQL_HANDLE_STMT, stmt, QString::fromLatin1(what)).error;
}

// The driver's own judgement that the server can no longer be reached.
bool linkIsDead(SQLHDBC dbc)
{
    // If the attribute cannot be read, the link counts as alive.
    SQLUINTEGER dead = SQL_CD_FALSE;
    return SQL_SUCCEEDED(SQLGetConnectAttr(dbc, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr))
           && dead == SQL_CD_TRUE;
}

QList<Column> describe(SQLHSTMT stmt, SQLSMALLINT count)
{
    QList<Column> columns;
    // ODBC numbers columns from 1; a name longer than 255 units is cut to what the 256-unit buffer
    // holds.
    for (SQLUSMALLINT i = 1; i <= SQLUSMALLINT(count); ++i) {
        SQLWCHAR name[256] = {};
        SQLSMALLINT nameLength = 0;
        Column c;
        SQLULEN size = 0;
        SQLSMALLINT nullable = 0;
        check(SQLDescribeColW(stmt, i, name, 256, &nameLength, &c.type, &size, &c.scale, &nullable),
              stmt, "describe column");
        c.name = fromWide(name, qMin<qsizetype>(nameLength, 255));
        columns << c;
    }
    return columns;
}

// Reads a long value in pieces; false when it is NULL.
bool readPieces(SQLHSTMT stmt, SQLUSMALLINT column, SQLSMALLINT cType, QByteArray& out)
{
    // Cleared so that a reused buffer starts empty.
    out.clear();
    char buffer[4096];
    for (;;) {
        SQLLEN indicator = 0;
        // Each call returns the next piece: SQL_SUCCESS_WITH_INFO means more remains, SQL_SUCCESS
        // marks the last piece, and SQL_NO_DATA means nothing was left.
        const SQLRETURN rc = SQLGetData(stmt, column, cType, buffer, sizeof buffer, &indicator);
        if (rc == SQL_NO_DATA)
            return true;
        check(rc, stmt, "read value");
        if (indicator == SQL_NULL_DATA)
            return false;
        // Text pieces end in a terminator, so they carry two bytes fewer. Example: a 5000-byte
        // binary value first yields 4096 bytes with indicator 5000, then 904 bytes with indicator
        // 904 and SQL_SUCCESS.
        const qsizetype terminator = cType == SQL_C_WCHAR ? qsizetype(sizeof(SQLWCHAR)) : 0;
        qsizetype got = qsizetype(sizeof buffer) - terminator;
        if (indicator != SQL_NO_TOTAL && indicator < got)
            got = qsizetype(indicator);
        if (cType == SQL_C_WCHAR)
            got -= got % qsizetype(sizeof(SQLWCHAR));
        out.append(buffer, got);
        if (rc == SQL_SUCCESS)
            return true;
    }
}

QVariant readCell(SQLHSTMT stmt, SQLUSMALLINT index, const Column& c)
{
    SQLLEN indicator = 0;
    // Integer types, BIT included, are read as signed 64-bit; NULL gives an invalid QVariant.
    if (isIntegerType(c.type)) {
        SQLBIGINT v = 0;
        check(SQLGetData(stmt, index, SQL_C_SBIGINT, &v, 0, &indicator), stmt, "read value");
        return indicator == SQL_NULL_DATA ? QVariant() : QVariant(qlonglong(v));
    }
    if (isRealType(c.type)) {
        double v = 0;
        check(SQLGetData(stmt, index, SQL_C_DOUBLE, &v, 0, &indicator), stmt, "read value");
        return indicator == SQL_NULL_DATA ? QVariant() : QVariant(v);
    }
    QByteArray bytes;
    if (isBinaryType(c.type))
        return readPieces(stmt, index, SQL_C_BINARY, bytes) ? QVariant(bytes) : QVariant();
    // Every other type, dates and decimals included, is read as UTF-16 text.
    if (!readPieces(stmt, index, SQL_C_WCHAR, bytes))
        return {};
    const QString text = fromWide(reinterpret_cast<const SQLWCHAR*>(bytes.constData()),
                                  bytes.size() / qsizetype(sizeof(SQLWCHAR)));
    // Decimals arrive as text. Scale 0 that fits in 64 bits becomes an integer, anything else a
    // double, and text that parses as neither stays a string: "42" at scale 0 gives 42, while
    // "3.50" at scale 2 gives 3.5.
    if (c.type == SQL_DECIMAL || c.type == SQL_NUMERIC) {
        bool ok = false;
        if (c.scale == 0) {
            const qlonglong whole = text.toLongLong(&ok);
            if (ok)
                return whole;
        }
        const double real = text.toDouble(&ok);
        if (ok)
            return real;
    }
    return text;
}

RowSet fetchRows(SQLHSTMT stmt, SQLSMALLINT columnCount)
{
    const QList<Column> columns = describe(stmt, columnCount);
    QStringList names;
    for (const Column& c : columns)
        names << c.name;
    QList<QVariantList> rows;
    for (;;) {
        const SQLRETURN rc = SQLFetch(stmt);
        if (rc == SQL_NO_DATA)
            break;
        check(rc, stmt, "fetch row");
        QVariantList cells;
        cells.reserve(columns.size());
        // Cells are read in increasing column order, the order SQLGetData allows by default.
        for (qsizetype i = 0; i < columns.size(); ++i)
            cells << readCell(stmt, SQLUSMALLINT(i + 1), columns[i]);
        rows << cells;
    }
    return RowSet(std::move(names), std::move(rows));
}

}  // namespace

QString OdbcConnectionStringFor(const QString& oleDbText)
{
    const ConnectionAttributes a = ParseConnectionString(oleDbText);
    const QString driver = QFileInfo::exists(QString::fromLatin1(kFreeTdsPath))
                               ? QString::fromLatin1(kFreeTdsPath)
                               : QStringLiteral("FreeTDS");
    // "host,port" as SQL Server's own clients write it; the default instance's port else.
    QString server = a.server.trimmed();
    QString port = QStringLiteral("1433");
    // The last comma splits off the port: "db,1500" gives server "db" and port 1500. A port of 0,
    // one above 65535 or one that is not a number leaves the whole text as the server, with port
    // 1433.
    const qsizetype comma = server.lastIndexOf(QLatin1Char(','));
    if (comma >= 0) {
        bool ok = false;
        const uint number = server.mid(comma + 1).trimmed().toUInt(&ok);
        if (ok && number > 0 && number < 65536) {
            port = QString::number(number);
            server = server.left(comma).trimmed();
        }
    }
    // Names that IsLocalServerName accepts are replaced by the loopback address.
    if (IsLocalServerName(server))
        server = QStringLiteral("127.0.0.1");
    // 7.4 is the newest protocol FreeTDS speaks; an older server answers its own version.
    // FreeTDS's wide calls exchange UTF-16 with the program; ClientCharset keeps the
    // narrow side (its messages) UTF-8 as well.
    return QStringLiteral("Driver=") + driver + QStringLiteral(";Server=") + server
           + QStringLiteral(";Port=") + port + QStringLiteral(";Database=") + braced(a.database)
           + QStringLiteral(";UID=") + braced(a.userId) + QStringLiteral(";PWD=")
           + braced(a.password) + QStringLiteral(";TDS_Version=7.4;ClientCharset=UTF-8");
}

OdbcConnection::OdbcConnection() = default;

OdbcConnection::~OdbcConnection() = default;

void OdbcConnection::open(const QString& connectionString)
{
    // An earlier connection is closed first, so a failed open leaves the object closed.
    close();
    const Utf8CharacterScope utf8;
    // The handles are built in a local owner and moved into h_ only after the connect succeeds; on
    // any throw, their destructor frees what was allocated.
    auto h = std::make_unique<Handles>();
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &h->env)))
        throw DbError(0, QStringLiteral("Cannot allocate the ODBC environment."));
    // ODBC 3 behaviour must be requested on the environment before a connection handle is
    // allocated from it.
    SQLSetEnvAttr(h->env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, h->env, &h->dbc)))
        throw diagnostics(SQL_HANDLE_ENV, h->env, QStringLiteral("Cannot allocate a connection."))
            .error;
    // Login gives up after 15 seconds.
    SQLSetConnectAttr(h->dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(15), 0);

    const QString odbcText = IsOleDbConnectionString(connectionString)
                                 ? OdbcConnectionStringFor(connectionString)
                                 : connectionString;
    std::vector<SQLWCHAR> wide = toWide(odbcText);
    // With SQL_DRIVER_NOPROMPT the driver never asks for anything, so incomplete connection text
    // fails instead.
    const SQLRETURN rc = SQLDriverConnectW(h->dbc, nullptr, wide.data(), SQL_NTS, nullptr, 0,
                                           nullptr, SQL_DRIVER_NOPROMPT);
    std::fill(wide.begin(), wide.end(), SQLWCHAR(0));  // the text holds the password
    if (!SQL_SUCCEEDED(rc))
        throw diagnostics(SQL_HANDLE_DBC, h->dbc, QStringLiteral("Cannot connect.")).error;
    // Marked only now, so the destructor disconnects only a connection that was made.
    h->connected = true;
    h_ = std::move(h);
}

void OdbcConnection::close()
{
    h_.reset();
}

bool OdbcConnection::isOpen() const
{
    return h_ != nullptr;
}

OdbcConnection::BatchOutcome OdbcConnection::run(const QString& batch, bool keepRows)
{
    // A closed connection fails before the driver is touched.
    if (!h_)
        throw DbError(kConnectionClosed, QStringLiteral("The connection is closed."));
    // The scope also covers the dead-link check below, which calls the driver.
    const Utf8CharacterScope utf8;
    try {
        return runOn(batch, keepRows);
    } catch (const DbError&) {
        // Nothing more can come over a dead link: the connection closes, so later calls
        // fail at once and callers that check isOpen() open it again.
        if (linkIsDead(h_->dbc))
            close();
        throw;
    }
}

OdbcConnection::BatchOutcome OdbcConnection::runOn(const QString& batch, bool keepRows)
{
    // A fresh statement handle for each batch; Statement frees it whether runOn returns or throws.
    Statement stmt;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, h_->dbc, &stmt.handle)))
        throw diagnostics(SQL_HANDLE_DBC, h_->dbc, QStringLiteral("Cannot allocate a statement."))
            .error;
    // With 0 the attribute is left unset, which keeps the driver's default.
    if (timeLimitSeconds_ > 0)
        SQLSetStmtAttr(stmt.handle, SQL_ATTR_QUERY_TIMEOUT,
                       reinterpret_cast<SQLPOINTER>(SQLULEN(timeLimitSeconds_)), 0);
    std::vector<SQLWCHAR> wide = toWide(batch);
    SQLRETURN rc = SQLExecDirectW(stmt.handle, wide.data(), SQL_NTS);
    BatchOutcome outcome;
    if (rc == SQL_NO_DATA)  // a statement that touched no row
        outcome.rowsAffected = 0;
    // Every result of the batch is walked, so an error in a later statement surfaces.
    while (rc != SQL_NO_DATA) {
        check(rc, stmt.handle, "execute");
        SQLSMALLINT columns = 0;
        check(SQLNumResultCols(stmt.handle, &columns), stmt.handle, "count columns");
        if (columns > 0) {
            // Each result with columns replaces the rows kept so far, so query answers the last
            // one; execute only fetches to the end to move past the rows.
            if (keepRows) {
                outcome.lastRows = fetchRows(stmt.handle, columns);
            } else {
                while (SQL_SUCCEEDED(rc = SQLFetch(stmt.handle))) {}
                if (rc != SQL_NO_DATA)
                    check(rc, stmt.handle, "fetch row");
            }
        } else {
            SQLLEN count = -1;
            if (SQL_SUCCEEDED(SQLRowCount(stmt.handle, &count)) && count >= 0)
                outcome.rowsAffected = qMax<qint64>(outcome.rowsAffected, 0) + count;
        }
        // An error in the next result comes back in rc and is thrown by check at the top of the
        // loop.
        rc = SQLMoreResults(stmt.handle);
    }
    return outcome;
}

void OdbcConnection::setTimeLimit(int seconds)
{
    // A negative limit is stored as 0, which means no limit.
    timeLimitSeconds_ = qMax(0, seconds);
}

QString OdbcConnection::currentDatabase() const
{
    if (!h_)
        return {};
    const Utf8CharacterScope utf8;
    SQLWCHAR name[256] = {};
    SQLINTEGER length = 0;
    // The buffer size is in bytes and so is the returned length; dividing by the unit size and
    // clamping to 255 keeps a truncated name inside the buffer.
    if (!SQL_SUCCEEDED(SQLGetConnectAttrW(h_->dbc, SQL_ATTR_CURRENT_CATALOG, name,
                                          SQLINTEGER(sizeof name), &length)))
        return {};
    return fromWide(name, std::clamp<qsizetype>(length / qsizetype(sizeof(SQLWCHAR)), 0, 255));
}

void OdbcConnection::execute(const QString& batch)
{
    run(batch, false);
}

qint64 OdbcConnection::executeCounted(const QString& batch)
{
    // -1 when the driver reported no count for any statement.
    return run(batch, false).rowsAffected;
}

RowSet OdbcConnection::query(const QString& sql)
{
    return run(sql, true).lastRows;
}

void OdbcConnection::beginTransaction()
{
    if (!h_)
        throw DbError(kConnectionClosed, QStringLiteral("The connection is closed."));
    // Turning autocommit off makes the next statement start a transaction that lasts until
    // endTransaction.
    const SQLRETURN rc = SQLSetConnectAttr(h_->dbc, SQL_ATTR_AUTOCOMMIT,
                                           reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0);
    if (!SQL_SUCCEEDED(rc))
        throw diagnostics(SQL_HANDLE_DBC, h_->dbc, QStringLiteral("Cannot begin a transaction."))
            .error;
}

void OdbcConnection::endTransaction(short completion)
{
    if (!h_)
        throw DbError(kConnectionClosed, QStringLiteral("The connection is closed."));
    const SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, h_->dbc, completion);
    if (SQL_SUCCEEDED(rc)) {
        // Autocommit goes back on so later batches commit on their own again.
        SQLSetConnectAttr(h_->dbc, SQL_ATTR_AUTOCOMMIT,
                          reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
        return;
    }
    // The diagnostics are read first, because the SQLSetConnectAttr call below would clear the
    // connection's records.
    const DbError failure
        = diagnostics(SQL_HANDLE_DBC, h_->dbc, QStringLiteral("Cannot end the transaction.")).error;
    // Autocommit is restored even when ending the transaction failed.
    SQLSetConnectAttr(h_->dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON),
                      0);
    throw failure;
}

void OdbcConnection::commit()
{
    endTransaction(SQL_COMMIT);
}

void OdbcConnection::rollback()
{
    endTransaction(SQL_ROLLBACK);
}

}  // namespace dataaccess
