#include "database/SqlHelpers.h"

#include "dataaccess/SqlQuote.h"
#include "database/ScriptText.h"
#include "common/Prompter.h"

using dataaccess::Connection;
using dataaccess::DbError;
using dataaccess::RowSet;

namespace {
thread_local TSwallowedErrors* InnermostSwallowed = nullptr;
}  // namespace

TSwallowedErrors::TSwallowedErrors() : FOuter(InnermostSwallowed)
{
    InnermostSwallowed = this;
}

TSwallowedErrors::~TSwallowedErrors()
{
    InnermostSwallowed = FOuter;
}

void TSwallowedErrors::Note(const std::exception& error)
{
    if (!InnermostSwallowed)
        return;
    const auto* dbError = dynamic_cast<const DbError*>(&error);
    InnermostSwallowed->FLast = dbError ? dbError->text() : QString::fromUtf8(error.what());
}

bool ExecuteSQL(Connection& connection, const QString& sql)
{
    try {
        connection.execute(StripSQLComments(sql));
        return true;
    } catch (const std::exception& e) {
        TSwallowedErrors::Note(e);
        return false;
    }
}

int QueryCount(Connection& connection, const QString& sql)
{
    try {
        const RowSet rows = connection.query(sql);
        if (!sql.toUpper().contains(QLatin1String("COUNT")))
            return rows.rowCount();
        if (rows.isEmpty() || rows.columns().isEmpty())
            return 0;
        return int(rows.fieldInt(0, rows.columns().first()));
    } catch (const std::exception&) {
        return 0;
    }
}

int GetMaxID(Connection& connection, const QString& tableName, const QString& fieldName)
{
    const RowSet rows = connection.query(QStringLiteral(" select isnull(max(") + fieldName
                                         + QStringLiteral("),0) as MaxID from ") + tableName);
    return rows.isEmpty() ? 0 : int(rows.fieldInt(0, QStringLiteral("MaxID")));
}

bool ReadBackupLogicalNames(Connection& connection, const QString& backupFile,
                            QString& dataLogicalName, QString& logLogicalName)
{
    RowSet files;
    try {
        files = connection.query(QStringLiteral(" restore FileListOnly from disk = ")
                                 + SqlText(backupFile));
        if (files.columnIndex(QStringLiteral("Type")) < 0
            || files.columnIndex(QStringLiteral("LogicalName")) < 0)
            throw DbError(0, QStringLiteral("not a backup file list"));
    } catch (const std::exception&) {
        ShowInfo(QStringLiteral("您选择的备份文件不是有效的SQL Server数据库的备份文件。"),
                 QStringLiteral("提示"));
        return false;
    }
    const int data = files.locate(QStringLiteral("Type"), QStringLiteral("D"));
    const int log = files.locate(QStringLiteral("Type"), QStringLiteral("L"));
    if (data < 0 || log < 0) {
        ShowInfo(QStringLiteral("您选择的备份文件中没有要恢复的数据库！"), QStringLiteral("提示"));
        return false;
    }
    dataLogicalName = files.fieldText(data, QStringLiteral("LogicalName"));
    logLogicalName = files.fieldText(log, QStringLiteral("LogicalName"));
    return true;
}

QStringList SplitScriptStatements(const QString& script)
{
    const QString text = StripSQLComments(script);
    QStringList statements;
    qsizetype start = 0;
    for (qsizetype end; (end = FindUnquoted(text, QStringLiteral(";"), start)) >= 0;
         start = end + 1)
        statements << text.mid(start, end - start);
    return statements;
}
