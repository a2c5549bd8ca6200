/*
 * Wraps another Backend so that each login first waits for this address's turn from the
 * LoginThrottle, then reports the outcome back to it.
 */
#include "tdsserver/ThrottledBackend.h"

namespace tds {

namespace {

constexpr int kLoginFailed = 18456;

}  // namespace

std::unique_ptr<BackendSession> ThrottledBackend::open(const std::string& login,
                                                       const std::string& password,
                                                       const std::string& database)
{
    if (!throttle_.waitUntil(throttle_.turn(address_)))
        throw sqlengine::SqlError(kLoginFailed, "Login failed for user '" + login + "'.", 14);
    try {
        auto session = inner_.open(login, password, database);
        throttle_.succeeded(address_);
        return session;
    } catch (const sqlengine::SqlError& e) {
        // Only a failed login counts against the address; other errors, such as an unknown
        // database, pass through uncounted.
        if (e.number() == kLoginFailed)
            throttle_.failed(address_);
        throw;
    }
}

}  // namespace tds
