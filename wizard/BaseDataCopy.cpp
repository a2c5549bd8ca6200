/*
 * Copies the source account set's chart and base data into the new database on userDB, whose name
 * is `QMXSM_` plus the copy-from code. The chart section runs first, then each table in
 * `BaseDataTables` order. For each table, the shared columns come from a library section, source
 * values are checked against the new column lengths, and then a delete, an insert-select and the
 * corrections run in one transaction. The first failure ends the copy. After a full copy,
 * `TradIsFZHS` is set again from the copied chart.
 */
#include "wizard/BaseDataCopy.h"

#include "database/LinkDM.h"
#include "database/Options.h"
#include "database/SqlHelpers.h"
#include "database/ScriptText.h"
#include "dataaccess/SqlQuote.h"
#include "wizard/SeedingSteps.h"

#include <QHash>
#include <QRegularExpression>

#include <exception>

namespace {

using dataaccess::Connection;
using dataaccess::DbError;

// The source's name goes inside [...] in the library's statements.
QString BracketSafe(const QString& sourceDb)
{
    // Used only for the `##DBName` placeholder of library sections; the hand-built count query in
    // `FirstTooLong` quotes the name with `SqlName` instead.
    return SqlEscapeName(sourceDb);
}

// `fieldList` stays empty for sections without a `##FieldList` placeholder, such as the column
// listing.
QString FillTableSection(const QString& start, const QString& end, const QString& sourceDb,
                         const QString& table, const QString& fieldList = {})
{
    return ReplacePlaceholders(LibrarySection(start, end),
                               {{QStringLiteral("##DBName"), BracketSafe(sourceDb)},
                                {QStringLiteral("##TableName"), table},
                                {QStringLiteral("##FieldList"), fieldList}});
}

// Swallows any `std::exception`, so the `DbError` of the statement that failed is the one
// reported, not a second error from the rollback.
void RollbackQuietly(Connection& userDB)
{
    try {
        userDB.rollback();
    } catch (const std::exception&) {
        // A failed statement may have ended the transaction already.
    }
}

TCopyResult TableFailed(const QString& table, const QString& reason)
{
    return {CopyError::TableFailed, table, QStringLiteral("复制表 %1 失败：%2").arg(table, reason)};
}

// No transaction is opened here, so this function does not undo the statements that ran before a
// failing one. Statements run in script order and the first failure returns `ChartFailed`.
TCopyResult RunChartSection(Connection& userDB, const QString& sourceDb)
{
    const QString script = ReplacePlaceholders(
        LibrarySection(QStringLiteral("--SubjectC"), QStringLiteral("--SubjectD")),
        {{QStringLiteral("##DBName"), BracketSafe(sourceDb)}});
    for (const QString& statement : SplitScriptStatements(script)) {
        try {
            userDB.execute(statement);
        } catch (const DbError& error) {
            return {CopyError::ChartFailed, QStringLiteral("CW_Subject"),
                    QStringLiteral("复制会计科目失败：%1").arg(error.text())};
        }
    }
    return {};
}

// The declared length of the new table's text columns that have one, by column name.
QHash<QString, int> TextLengths(Connection& userDB, const QString& table)
{
    // Captures the length of char, varchar, nchar and nvarchar types. For example, "nvarchar(50)"
    // gives 50 and "char (10)" gives 10, while "int" or "varchar(max)" match nothing and get no
    // entry.
    static const QRegularExpression textType(QStringLiteral("^n?(?:var)?char\\s*\\((\\d+)\\)$"),
                                             QRegularExpression::CaseInsensitiveOption);
    const dataaccess::RowSet rows = userDB.query(
        QStringLiteral("select A.name, A.type from syscolumns A inner join sysobjects B on "
                       "B.id=A.id where B.xtype='U' and B.name=")
        + SqlText(table));
    QHash<QString, int> lengths;
    for (int row = 0; row < rows.rowCount(); ++row) {
        const QRegularExpressionMatch match
            = textType.match(rows.value(row, 1).toString().trimmed());
        // Names are lowercased so that `FirstTooLong` finds them whatever case the source's column
        // names use.
        if (match.hasMatch())
            lengths.insert(rows.value(row, 0).toString().toLower(), match.captured(1).toInt());
    }
    return lengths;
}

// The first common column whose source holds a value longer than the new column takes;
// empty when every value fits. The engine stores what an insert-select yields unchecked.
QString FirstTooLong(Connection& userDB, const QString& sourceDb, const QString& table,
                     const QStringList& columns, int& length)
{
    const QHash<QString, int> lengths = TextLengths(userDB, table);
    // Columns with no declared length are skipped. For example, if Name is nvarchar(20) in the new
    // table and a source row holds 25 characters, the count is 1, so "Name" is returned and
    // `length` becomes 20.
    for (const QString& column : columns) {
        const auto found = lengths.constFind(column.toLower());
        if (found == lengths.constEnd())
            continue;
        const QString sql = QStringLiteral("select count(*) from %1..%2 where len(%3)>%4")
                                .arg(SqlName(sourceDb), table, SqlName(column))
                                .arg(*found);
        // `length` is written only when a column is returned; otherwise the caller's value stays.
        if (userDB.query(sql).firstValue().toLongLong() > 0) {
            length = *found;
            return column;
        }
    }
    return {};
}

bool SourceExists(Connection& userDB, const QString& sourceDb)
{
    // True only when the master catalogue lists a database of exactly that name.
    return QueryCount(userDB,
                      QStringLiteral("select count(*) from master.dbo.sysdatabases where name=")
                          + SqlText(sourceDb))
           >= 1;
}

}  // namespace

