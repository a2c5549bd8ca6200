/*
 * Storage and start values for the program-wide values the header declares.
 */
#include "common/ProgramValues.h"

int EditionCode = 51;
bool IsServerMode = true;
std::atomic<int> ActiveCount = 0;
