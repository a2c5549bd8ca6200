#pragma once
// The client service and the sequencer that starts it, wired to the database link in one
// place for the main window and the headless mode alike.
#include <QObject>

class ClientService;
class TLinkData;
class TServerSequencer;
class TTdsEndpoint;

struct ServerParts {
    ClientService* service;
    TServerSequencer* sequencer;
    TTdsEndpoint* endpoint;  // the database endpoint, started and stopped by the sequencer
};

// Both objects are children of `owner`; `link` must outlive them.
ServerParts CreateServerParts(TLinkData& link, QObject* owner);
