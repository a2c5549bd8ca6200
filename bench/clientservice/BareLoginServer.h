#pragma once
// The reference for login cycles: what a careful hand-written server reaches on this machine.
// One epoll loop, no Qt: it frames and decodes the same records, answers the handshake and
// writes the same open and closed rows into a T_ClientLog of plain SQLite (WAL,
// synchronous=FULL) with prepared statements, the writes of 5 ms in one durable commit.
// Prints "port N", then answers "count" (rows written) and "open" (rows still open) on stdin
// until it ends.
#include <string>

int RunBareLoginServer(const std::string& file);
