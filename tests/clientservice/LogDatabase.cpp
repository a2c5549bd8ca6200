/*
 * Sets up a throw-away embedded SQL instance in a temporary directory for the client-service
 * tests. The constructor creates the instance, connects to master to create QMXSMAccList, then
 * reopens on it to create T_ClientLog and its Closed index. The one connection it keeps serves the
 * tests' queries and inserts. link() hands the service that connection, the sa password and a
 * factory for further connections to the same data directory.
 */
#include "LogDatabase.h"

#include "sqlengine/Engine.h"

namespace {

// KeyID is the primary key, so insertRow must be given distinct keys.
const char* const kCreateLog
    = "CREATE TABLE T_ClientLog (KeyID int NOT NULL, MashineIP varchar(64) NULL,"
      " MashineName varchar(255) NULL, ConnectPort int NULL, DBName varchar(32) NULL,"
      " AccName varchar(255) NULL, LoginUser varchar(64) NULL, LoginTime datetime NULL,"
      " LogoutTime datetime NULL, Closed tinyint NOT NULL,"
      " CONSTRAINT PK_T_CLIENTLOG PRIMARY KEY (KeyID))";
// As the shipped schema has it: the count and every close look up the open rows.
const char* const kIndexClosed = "create index IX_T_CLIENTLOG_CLOSED on T_ClientLog (Closed)";

}  // namespace

QString LogDatabase::connectionText(const QString& database, const QString& password)
{
    return QStringLiteral("Provider=SQLOLEDB.1;Password=%1;Persist Security Info=True;"
                          "User ID=sa;Initial Catalog=%2;Data Source=.")
        .arg(password, database);
}

// The instance must exist before the first connection to its data directory, and the database must
// be created from master before the connection can be reopened on it.
LogDatabase::LogDatabase()
{
    const QString data = dataDir();
    sqlengine::Instance::create(data.toStdString(), saPassword().toStdString());
    connection_ = dataaccess::CreateConnection(dataaccess::Backend::Embedded, data);
    connection_->open(connectionText(QStringLiteral("master")));
    connection_->execute(QStringLiteral("create database QMXSMAccList"));
    connection_->open(connectionText(QStringLiteral("QMXSMAccList")));
    connection_->execute(QString::fromLatin1(kCreateLog));
    connection_->execute(QString::fromLatin1(kIndexClosed));
}

LogDatabase::~LogDatabase() = default;

ClientLink LogDatabase::link()
{
    // The lambdas capture this, so a link must not be used after its LogDatabase is destroyed.
    ClientLink link {[this] { return connection_.get(); }, [] { return saPassword(); }};
    link.logConnectionText = [] { return connectionText(QStringLiteral("QMXSMAccList")); };
    link.newConnection
        = [this] { return dataaccess::CreateConnection(dataaccess::Backend::Embedded, dataDir()); };
    return link;
}

dataaccess::RowSet LogDatabase::rows(const QString& where)
{
    // An empty where gives every row, and rows always come in KeyID order.
    return connection_->query(QStringLiteral("select * from T_ClientLog ")
                              + (where.isEmpty() ? QString() : QStringLiteral(" where ") + where)
                              + QStringLiteral(" order by KeyID"));
}

int LogDatabase::rowCount(const QString& where)
{
    return rows(where).rowCount();
}

// Closed 0 leaves LogoutTime NULL and any other value sets it one minute after login: key 2 logged
// in at 10:00:00 with closed 2 logs out at 10:01:00, named pc2, acc2 and user2.
void LogDatabase::insertRow(int keyId, const QString& ip, int port, const QDateTime& loginTime,
                            int closed)
{
    connection_->execute(
        QStringLiteral("insert into T_ClientLog(KeyID, MashineIP, MashineName, ConnectPort,"
                       " DBName, AccName, LoginUser, LoginTime, LogoutTime, Closed)"
                       " values(%1, '%2', 'pc%1', %3, '001', 'acc%1', 'user%1', '%4', %5, %6)")
            .arg(keyId)
            .arg(ip)
            .arg(port)
            .arg(loginTime.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")))
            .arg(closed == 0
                     ? QStringLiteral("NULL")
                     : QStringLiteral("'")
                           + loginTime.addSecs(60).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))
                           + QStringLiteral("'"))
            .arg(closed));
}
