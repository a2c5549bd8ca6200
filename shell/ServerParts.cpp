#include "shell/ServerParts.h"

#include "shell/ServerSequencer.h"
#include "shell/TdsEndpoint.h"
#include "clientservice/ClientService.h"
#include "clientservice/ServiceThread.h"
#include "database/LinkDM.h"

namespace {

// Read on the service's thread: only what the link publishes for other threads, never the
// window's own connections.
ClientLink ServiceLink(TLinkData& link)
{
    ClientLink clientLink;
    clientLink.saPassword = [&link] { return link.Published().password; };
    // The text holds the password: it is never shown or written.
    clientLink.logConnectionText = [&link] {
        const TLinkData::PublishedState state = link.Published();
        if (!state.accListOpen)
            return QString();
        return TLinkData::BuildConnectionString(state.serverName, AccListDBName, state.password);
    };
    clientLink.newConnection = [backend = link.backend(), dir = link.engineDataDir()] {
        return dataaccess::CreateConnection(backend, dir);
    };
    return clientLink;
}

}  // namespace

ServerParts CreateServerParts(TLinkData& link, QObject* owner)
{
    auto* host = new ClientServiceThread(ServiceLink(link));
    ClientService* service = &host->Service();
    auto* sequencer = new TServerSequencer(link, *service, owner);
    auto* endpoint = new TTdsEndpoint(link, owner);
    sequencer->SetEndpoint(endpoint);
    // Children go in the order they came: the service ends after the parts that call it.
    host->setParent(owner);
    return {service, host, sequencer, endpoint};
}
