#pragma once
// One connection's view of the backend with its logins slowed by the address's failures
// (LoginThrottle): the wait is the connection's own, never the listener's.
#include "tdsserver/Backend.h"
#include "tdsserver/LoginThrottle.h"

#include <string>

namespace tds {

class ThrottledBackend : public Backend {
public:
    ThrottledBackend(Backend& inner, LoginThrottle& throttle, std::string address)
        : inner_(inner),
          throttle_(throttle),
          address_(std::move(address))
    {
    }

    // Waits for the address's turn, then logs in; the outcome is counted for the address.
    // SqlError 18456 also when the endpoint stops during the wait.
    std::unique_ptr<BackendSession> open(const std::string& login, const std::string& password,
                                         const std::string& database) override;

private:
    Backend& inner_;
    LoginThrottle& throttle_;
    std::string address_;
};

}  // namespace tds
