#include "shell/ServerParts.h"

#include "shell/ServerSequencer.h"
#include "shell/TdsEndpoint.h"
#include "clientservice/ClientService.h"
#include "database/LinkDM.h"

ServerParts CreateServerParts(TLinkData& link, QObject* owner)
{
    ClientLink clientLink;
    clientLink.accList = [&link]() -> dataaccess::Connection* {
        return link.AccListDB().isOpen() ? &link.AccListDB() : nullptr;
    };
    clientLink.saPassword = [&link] { return link.SAPassword(); };
    // The account list as the link last reached it, for the log writer's own connection.
    clientLink.logConnectionText = [&link] {
        if (!link.AccListDB().isOpen())
            return QString();
        return TLinkData::BuildConnectionString(link.ServerName(), AccListDBName,
                                                link.SAPassword());
    };
    clientLink.newConnection
        = [&link] { return dataaccess::CreateConnection(link.backend(), link.engineDataDir()); };
    auto* service = new ClientService(std::move(clientLink), owner);
    auto* sequencer = new TServerSequencer(link, *service, owner);
    auto* endpoint = new TTdsEndpoint(link, owner);
    sequencer->SetEndpoint(endpoint);
    return {service, sequencer, endpoint};
}
