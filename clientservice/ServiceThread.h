#pragma once
// The client service on a thread of its own: the window's modal dialogs and the console's
// long operations never keep a client waiting for its handshake. The window only shows what
// the service reports; its calls wait for the service's thread (see ClientService).
#include "clientservice/ClientLink.h"

#include <QObject>
#include <QThread>

class ClientService;

class ClientServiceThread : public QObject {
    Q_OBJECT
public:
    // `link` is called on the service's thread: it must lend no connection of the window's
    // (accList empty) and read the link in a way that is safe from any thread.
    explicit ClientServiceThread(ClientLink link, QObject* parent = nullptr);
    // Stops the service (its rows written), then the thread.
    ~ClientServiceThread() override;

    ClientService& Service() { return *service_; }

private:
    QThread thread_;
    ClientService* service_;
};
