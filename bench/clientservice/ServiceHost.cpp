#include "ServiceHost.h"

#include "clientservice/ClientService.h"
#include "clientservice/ServiceThread.h"
#include "dataaccess/Connection.h"
#include "sqlengine/Engine.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cstdio>
#include <malloc.h>
#include <sqlite3.h>
#include <string>
#include <unistd.h>

namespace {

const char* const kPassword = "Bench#Pw1";

QString ConnectionText(const QString& database)
{
    return QStringLiteral("Provider=SQLOLEDB.1;Password=%1;Persist Security Info=True;"
                          "User ID=sa;Initial Catalog=%2;Data Source=.")
        .arg(QString::fromLatin1(kPassword), database);
}

std::unique_ptr<dataaccess::Connection> OpenLog(const QString& dataDir)
{
    sqlengine::Instance::create(dataDir.toStdString(), kPassword);
    auto connection = dataaccess::CreateConnection(dataaccess::Backend::Embedded, dataDir);
    connection->open(ConnectionText(QStringLiteral("master")));
    connection->execute(QStringLiteral("create database QMXSMAccList"));
    connection->open(ConnectionText(QStringLiteral("QMXSMAccList")));
    connection->execute(QStringLiteral(
        "CREATE TABLE T_ClientLog (KeyID int NOT NULL, MashineIP varchar(64) NULL,"
        " MashineName varchar(255) NULL, ConnectPort int NULL, DBName varchar(32) NULL,"
        " AccName varchar(255) NULL, LoginUser varchar(64) NULL, LoginTime datetime NULL,"
        " LogoutTime datetime NULL, Closed tinyint NOT NULL,"
        " CONSTRAINT PK_T_CLIENTLOG PRIMARY KEY (KeyID))"));
    connection->execute(
        QStringLiteral("create index IX_T_CLIENTLOG_CLOSED on T_ClientLog (Closed)"));
    return connection;
}

// The heap in use and free inside it, and what SQLite holds of it (its page caches and
// statements): tells a leak from caches and from a heap that is fragmented.
std::string MemoryLine()
{
    const struct mallinfo2 heap = mallinfo2();
    return "memory " + std::to_string(heap.uordblks / 1024) + " "
           + std::to_string(heap.fordblks / 1024) + " "
           + std::to_string(sqlite3_memory_used() / 1024);
}

void Answer(const char* text)
{
    std::printf("%s\n", text);
    std::fflush(stdout);
}

}  // namespace

int RunServiceHost(int argc, char** argv, const std::string& dataDir)
{
    QCoreApplication app(argc, argv);
    std::unique_ptr<dataaccess::Connection> log = OpenLog(QString::fromStdString(dataDir));
    // As the program runs it: the service on a thread of its own, its log written by another,
    // neither through this thread's connection.
    ClientLink link {{}, [] { return QString::fromLatin1(kPassword); }};
    link.logConnectionText = [] { return ConnectionText(QStringLiteral("QMXSMAccList")); };
    link.newConnection = [dir = QString::fromStdString(dataDir)] {
        return dataaccess::CreateConnection(dataaccess::Backend::Embedded, dir);
    };
    ClientServiceThread host(std::move(link));
    ClientService& service = host.Service();
    // Every load comes from this machine: the caps of a shop would cut the run short.
    ConnectionLimits limits = service.Limits();
    limits.maxConnections = 1 << 20;
    limits.maxPerAddress = 1 << 20;
    service.SetLimits(limits);
    // The service's reports reach this thread as the headless log's lines and the window's
    // count reach the program's.
    long recorded = 0;
    QObject::connect(&host, &ClientServiceThread::serviceEvent, &app, [&](const QString& line) {
        if (line.startsWith(QStringLiteral("login recorded")))
            ++recorded;
    });
    int shownCount = 0;
    QObject::connect(&host, &ClientServiceThread::activeCountChanged, &app,
                     [&](int count) { shownCount = count; });
    QString reason;
    if (!service.Start(0, &reason)) {
        std::fprintf(stderr, "%s\n", qPrintable(reason));
        return 1;
    }
    std::printf("port %d\n", service.ListeningPort());
    std::fflush(stdout);

    QSocketNotifier commands(0, QSocketNotifier::Read);
    QObject::connect(&commands, &QSocketNotifier::activated, [&] {
        char buffer[256];
        const ssize_t got = read(0, buffer, sizeof buffer);
        if (got <= 0) {
            app.quit();
            return;
        }
        if (std::string(buffer, size_t(got)).rfind("memory", 0) == 0) {
            Answer(MemoryLine().c_str());
            return;
        }
        if (std::string(buffer, size_t(got)).rfind("open", 0) == 0) {
            const int open
                = log->query(QStringLiteral("select KeyID from T_ClientLog where Closed=0"))
                      .rowCount();
            Answer(("open " + std::to_string(open)).c_str());
            return;
        }
        const std::string reply = "count " + std::to_string(recorded);
        Answer(reply.c_str());
    });
    return app.exec();
}