const QStringList& BaseDataTables()
{
    // `CopyBaseData` walks this list in order and stops at the first failure, so tables after a
    // failed one keep the new database's own rows.
    static const QStringList tables {
        QStringLiteral("T_Account"),   QStringLiteral("T_Area"),       QStringLiteral("T_Bank"),
        QStringLiteral("T_Brand"),     QStringLiteral("T_BriefType"),  QStringLiteral("T_Brief"),
        QStringLiteral("T_Dept"),      QStringLiteral("T_DictType"),   QStringLiteral("T_Dict"),
        QStringLiteral("T_EmpTp"),     QStringLiteral("T_IOType"),     QStringLiteral("T_ItemType"),
        QStringLiteral("T_Item"),      QStringLiteral("T_Object"),     QStringLiteral("T_Operator"),
        QStringLiteral("T_OpPriv"),    QStringLiteral("T_Settle"),     QStringLiteral("T_Store"),
        QStringLiteral("T_Emp"),       QStringLiteral("T_TraderTp"),   QStringLiteral("T_Trader"),
        QStringLiteral("T_GoodsType"), QStringLiteral("T_GoodsSubGp"), QStringLiteral("T_Goods"),
        QStringLiteral("T_GoodsGrp"),
    };
    return tables;
}

QStringList TableCorrections(const QString& table)
{
    // T_Account carries triggers: one balance per statement.
    if (table == QLatin1String("T_Account"))
        return {QStringLiteral("update T_Account set AccInitBala=0"),
                QStringLiteral("update T_Account set AccBala=0")};
    // Only rows with a nonzero balance are rewritten.
    if (table == QLatin1String("T_Trader"))
        return {QStringLiteral("update T_Trader set TradBala=0,PreBala=0 where (TradBala<>0) or "
                               "(PreBala<>0)")};
    if (table == QLatin1String("T_Goods"))
        return {QStringLiteral("update T_Goods set GdInitPrc=0")};
    return {};
}

QStringList CommonColumns(Connection& userDB, const QString& sourceDb, const QString& table)
{
    // Each row's first value is a column name. A `DbError` is not caught here but passed to the
    // caller, where `CopyTable` turns it into `SourceUnreadable`.
    const dataaccess::RowSet rows = userDB.query(FillTableSection(
        QStringLiteral("--Columns_A"), QStringLiteral("--Columns_B"), sourceDb, table));
    QStringList columns;
    for (int row = 0; row < rows.rowCount(); ++row)
        columns << rows.value(row, 0).toString();
    return columns;
}

