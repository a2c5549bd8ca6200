#pragma once
// The ODBC backend through the real FreeTDS driver against the scripted TDS peer, in a
// process without a locale.
#include "TdsPeer.h"
#include "WithoutLocale.h"
#include "dataaccess/OdbcConnection.h"

#include <QFileInfo>
#include <gtest/gtest.h>

class OdbcTdsTest : public ::testing::Test {
protected:
    // Starts a peer with the script; false (test skipped) without FreeTDS.
    bool startPeer(const QByteArray& script)
    {
        if (!QFileInfo::exists(TdsPeer::freeTdsDriver())) {
            skipped = true;
            return false;
        }
        peer = std::make_unique<TdsPeer>(script);
        return peer->started();
    }

    void openPeer(const QByteArray& script)
    {
        ASSERT_TRUE(startPeer(script) || skipped);
        if (skipped)
            GTEST_SKIP() << "FreeTDS not installed";
        ASSERT_NO_THROW(connection.open(peer->odbcText("master", "pw")));
    }

    WithoutLocale withoutLocale;
    bool skipped = false;
    std::unique_ptr<TdsPeer> peer;
    dataaccess::OdbcConnection connection;
};

// Starts the peer with the script and opens the connection on master with password "pw";
// ends the test when that fails or FreeTDS is missing. (Pass a named constant: a raw
// string does not survive as a macro argument.)
#define OPEN_PEER(script)                                                                          \
    do {                                                                                           \
        openPeer(script);                                                                          \
        if (IsSkipped() || HasFatalFailure())                                                      \
            return;                                                                                \
    } while (0)
