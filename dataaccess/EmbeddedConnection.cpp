/*
 * Implements Connection over the in-process sqlengine. open accepts only a local server name and
 * opens a Session from the data directory and the text's user, password and database. Every other
 * call reaches the session through session(), which throws while closed, and through guarded,
 * which turns engine and standard exceptions into DbError. Text crosses as UTF-8 both ways; result
 * values become QVariants, monostate being SQL NULL.
 */
#include "dataaccess/EmbeddedConnection.h"

#include "dataaccess/ConnectionString.h"
#include "sqlengine/Engine.h"

#include <QByteArray>

namespace dataaccess {

namespace {

// SQL Server's answer when the named server cannot be reached.
constexpr int kServerNotFound = 17;
// Connection-level state errors (no session) carry the number SQL Server uses for
// "the connection is closed".
constexpr int kConnectionClosed = 3604;

std::string utf8(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), size_t(bytes.size()));
}

// monostate gives a null QVariant, integers qlonglong, text QString, blobs QByteArray.
QVariant toVariant(const sqlengine::Value& v)
{
    struct Visitor {
        QVariant operator()(std::monostate) const { return {}; }
        QVariant operator()(std::int64_t i) const { return QVariant(qlonglong(i)); }
        QVariant operator()(double d) const { return QVariant(d); }
        QVariant operator()(const std::string& s) const
        {
            return QVariant(QString::fromUtf8(s.data(), qsizetype(s.size())));
        }
        QVariant operator()(const sqlengine::Blob& b) const
        {
            return QVariant(QByteArray(reinterpret_cast<const char*>(b.bytes.data()),
                                       qsizetype(b.bytes.size())));
        }
    };
    return std::visit(Visitor {}, v);
}

RowSet toRowSet(const sqlengine::ResultSet& rs)
{
    QStringList columns;
    columns.reserve(qsizetype(rs.columns.size()));
    for (const std::string& c : rs.columns)
        columns << QString::fromUtf8(c.data(), qsizetype(c.size()));
    QList<QVariantList> rows;
    rows.reserve(qsizetype(rs.rows.size()));
    for (const auto& row : rs.rows) {
        QVariantList cells;
        cells.reserve(qsizetype(row.size()));
        for (const sqlengine::Value& v : row)
            cells << toVariant(v);
        rows << cells;
    }
    return RowSet(std::move(columns), std::move(rows));
}

// Runs one engine call, turning whatever it throws into a DbError.
template <typename F> auto guarded(F&& call) -> decltype(call())
{
    // Order matters: SqlError keeps the engine's number, and a DbError (such as the
    // closed-connection one from session()) is rethrown untouched before the std::exception catch,
    // which would rewrap it with number 0.
    try {
        return call();
    } catch (const sqlengine::SqlError& e) {
        throw DbError(e.number(), QString::fromUtf8(e.what()));
    } catch (const DbError&) {
        throw;
    } catch (const std::exception& e) {
        throw DbError(0, QString::fromUtf8(e.what()));
    }
}

}  // namespace

EmbeddedConnection::EmbeddedConnection(QString dataDir) : dataDir_(std::move(dataDir)) {}

EmbeddedConnection::~EmbeddedConnection() = default;

void EmbeddedConnection::open(const QString& connectionString)
{
    // Closing first means a failed open leaves the connection closed rather than on the previous
    // session.
    close();
    const ConnectionAttributes a = ParseConnectionString(connectionString);
    if (!IsLocalServerName(a.server))
        throw DbError(kServerNotFound,
                      QStringLiteral("SQL Server does not exist or access denied."));
    session_ = guarded([&] {
        return sqlengine::Session::open(utf8(dataDir_), utf8(a.userId), utf8(a.password),
                                        utf8(a.database));
    });
}

void EmbeddedConnection::close()
{
    session_.reset();
}

bool EmbeddedConnection::isOpen() const
{
    return session_ != nullptr;
}

sqlengine::Session& EmbeddedConnection::session()
{
    if (!session_)
        throw DbError(kConnectionClosed, QStringLiteral("The connection is closed."));
    return *session_;
}

void EmbeddedConnection::execute(const QString& batch)
{
    // Same work as executeCounted; the row count is dropped.
    executeCounted(batch);
}

qint64 EmbeddedConnection::executeCounted(const QString& batch)
{
    return guarded([&] { return qint64(session().execute(utf8(batch)).rowsAffected); });
}

RowSet EmbeddedConnection::query(const QString& sql)
{
    return guarded([&] {
        const sqlengine::BatchResult result = session().execute(utf8(sql));
        // Only the last result set counts; a batch producing none answers an empty RowSet without
        // columns.
        return result.resultSets.empty() ? RowSet() : toRowSet(result.resultSets.back());
    });
}

void EmbeddedConnection::beginTransaction()
{
    // While closed, session() throws the closed-connection DbError, which guarded passes on
    // unchanged.
    guarded([&] { session().beginTransaction(); });
}

void EmbeddedConnection::commit()
{
    guarded([&] { session().commit(); });
}

void EmbeddedConnection::rollback()
{
    guarded([&] { session().rollback(); });
}

}  // namespace dataaccess
