// A login notice becomes a row before it is reported, whatever its length or the fate of the
// transaction it was grouped in; client text never forges a line of the event log.
#include "clientservice/ClientLogSql.h"
#include "clientservice/EventText.h"
#include "ServiceFixture.h"

namespace {

using LoginRowTest = ServiceFixture;

// The real log connection, but a commit that always fails.
class FailingCommit : public ForwardingConnection {
public:
    using ForwardingConnection::ForwardingConnection;
    // Only commit is overridden, so statements still reach the real log connection, and any row
    // that appears was stored without a successful group commit.
    void commit() override { throw dataaccess::DbError(3902, QStringLiteral("commit refused")); }
};

TSocketInfo Notice(const QString& dbName, const QString& user)
{
    TSocketInfo record;
    record.DBName = dbName;
    record.AccName = QStringLiteral("样本账套");
    record.LoginUser = user;
    return record;
}

TEST_F(LoginRowTest, LoginIsReportedOnlyOnceItsRowIsStored)
{
    QList<int> rowsWhenReported;
    // The row count is sampled inside the handler, when the event is emitted, so a 1 proves the
    // row was stored before the report and not merely by the time the test looks.
    QObject::connect(&service, &ClientService::serviceEvent, [&](const QString& line) {
        if (line.startsWith(QStringLiteral("login recorded ")))
            rowsWhenReported << db.rowCount();
    });
    auto client = Connect();
    client->login(Notice(QStringLiteral("001"), QStringLiteral("甲")));
    ASSERT_TRUE(WaitUntil([&] { return !rowsWhenReported.isEmpty(); }));
    EXPECT_EQ(rowsWhenReported, QList<int> {1});
}

TEST_F(LoginRowTest, OverlongFieldsAreStoredCutAndTheClientCounted)
{
    QStringList events;
    QObject::connect(&service, &ClientService::serviceEvent,
                     [&](const QString& line) { events << line; });
    auto client = Connect();
    TSocketInfo record = Notice(QString(40, QLatin1Char('D')), QString(80, QLatin1Char('U')));
    record.AccName = QString(200, QChar(0x8D26));  // 账: two GBK bytes each
    client->login(record);
    ASSERT_TRUE(WaitUntil([&] { return db.rowCount() == 1; }));

    const dataaccess::RowSet rows = db.rows();
    // 40 D's come back as 32 and 80 U's as 64. The 200 account characters come back as 127, which
    // is 254 GBK bytes, so a 128th must not fit.
    EXPECT_EQ(rows.fieldText(0, "DBName"), QString(32, QLatin1Char('D')));
    EXPECT_EQ(rows.fieldText(0, "LoginUser"), QString(64, QLatin1Char('U')));
    EXPECT_EQ(rows.fieldText(0, "AccName"), QString(127, QChar(0x8D26)));
    // Cutting does not reject the login: the client is still counted.
    EXPECT_TRUE(WaitUntil([&] { return service.ActiveCount() == 1; }));
    EXPECT_TRUE(events.filter(QStringLiteral("login recorded"))
                    .value(0)
                    .contains(QStringLiteral("cut to the column widths")));
}

TEST(LoginRowGroup, FailedGroupCommitWritesTheRowsOneByOne)
{
    LogDatabase db;
    FailingCommit failing(db.connection());
    ClientService service(
        ClientLink {[&failing] { return &failing; }, [] { return LogDatabase::saPassword(); }});
    ASSERT_TRUE(service.Start(0));
    WireClient client(service.ListeningPort());
    // Two notices in one segment are written as one group.
    client.send(WireClient::Encoded(2, Notice(QStringLiteral("001"), QStringLiteral("甲")))
                + WireClient::Encoded(2, Notice(QStringLiteral("002"), QStringLiteral("乙"))));
    // Both rows must end up open although their shared commit throws.
    EXPECT_TRUE(WaitUntil([&] { return db.rowCount(QStringLiteral("Closed=0")) == 2; }));
    service.Stop();
}

TEST_F(LoginRowTest, ClientTextCannotForgeEventLines)
{
    QStringList events;
    QObject::connect(&service, &ClientService::serviceEvent,
                     [&](const QString& line) { events << line; });
    auto client = Connect();
    LogIn(*client);  // waits for the row
    // Both fields carry newlines, a carriage return and an escape that would otherwise split the
    // report into lines looking like the service's own stopped and disconnect events.
    client->login(Notice(QStringLiteral("001\nstopped"),
                         QStringLiteral("eve\nstopped\nclient disconnected 1.2.3.4:5\r\x1b[2J")));
    ASSERT_TRUE(WaitUntil([&] { return db.rowCount() == 2; }));
    ASSERT_TRUE(
        WaitUntil([&] { return events.filter(QStringLiteral("login recorded")).size() == 2; }));
    for (const QString& line : events) {
        EXPECT_FALSE(line.contains(QLatin1Char('\n')) || line.contains(QLatin1Char('\r'))
                     || line.contains(QChar(0x1b)))
            << line.toStdString();
    }
    // The user text survives in the report, escaped in the form the EventValue cases show.
    EXPECT_TRUE(events.filter(QStringLiteral("login recorded"))
                    .last()
                    .contains(QStringLiteral(
                        "user eve\\nstopped\\nclient disconnected 1.2.3.4:5\\r\\x1b[2J")));
}

TEST(EventValue, ControlCharactersAreEscaped)
{
    const QList<std::pair<QString, QString>> cases = {
        {QStringLiteral("系统管理员"), QStringLiteral("系统管理员")},
        {QStringLiteral("a\\b"), QStringLiteral("a\\\\b")},
        {QStringLiteral("a\tb\r\n"), QStringLiteral("a\\tb\\r\\n")},
        {QString(QChar(0x7F)) + QChar(0x9B), QStringLiteral("\\x7f\\x9b")},
        {QString(QChar(0x2028)), QStringLiteral("\\u2028")},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(EventValue(in), out);
}

TEST(LoginRowFit, CutsToGbkBytesWithoutSplittingACharacter)
{
    EXPECT_EQ(FitToWidth(QStringLiteral("abc"), 3), QStringLiteral("abc"));
    EXPECT_EQ(FitToWidth(QStringLiteral("abcd"), 3), QStringLiteral("abc"));
    // Width counts GBK bytes: ASCII is one and 账 or 套 is two. "a账" is 3 bytes and adding 套 would
    // make 5, so 套 is dropped whole and one byte stays unused. "账套" is exactly 4 and is kept.
    EXPECT_EQ(FitToWidth(QStringLiteral("a账套"), 4), QStringLiteral("a账"));
    EXPECT_EQ(FitToWidth(QStringLiteral("账套"), 4), QStringLiteral("账套"));
}

}  // namespace

TEST(LoginRowStatement, IsTheServiceTextWithValuesQuoted)
{
    // Quotes are doubled: O'Brien becomes O''Brien and 账套'' becomes 账套''''. An empty login user is
    // still written as ''.
    const LoginRow row {
        QStringLiteral("10.0.0.7"),  QStringLiteral("O'Brien-PC"), 4321,
        QStringLiteral("QMXSM_001"), QStringLiteral("账套''"),     QStringLiteral("")};
    const QString head = QStringLiteral(
        " declare @MaxID int  select @MaxID = ISNULL(max(KeyID),0)+1 from T_ClientLog "
        " insert into T_ClientLog(KeyID, MashineIP, MashineName, ConnectPort, DBName,AccName,"
        " LoginUser, LoginTime, ");
    const QString values
        = QStringLiteral("'10.0.0.7','O''Brien-PC',4321,'QMXSM_001','账套''''',''");
    // An open row sets LoginTime and Closed=0. A closed row also sets LogoutTime, both from
    // GetDate(), with Closed=1. KeyID is the largest plus one, or 1 on an empty table through
    // ISNULL.
    EXPECT_EQ(InsertLoginStatement(row, RowState::Open),
              head + QStringLiteral("Closed) values( @MaxID,") + values
                  + QStringLiteral(", GetDate(), 0) "));
    EXPECT_EQ(InsertLoginStatement(row, RowState::Closed),
              head + QStringLiteral("LogoutTime, Closed) values( @MaxID,") + values
                  + QStringLiteral(", GetDate(), GetDate(), 1) "));
}

TEST(LoginRowStatement, ClosingRowsOfAConnectionIsTheServiceText)
{
    // The address has its quote doubled and the port is a bare number. Only rows still open on
    // that address and port are closed.
    EXPECT_EQ(CloseConnectionRowsStatement(QStringLiteral("10.0.0.'7"), 4321),
              QStringLiteral(" update T_ClientLog set LogoutTime=GetDate(), Closed=1 "
                             " where MashineIP='10.0.0.''7' and ConnectPort=4321 and Closed=0"));
}
