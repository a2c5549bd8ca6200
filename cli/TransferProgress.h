#pragma once
// Backup and restore steps on the terminal's progress line, one line per step.
#include "accounts/AccountTransfer.h"

class TProgressLine;

TTransferProgressFn TerminalTransferProgress(TProgressLine& line);