TCopyResult CopyTable(Connection& userDB, const QString& sourceDb, const QString& table)
{
    QStringList columns;
    try {
        columns = CommonColumns(userDB, sourceDb, table);
    } catch (const DbError& error) {
        return {CopyError::SourceUnreadable, table,
                QStringLiteral("无法读取源账套数据库 %1：%2").arg(sourceDb, error.text())};
    }
    // No shared columns means the table is left untouched and counts as copied.
    if (columns.isEmpty())
        return {};
    try {
        int length = 0;
        // Checked before any change, so an oversized value is reported by column and limit instead
        // of being stored unchecked by the insert-select.
        const QString tooLong = FirstTooLong(userDB, sourceDb, table, columns, length);
        if (!tooLong.isEmpty())
            return TableFailed(table,
                               QStringLiteral("列 %1 中有超过 %2 个字符的值，新账套中放不下。")
                                   .arg(tooLong)
                                   .arg(length));
    } catch (const DbError& error) {
        return TableFailed(table, error.text());
    }
    const QString insert
        = FillTableSection(QStringLiteral("--CopyTable_A"), QStringLiteral("--CopyTable_B"),
                           sourceDb, table, columns.join(QLatin1Char(',')));
    try {
        // A failed begin leaves nothing to roll back.
        userDB.beginTransaction();
    } catch (const DbError& error) {
        return TableFailed(table, error.text());
    }
    try {
        // Deleting first replaces the new table's preset rows instead of merging with them; if a
        // later statement fails, the rollback brings them back.
        userDB.execute(QStringLiteral("delete from ") + table);
        userDB.execute(insert);
        for (const QString& correction : TableCorrections(table))
            userDB.execute(correction);
        userDB.commit();
    } catch (const DbError& error) {
        RollbackQuietly(userDB);
        return TableFailed(table, error.text());
    }
    return {};
}

TCopyResult CopyBaseData(Connection& userDB, const QString& sourceDb)
{
    // Checked before the chart section, so a missing source changes nothing in the new database;
    // the result names no table.
    if (!SourceExists(userDB, sourceDb))
        return {
            CopyError::SourceMissing, {}, QStringLiteral("源账套数据库 %1 不存在。").arg(sourceDb)};
    if (TCopyResult chart = RunChartSection(userDB, sourceDb); !chart)
        return chart;
    for (const QString& table : BaseDataTables()) {
        if (TCopyResult copied = CopyTable(userDB, sourceDb, table); !copied)
            return copied;
    }
    return {};
}

TCopyResult RecomputeTraderMode(Connection& userDB)
{
    // Counts chart accounts with the listed `HoldSub` values that have `BoTrader` set; none gives
    // "0", any gives "1".
    const int traders
        = QueryCount(userDB, QStringLiteral(" select count(*) from CW_Subject  where HoldSub in "
                                            "(1131,1151,2121,2131) and BoTrader=1 "));
    TOptions options(userDB);
    options.SetValue(QStringLiteral("TradIsFZHS"),
                     traders < 1 ? QStringLiteral("0") : QStringLiteral("1"));
    // The option is saved separately after the table copies, which are already committed, so a
    // save failure leaves the copied data in place.
    if (!options.Save())
        return {CopyError::OptionsFailed, QStringLiteral("T_Options"),
                QStringLiteral("保存账套选项 TradIsFZHS 失败。")};
    return {};
}

TCopyResult CopyBaseDataFromAccSet(TLinkData& link, const NewAccSetParams& params)
{
    // The connection is expected to point at the new database already.
    Connection& userDB = link.UserDB();
    if (TCopyResult copied = CopyBaseData(userDB, QStringLiteral("QMXSM_") + params.CopyFromCode);
        !copied)
        return copied;
    // Runs only after every copy step succeeded, so it reads the copied chart.
    return RecomputeTraderMode(userDB);
}
