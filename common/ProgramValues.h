#pragma once
#include <atomic>
// Program-wide values, set once by the entry routine before any window exists.

// 51: finance-trade edition (财贸); 1: trade edition (商贸).
extern int EditionCode;
// True inside the server program; selects the login INI file name.
extern bool IsServerMode;
// Active client connections as the server counts them; set on the client service's thread.
extern std::atomic<int> ActiveCount;
