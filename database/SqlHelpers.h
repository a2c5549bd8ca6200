#pragma once
// Helpers through which the program sends SQL without handling query objects itself.
// ExecuteSQL and QueryCount swallow database errors and report them only
// through their result; GetMaxID lets them reach the caller.
#include "dataaccess/Connection.h"

#include <QString>
#include <QStringList>

#include <exception>

// While one lives, the last database error that ExecuteSQL, the option store's Save or
// ConnectUserDB swallowed on this thread is kept, so the caller can say why a step failed.
// They nest: the innermost one keeps it.
class TSwallowedErrors {
public:
    TSwallowedErrors();
    ~TSwallowedErrors();
    TSwallowedErrors(const TSwallowedErrors&) = delete;
    TSwallowedErrors& operator=(const TSwallowedErrors&) = delete;

    const QString& Last() const { return FLast; }
    // Called where an error is swallowed.
    static void Note(const std::exception& error);

private:
    TSwallowedErrors* FOuter;
    QString FLast;
};

// One batch, "--" comments removed first. False on any error, silently.
bool ExecuteSQL(dataaccess::Connection& connection, const QString& sql);

// When the upper-cased text holds "COUNT" anywhere: the first column of the first row
// as an integer; otherwise the number of rows. 0 on any error.
int QueryCount(dataaccess::Connection& connection, const QString& sql);

// The largest value of the column, 0 for an empty table. Table and column are names the
// program itself supplies. Throws DbError.
int GetMaxID(dataaccess::Connection& connection, const QString& tableName,
             const QString& fieldName);

// The logical names of the first data file and the first log file in a backup. On failure
// tells the operator why (information box) and answers false.
bool ReadBackupLogicalNames(dataaccess::Connection& connection, const QString& backupFile,
                            QString& dataLogicalName, QString& logLogicalName);

// The statements of a ";"-terminated script, comments removed. A ";" inside a quoted
// literal or a bracketed name does not end a statement; the remainder after the last
// terminator is not a statement.
QStringList SplitScriptStatements(const QString& script);
