// The server program: the client service without a window, the account-set and container
// command lines. Links no window library, so a server needs no desktop installed.
#include "shell/ProgramStart.h"

int main(int argc, char* argv[])
{
    return HeadlessProgramMain(argc, argv);
}
