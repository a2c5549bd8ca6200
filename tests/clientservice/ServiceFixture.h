/*
 * Starts a ClientService over a fresh LogDatabase on a port the system picks, and gives tests
 * steps that each wait for the service to catch up. Connect waits for one more accepted client,
 * LogIn for one more log row, and Disconnect for one connection fewer. Each step expects its count
 * to move by exactly one, so the steps must run one at a time.
 */
#pragma once
// A started service on a free loopback port over a fresh connection log.
#include "clientservice/ClientService.h"
#include "LogDatabase.h"
#include "WireClient.h"
#include "common/ProgramValues.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <memory>

class ServiceFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Connected before Start, so no accepted connection escapes the counter.
        QObject::connect(&service, &ClientService::serviceEvent, [this](const QString& line) {
            if (line.startsWith(QStringLiteral("client connected ")))
                ++accepted;
        });
        ASSERT_TRUE(service.Start(0));
    }

    std::unique_ptr<WireClient> Connect()
    {
        const int expected = accepted + 1;
        auto client = std::make_unique<WireClient>(service.ListeningPort());
        EXPECT_TRUE(WaitUntil([&] { return accepted == expected; }));
        return client;
    }
    // Sends a login notice and waits until its row is written.
    void LogIn(WireClient& client, const QString& accName = QStringLiteral("样本账套"))
    {
        const int before = db.rowCount();
        TSocketInfo record;
        record.DBName = QStringLiteral("001");
        record.AccName = accName;
        record.LoginUser = QStringLiteral("系统管理员");
        client.login(record);
        ASSERT_TRUE(WaitUntil([&] { return db.rowCount() == before + 1; }));
    }
    void Disconnect(std::unique_ptr<WireClient>& client)
    {
        const int expected = service.ConnectionCount() - 1;
        client->close();
        client.reset();
        EXPECT_TRUE(WaitUntil([&] { return service.ConnectionCount() == expected; }));
    }

    // Declared before service, so the database exists when the service is built from its link and
    // outlives it.
    LogDatabase db;
    ClientService service {db.link()};
    int accepted = 0;  // connections the service has taken
};
