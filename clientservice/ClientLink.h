#pragma once
// What the client service and the log windows need of the database link: the account-list
// connection and the sa password it was last opened with. Kept as two small accessors so the
// service can be driven by the real link, the headless mode or a test alike.
#include "dataaccess/Connection.h"

#include <QString>

#include <functional>

struct ClientLink {
    // The account-list connection; null while the link has none.
    std::function<dataaccess::Connection*()> accList;
    // The sa password handed to clients in the handshake reply.
    std::function<QString()> saPassword;
};
