/*
 * Parses the words after "accounts", finds the named command in the list built from CommandList.h
 * and runs it through a TCliContext after a fixed series of checks. Leading options set the
 * program home or ask for help, the first other word names the command, and the remaining words
 * are its arguments. Before Run is called, the program directory must exist, this process must
 * become its owner and the settings files must be readable. Next, a changing command needs no
 * running server, and then the account list must connect. TCreatedFolders notes which of Data,
 * Temp and Backup were absent beforehand, so a command that does not end in ExitDone removes those
 * it left empty.
 */
#include "cli/AccountsCommand.h"

#include "cli/Commands.h"
#include "cli/ProgramDirectoryOwner.h"
#include "common/ConfigFiles.h"
#include "common/ProgramHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

// Each QMX_CLI_COMMAND line of CommandList.h expands to the address of its command, so the array
// keeps the list's order, which is also the order of the usage text.
const TCliCommand* const Commands[] = {
#define QMX_CLI_COMMAND(variable) &variable,
#include "cli/CommandList.h"
#undef QMX_CLI_COMMAND
};

// Linear search by exact, case-sensitive name; answers nullptr when no command has that name.
const TCliCommand* FindCommand(const QString& name)
{
    for (const TCliCommand* command : Commands) {
        if (name == QLatin1String(command->Name))
            return command;
    }
    return nullptr;
}

// The folders a command may create in the program directory; a failed one removes those it
// created while they are still empty.
class TCreatedFolders {
public:
    // The snapshot is taken before the command runs, so only folders absent at this moment can
    // ever be removed.
    TCreatedFolders()
    {
        for (const char* name : {"Data", "Temp", "Backup"}) {
            const QString path = QDir(ProgramHome()).filePath(QLatin1String(name));
            if (!QFileInfo::exists(path))
                FMissing << path;
        }
    }
    int Keep(int status) const
    {
        // rmdir removes only empty directories, so a folder the failed command has filled stays in
        // place.
        if (status != ExitDone)
            for (const QString& path : FMissing)
                QDir().rmdir(path);
        return status;
    }

private:
    QStringList FMissing;
};

bool IsHelp(const QString& word)
{
    return word == QLatin1String("--help") || word == QLatin1String("-h");
}

int Usage(QTextStream& stream, int status, const QString& problem = QString())
{
    if (!problem.isEmpty())
        stream << problem << '\n';
    stream << AccountsUsage();
    stream.flush();
    return status;
}

}  // namespace

QString AccountsUsage()
{
    // Each command gets a line such as "  rename CODE NAME" padded to 22 characters and then its
    // summary; leftJustified pads but does not cut a longer name.
    QString text = QStringLiteral("usage: QMXCWSrv accounts [--home DIR] COMMAND [ARGUMENTS]\n\n");
    for (const TCliCommand* command : Commands) {
        QString line = QLatin1String(command->Name);
        if (*command->Arguments)
            line += QLatin1Char(' ') + QString::fromUtf8(command->Arguments);
        text += QStringLiteral("  ") + line.leftJustified(22) + QLatin1Char(' ')
                + QString::fromUtf8(command->Summary) + QLatin1Char('\n');
    }
    text += QStringLiteral(
        "\n--home DIR  the program directory (default: the one the server uses)\n"
        "The administrator password of the account set comes from the environment variable\n"
        "QMXCWSRV_ADMIN_PASSWORD when it is set, otherwise from a prompt on the terminal.\n"
        "Commands that change account sets are refused while a server runs on the directory.\n"
        "Exit status: 0 done, 1 refused or failed (the reason on standard error), 2 usage.\n");
    return text;
}

int RunAccountsCommand(const QStringList& args, QTextStream& out, QTextStream& err)
{
    QStringList words = args;
    // The default is set before the options are read, so a --home given later overrides it, and
    // with repeated --home options the last one wins.
    SetProgramHome(CommandLineDefaultHome());
    // Options are read only while words start with '-'. A bare "--home" with no word after it
    // falls through to "unknown option".
    while (!words.isEmpty() && words.first().startsWith(QLatin1Char('-'))) {
        const QString option = words.takeFirst();
        if (IsHelp(option))
            return Usage(out, ExitDone);
        if (option == QLatin1String("--home") && !words.isEmpty()) {
            SetProgramHome(words.takeFirst());
        } else if (option.startsWith(QLatin1String("--home="))) {
            // mid(7) skips the seven characters of "--home=".
            SetProgramHome(option.mid(7));
        } else {
            return Usage(err, ExitUsage, QStringLiteral("unknown option: ") + option);
        }
    }
    if (words.isEmpty())
        return Usage(err, ExitUsage);
    const QString name = words.takeFirst();
    const TCliCommand* command = FindCommand(name);
    if (!command)
        return Usage(err, ExitUsage, QStringLiteral("unknown command: ") + name);

    // Help is recognised only as the first argument, and it is checked before the argument counts,
    // so "create --help" answers even though create needs six words.
    if (!words.isEmpty() && IsHelp(words.first())) {
        out << CommandUsage(*command) << QString::fromUtf8(command->Summary) << '\n';
        out.flush();
        return ExitDone;
    }
    TCliContext context(out, err);
    // A MaxArgs of -1 means there is no upper limit; the counts are checked before anything is
    // opened.
    if (words.size() < command->MinArgs
        || (command->MaxArgs >= 0 && words.size() > command->MaxArgs))
        return context.Usage(*command);
    if (!QDir(ProgramHome()).exists())
        return context.Refuse(QStringLiteral("程序目录不存在：") + ProgramHome());
    if (const std::optional<QString> problem
        = BecomeOwnerOf(ProgramHome(), QCoreApplication::arguments()))
        return context.Refuse(*problem);
    // Defaults in place of settings it could not read would open the wrong databases.
    if (const QStringList unreadable = UnreadableSettingsFiles(); !unreadable.isEmpty())
        return context.Refuse(unreadable.join(QLatin1Char('\n')));
    // Constructed only after the ownership and settings checks, so any later failure can undo the
    // folders.
    const TCreatedFolders created;
    // Commands that only read skip this check and may run beside a server.
    if (command->Kind == TCommandKind::Changes && !context.NoServerRuns())
        return ExitRefused;
    if (!context.ConnectAccountList())
        return created.Keep(ExitRefused);
    // Keep passes the command's status through unchanged after any cleanup.
    return created.Keep(command->Run(context, words));
}
