/*
 * Reads and writes AccList on the account-list connection. Reads go through Read, which refuses
 * while the connection is closed and turns a DbError into StatementFailed with empty Rows;
 * AccListRowAt and AccListRows then turn result rows into TAccListRow values. A new row takes its
 * KeyID from NextAccListKeyID and enters through AccListInsertStatement. RunAccountStatement runs
 * it, removing comments first and turning the database's exceptions into results.
 */
#include "accounts/AccountList.h"

#include "database/LinkDM.h"
#include "database/SqlHelpers.h"
#include "database/ScriptText.h"
#include "dataaccess/SqlQuote.h"

using dataaccess::DbError;
using dataaccess::RowSet;

namespace {

TAccListRead Read(TLinkData& link, const QString& sql)
{
    TAccListRead read;
    if (!link.AccListDB().isOpen()) {
        read.Result = TAccountResult::Fail(TAccountError::NotConnected, {});
        return read;
    }
    try {
        read.Rows = link.AccListDB().query(sql);
    } catch (const DbError& e) {
        read.Result = TAccountResult::Fail(TAccountError::StatementFailed, e.text());
    }
    return read;
}

}  // namespace

QString AccountSetDBName(const QString& code)
{
    // Code A01 gives the database QMXSM_A01.
    return QStringLiteral("QMXSM_") + code;
}

QString AccListQuery(TAccListView view)
{
    return view == TAccListView::Listed ? QStringLiteral("select * from AccList where DelFlag=0")
                                        : QStringLiteral("select * from AccList where DelFlag<>0");
}

TAccListRead ReadAccList(TLinkData& link, TAccListView view)
{
    return Read(link, AccListQuery(view));
}

TAccListRead ReadWholeAccList(TLinkData& link)
{
    return Read(link, QStringLiteral("select KeyID, DBName, AccName, DelFlag from AccList "
                                     "order by DBName, KeyID"));
}

TAccListRead ReadCopySources(TLinkData& link)
{
    return Read(link,
                QStringLiteral(
                    "select *, DBName+' '+AccName as ListName\r\nfrom AccList\r\nwhere DelFlag=0"));
}

bool AccListHasCode(TLinkData& link, const QString& code)
{
    return QueryCount(link.AccListDB(),
                      QStringLiteral("select count(*) from AccList where DBName=") + SqlText(code))
           >= 1;
}

TAccListRow AccListRowAt(const RowSet& rows, int row)
{
    TAccListRow r;
    r.KeyID = qint32(rows.fieldInt(row, QStringLiteral("KeyID")));
    r.DBName = rows.fieldText(row, QStringLiteral("DBName"));
    r.AccName = rows.fieldText(row, QStringLiteral("AccName"));
    r.DelFlag = quint16(rows.fieldInt(row, QStringLiteral("DelFlag")));
    return r;
}

QList<TAccListRow> AccListRows(const RowSet& rows)
{
    QList<TAccListRow> list;
    for (int i = 0; i < rows.rowCount(); ++i)
        list << AccListRowAt(rows, i);
    return list;
}

int FindAccListRow(const RowSet& rows, qint32 keyID)
{
    for (int i = 0; i < rows.rowCount(); ++i) {
        // The first row with the KeyID wins.
        if (rows.fieldInt(i, QStringLiteral("KeyID")) == keyID)
            return i;
    }
    return -1;
}

std::optional<TAccListRow> FindAccountSet(TLinkData& link, TAccListView view, const QString& code)
{
    // Appends the code test to the view's own statement. When several rows match, the first one
    // the server returns is taken.
    const TAccListRead read
        = Read(link, AccListQuery(view) + QStringLiteral(" and DBName=") + SqlText(code));
    if (!read.Result || read.Rows.isEmpty())
        return std::nullopt;
    return AccListRowAt(read.Rows, 0);
}

qint32 NeighbourKeyID(const QList<qint32>& keyIDs, int index)
{
    // For KeyIDs 5, 8, 9, index 1 gives 9 and index 2 gives 8. A lone row or an index out of range
    // gives 0.
    if (index < 0 || index >= keyIDs.size())
        return 0;
    if (index + 1 < keyIDs.size())
        return keyIDs[index + 1];
    return index > 0 ? keyIDs[index - 1] : 0;
}

qint32 NextAccListKeyID(TLinkData& link)
{
    // A largest KeyID of 12 gives 13. Recycled rows count too, so a KeyID is not reused while its
    // row sits in the recycle bin.
    return GetMaxID(link.AccListDB(), QStringLiteral("AccList"), QStringLiteral("KeyID")) + 1;
}

QString AccListInsertStatement(qint32 keyID, const QString& code, const QString& name)
{
    // ShareCount, LockFlag and DelFlag all start at 0, so the row is listed at once.
    return QStringLiteral(" insert into AccList(KeyID, DBName, AccName, DelFlag, ShareCount, "
                          "LockFlag)  values(")
           + QString::number(keyID) + QStringLiteral(",'") + SqlEscape(code) + QStringLiteral("','")
           + SqlEscape(name) + QStringLiteral("',0,0,0)");
}

TAccountResult AddAccListRow(TLinkData& link, const QString& code, const QString& name)
{
    if (!link.AccListDB().isOpen())
        return TAccountResult::Fail(TAccountError::NotConnected, {});
    qint32 keyID = 0;
    // The KeyID lookup can throw a DbError. It is caught here, so the insert is never sent without
    // a KeyID.
    try {
        keyID = NextAccListKeyID(link);
    } catch (const DbError& e) {
        return TAccountResult::Fail(TAccountError::StatementFailed, e.text());
    }
    return RunAccountStatement(link.AccListDB(), AccListInsertStatement(keyID, code, name));
}

TAccountResult RunAccountStatement(dataaccess::Connection& connection, const QString& sql,
                                   int* errorNumber)
{
    try {
        connection.execute(StripSQLComments(sql));
        return {};
    } catch (const DbError& e) {
        // Only a DbError sets the number; any other exception leaves *errorNumber as the caller
        // set it.
        if (errorNumber)
            *errorNumber = e.number();
        return TAccountResult::Fail(TAccountError::StatementFailed, e.text());
    } catch (const std::exception& e) {
        return TAccountResult::Fail(TAccountError::StatementFailed, QString::fromUtf8(e.what()));
    }
}
