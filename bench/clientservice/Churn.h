#pragma once
// A long churn of clients against the service: each of `clients` connects, shakes hands, sends
// a login notice and disconnects, again and again for `seconds`. Every 10 s the service's
// resident memory and the time a fresh client waits for its handshake are sampled and written
// as CSV; at the end every row must be written and none left open.
#include <string>

int RunChurn(int clients, double seconds, const std::string& csvPath, const std::string& workDir);
