#pragma once
// A query of several seconds in one connection, short queries in twenty others: the short
// queries' latency and a new connection's login time, once alone and once beside the long query.
#include "Workloads.h"

namespace benchtds {

struct LoginTimes {
    int logins = 0;
    double p50Ms = 0;
    double maxMs = 0;
};

struct ContentionResult {
    int longQueryOuterRows = 0;   // the long query counts 100,000 x this many rows
    double longQuerySeconds = 0;  // one run of the long query alone
    int longQueriesRun = 0;       // beside the short ones
    Summary alone;
    Summary beside;
    LoginTimes loginsAlone;
    LoginTimes loginsBeside;
};

struct ContentionSettings {
    int shortClients = 20;
    double seconds = 10;
    double longQueryAim = 4;  // seconds one long query should take alone
    int rows = 100000;
};

ContentionResult measureContention(const Environment& env, const Target& target,
                                   const ContentionSettings& settings);

}  // namespace benchtds
