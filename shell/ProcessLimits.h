#pragma once
// Raises the process's open-file limit to its hard limit, so the client service can hold as
// many connections as the system lets this user have. False when the limit cannot be read
// or raised.
bool RaiseOpenFileLimit();
