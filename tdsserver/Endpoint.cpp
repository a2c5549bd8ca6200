#include "tdsserver/Endpoint.h"

#include "tdsserver/EngineBackend.h"
#include "tdsserver/Listener.h"

namespace tds {

struct Endpoint::Parts {
    Parts(const std::string& dataDir, ListenerSettings settings) : backend(dataDir), listener(backend, std::move(settings)) {}
    EngineBackend backend;
    Listener listener;
};

namespace {

ListenerSettings listenerSettings(EndpointSettings settings)
{
    ListenerSettings out;
    out.address = std::move(settings.address);
    out.port = settings.port;
    out.allows = std::move(settings.allows);
    return out;
}

}  // namespace

Endpoint::Endpoint(const std::string& engineDataDir, EndpointSettings settings)
    : parts_(std::make_unique<Parts>(engineDataDir, listenerSettings(std::move(settings))))
{
}

Endpoint::~Endpoint() = default;

bool Endpoint::start()
{
    return parts_->listener.start();
}

const std::string& Endpoint::error() const
{
    return parts_->listener.error();
}

bool Endpoint::listening() const
{
    return parts_->listener.listening();
}

std::uint16_t Endpoint::port() const
{
    return parts_->listener.port();
}

}  // namespace tds
