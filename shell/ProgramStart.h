#pragma once
// What both programs share before a window is thought of: --version, the container and
// accounts command lines, the command line of a start, the program directory's lock and
// settings, and the headless server itself.
#include <optional>

class QCoreApplication;

enum class StartShown { Window, InTray };

// Which options a start knows: the window program adds --headless and --tray.
enum class StartOptions { Headless, Window };

inline constexpr int UsageErrorCode = 2;

bool HasArgument(int argc, char* argv[], const char* argument);

// --version, "container ..." and "accounts ...", answered without any window system; also
// fixes the edition. The exit code, or nothing when the program is to start its server.
std::optional<int> RunStartCommand(int argc, char* argv[]);

// Parses --home (and, for the window program, --headless and --tray). False (after telling
// why) when the command line is not usable; --help ends the program here.
bool ReadCommandLine(QCoreApplication& app, StartOptions options, bool& headless,
                     StartShown* shown = nullptr);

class TServerLock;
// Takes the program directory for this copy (tightening Data/), then checks its settings
// files and writes the server file's defaults when missing. False after telling why.
bool TakeProgramDirectory(TServerLock& lock);

// The server without a window on the chosen program directory; the process's exit code.
int RunHeadless(QCoreApplication& app);

// The whole headless program: the start commands, then the server. Runs where no window
// library is linked; options name the help the program gives.
int HeadlessProgramMain(int argc, char* argv[], StartOptions options = StartOptions::Headless);
