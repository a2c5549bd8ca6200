#pragma once
// The ODBC backend through the real FreeTDS driver against the scripted TDS peer, in a
// process without a locale.
#include "TdsPeer.h"
#include "WithoutLocale.h"
#include "dataaccess/OdbcConnection.h"

#include <QFile>
#include <gtest/gtest.h>

class OdbcTdsTest : public ::testing::Test {
protected:
    // Starts a peer with the script in place of the one before; false without FreeTDS.
    bool startPeer(const QByteArray& script)
    {
        if (!TdsPeer::freeTdsDriver()) {
            ADD_FAILURE() << MissingDriverText(QStringLiteral("FreeTDS")).toStdString();
            return false;
        }
        // The old peer goes first: its end puts back the FreeTDS configuration it found.
        peer.reset();
        peer = std::make_unique<TdsPeer>(script);
        return peer->started();
    }

    void openPeer(const QByteArray& script)
    {
        ASSERT_TRUE(startPeer(script));
        ASSERT_NO_THROW(connection.open(peer->odbcText("master", "pw")));
    }

    WithoutLocale withoutLocale;
    std::unique_ptr<TdsPeer> peer;
    dataaccess::OdbcConnection connection;
};

// Starts the peer with the script and opens the connection on master with password "pw";
// ends the test when that fails or FreeTDS is missing. (Pass a named constant: a raw
// string does not survive as a macro argument.)
#define OPEN_PEER(script)                                                                          \
    do {                                                                                           \
        openPeer(script);                                                                          \
        if (HasFatalFailure())                                                                     \
            return;                                                                                \
    } while (0)
