#pragma once
// The client service on the embedded engine in a data directory of its own: prints
// "port N", then answers "count" with the login rows written so far and "open" with the rows
// still open and "memory" with the heap in use, the heap free and SQLite's share in KiB,
// until stdin ends.
#include <string>

int RunServiceHost(int argc, char** argv, const std::string& dataDir);
