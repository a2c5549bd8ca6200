#pragma once
// An ODBC connection to a fresh SQLite file through the SQLite ODBC driver: the
// plumbing of the ODBC backend can be exercised without a SQL Server.
#include "WithoutLocale.h"
#include "dataaccess/OdbcConnection.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

class OdbcSqliteTest : public ::testing::Test {
protected:
    static QString driverPath()
    {
        return QStringLiteral("/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so");
    }

    void SetUp() override
    {
        if (!QFileInfo::exists(driverPath()))
            GTEST_SKIP() << "SQLite ODBC driver not installed";
        ASSERT_TRUE(dir.isValid());
        connection.open(connectionText());
    }

    QString connectionText() const
    {
        return "Driver=" + driverPath() + ";Database=" + dir.filePath("x.db");
    }

    WithoutLocale withoutLocale;
    QTemporaryDir dir;
    dataaccess::OdbcConnection connection;
};
