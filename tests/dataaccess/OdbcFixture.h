#pragma once
// An ODBC connection to a fresh SQLite file through the SQLite ODBC driver: the
// plumbing of the ODBC backend can be exercised without a SQL Server.
#include "dataaccess/OdbcConnection.h"

#include <QByteArray>
#include <QFileInfo>
#include <QTemporaryDir>
#include <clocale>
#include <gtest/gtest.h>

// The process as a service or `env -i` starts it: no locale at all, so LC_CTYPE is "C".
// Text the program exchanges with a database must not depend on it.
class WithoutLocale {
public:
    WithoutLocale()
        : previous_(std::setlocale(LC_ALL, nullptr))
    {
        std::setlocale(LC_ALL, "C");
    }
    ~WithoutLocale() { std::setlocale(LC_ALL, previous_.constData()); }
    WithoutLocale(const WithoutLocale&) = delete;
    WithoutLocale& operator=(const WithoutLocale&) = delete;

private:
    QByteArray previous_;
};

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
