#pragma once
// What one client, or all of them together, may cost the server. A real client sends its
// handshake at once, reads every reply and keeps one or two connections per machine (a terminal
// server: one or two per user).
#include "clientservice/RecordFrame.h"

#include <QtGlobal>

struct ConnectionLimits {
    // Bytes a connection may buffer without completing a record before it is dropped.
    qsizetype maxBuffered = MaxRecordBytes;
    // Replies not yet taken by the client above which its input is no longer read.
    qint64 maxUnsent = 64 * 1024;
    // Login notices taken from one connection before the others get their turn: each costs a
    // log write, and nothing else holds back a client that sends them (handshakes are held
    // back by their replies, maxUnsent).
    int noticesPerTurn = 16;
    // Log writes waiting for the writer thread above which the sockets wait for it: a disk
    // slower than the logins holds the clients back rather than filling the memory.
    qsizetype maxQueuedLogWrites = 4096;
    // Connections in all and from one address; more are closed as they come.
    int maxConnections = 4096;
    int maxPerAddress = 256;
    // A connection that has not completed a record this long after it came, or after a
    // record began to arrive, is closed.
    int recordTimeLimitMs = 30000;
    // After the listener could not accept (no file descriptors left), it tries again after
    // this pause.
    int acceptRetryMs = 500;
};
