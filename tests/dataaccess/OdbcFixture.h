#pragma once
// An ODBC connection to a fresh SQLite file through the SQLite ODBC driver: the
// plumbing of the ODBC backend can be exercised without a SQL Server.
#include "OdbcDrivers.h"
#include "WithoutLocale.h"
#include "dataaccess/OdbcConnection.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

class OdbcSqliteTest : public ::testing::Test {
protected:
    static std::optional<OdbcDriver> driver() { return RegisteredOdbcDriver("SQLite3"); }

    void SetUp() override
    {
        ASSERT_TRUE(driver()) << MissingDriverText("SQLite3").toStdString();
        ASSERT_TRUE(dir.isValid());
        connection.open(connectionText());
    }

    QString connectionText() const
    {
        return driver()->connectionKey() + ";Database=" + dir.filePath("x.db");
    }

    WithoutLocale withoutLocale;
    QTemporaryDir dir;
    dataaccess::OdbcConnection connection;
};
