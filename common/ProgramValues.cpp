#include "common/ProgramValues.h"

int EditionCode = 51;
bool IsServerMode = true;
int ActiveCount = 0;
