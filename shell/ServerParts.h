#pragma once
// The client service and the sequencer that starts it, wired to the database link in one
// place for the main window and the headless mode alike.
#include <QObject>

class ClientService;
class ClientServiceThread;
class TLinkData;
class TServerSequencer;
class TTdsEndpoint;

struct ServerParts {
    ClientService* service;
    // Where the window and the headless log take the service's count and lines.
    ClientServiceThread* serviceThread;
    TServerSequencer* sequencer;
    TTdsEndpoint* endpoint;  // the database endpoint, started and stopped by the sequencer
};

// Every part is a child of `owner`; `link` must outlive them. The service runs on a thread of
// its own.
ServerParts CreateServerParts(TLinkData& link, QObject* owner);
