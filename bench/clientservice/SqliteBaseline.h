#pragma once
// The reference for the log writes: durable single-row inserts into plain SQLite
// (WAL, synchronous=FULL), one transaction each. Answers inserts per second.
#include <string>

double SqliteInsertsPerSecond(const std::string& file, double seconds);
