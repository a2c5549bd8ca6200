#pragma once
// One command of "QMXCWSrv accounts": its name, its arguments for the usage text, whether it
// changes account sets, and the function that runs it.
#include <QString>
#include <QStringList>

class TCliContext;

// Exit status of every command.
inline constexpr int ExitDone = 0;
inline constexpr int ExitRefused = 1;  // refused or failed; the reason is on standard error
inline constexpr int ExitUsage = 2;

enum class TCommandKind {
    Reads,    // answers while a server runs on the program directory
    Changes,  // refused while a server runs there
};

struct TCliCommand {
    const char* Name;
    const char* Arguments;  // for the usage text, e.g. "CODE NAME"
    const char* Summary;
    TCommandKind Kind;
    int MinArgs;  // words after the name, checked before anything is opened
    int MaxArgs;  // -1: no limit
    // args are the words after the command's name. Answers the exit status.
    int (*Run)(TCliContext& context, const QStringList& args);
};

// "usage: QMXCWSrv accounts [--home DIR] NAME ARGUMENTS".
QString CommandUsage(const TCliCommand& command);
