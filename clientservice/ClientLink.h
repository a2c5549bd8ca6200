#pragma once
// What the client service and the log windows need of the database link: the account-list
// connection and the sa password it was last opened with. Kept as small accessors so the
// service can be driven by the real link, the headless mode or a test alike.
#include "dataaccess/Connection.h"

#include <QString>

#include <functional>
#include <memory>

struct ClientLink {
    // The account-list connection; null while the link has none.
    std::function<dataaccess::Connection*()> accList;
    // The sa password handed to clients in the handshake reply.
    std::function<QString()> saPassword;
    // Where the log writer thread opens a connection of its own: the text to open the
    // account-list database with (empty while the link has none), and a closed connection of
    // the link's backend. Without them the log is written on the service's thread through
    // accList. The text holds the password: it is never shown or written anywhere.
    std::function<QString()> logConnectionText = {};
    std::function<std::unique_ptr<dataaccess::Connection>()> newConnection = {};
};
