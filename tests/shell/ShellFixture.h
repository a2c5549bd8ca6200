#pragma once
// Helpers of the shell tests: free loopback ports, waiting on the event loop, a client that
// speaks the wire record.
#include "WaitUntil.h"
#include "WireClient.h"

#include <QtGlobal>

// A port nothing listens on right now.
quint16 FreePort();
