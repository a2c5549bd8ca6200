/*
 * Runs the steps that every start shares before any window exists. RunStartCommand answers
 * --version and the container and accounts command lines, giving their exit code, or nothing when
 * a server is to start. ReadCommandLine then parses the start's options and program directory,
 * TakeProgramDirectory locks that directory and closes its Data folder, and RunHeadless drives the
 * server without a window. HeadlessProgramMain chains them in that order. The umask is set before
 * anything creates a file, and the edition and server mode are set before the accounts command and
 * the server run.
 */
#include "shell/ProgramStart.h"

#include "accounts/BackupScheduler.h"
#include "accounts/ContainerCommand.h"
#include "cli/AccountsCommand.h"
#include "clientservice/ClientService.h"
#include "shell/ClientLogins.h"
#include "common/ConsolePrompter.h"
#include "common/ProgramHome.h"
#include "common/ProgramValues.h"
#include "common/ServerLock.h"
#include "database/LinkDM.h"
#include "shell/EventGuard.h"
#include "shell/HeadlessRunner.h"
#include "shell/PrivateFiles.h"
#include "shell/ProcessLimits.h"
#include "shell/StartSettings.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

#include <cstring>

namespace {

constexpr int kFinanceTradeEdition = 51;

QString ProgramName()
{
    // The running executable's file name without its folder, so the help names the program by the
    // file that was started.
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

}  // namespace

bool HasArgument(int argc, char* argv[], const char* argument)
{
    // Starts at 1 to skip the program path. Only an exact match counts, so "--version=x" or "-v"
    // do not.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], argument) == 0)
            return true;
    }
    return false;
}

std::optional<int> RunStartCommand(int argc, char* argv[])
{
    // Set before every branch below, so any file that a command or the server creates is
    // owner-only.
    CreateFilesOwnerOnly();  // account sets and the password hash are for this user alone
    QCoreApplication::setApplicationVersion(QStringLiteral(QMX_VERSION));
    // Answered before any application object: no display is needed to tell the version.
    if (HasArgument(argc, argv, "--version")) {
        QTextStream(stdout) << "QMXCWSrv " << QMX_VERSION << '\n';
        return 0;
    }

    // "container ..." works on files only.
    if (argc > 1 && std::strcmp(argv[1], "container") == 0) {
        // The application object is made only so arguments() can be used. mid(2) drops the program
        // and the word "container".
        QCoreApplication app(argc, argv);
        QTextStream out(stdout);
        QTextStream err(stderr);
        return RunContainerCommand(QCoreApplication::arguments().mid(2), out, err);
    }

    // The container command has already returned, so only the accounts command and the server
    // start get these values.
    EditionCode = kFinanceTradeEdition;
    IsServerMode = true;
    if (argc > 1 && std::strcmp(argv[1], "accounts") == 0) {
        QCoreApplication app(argc, argv);
        QTextStream out(stdout);
        QTextStream err(stderr);
        return RunAccountsCommand(QCoreApplication::arguments().mid(2), out, err);
    }
    // The result is ignored: with a lower limit the server still starts, only with fewer possible
    // connections.
    RaiseOpenFileLimit();  // every client connection holds a descriptor
    // No exit code, so the caller goes on to make its application object and start the server.
    return std::nullopt;
}

bool ReadCommandLine(QCoreApplication& app, StartOptions options, bool& headless, StartShown* shown)
{
    QCommandLineParser parser;
    // Besides the start options, the help names the two command families and shows the accounts
    // usage.
    parser.setApplicationDescription(ProgramName() + QStringLiteral("\n\nAlso: ") + ProgramName()
                                     + QStringLiteral(" container ... and ") + ProgramName()
                                     + QStringLiteral(" accounts ...\n\n") + AccountsUsage());
    parser.addHelpOption();
    const QCommandLineOption homeOption(
        QStringLiteral("home"), QStringLiteral("Program directory (INI files, .mdk files, Data)."),
        QStringLiteral("DIR"));
    const QCommandLineOption headlessOption(QStringLiteral("headless"),
                                            QStringLiteral("Run without a window."));
    const QCommandLineOption trayOption(
        QStringLiteral("tray"), QStringLiteral("Start with the window hidden in the tray."));
    parser.addOption(homeOption);
    parser.addOption(headlessOption);
    // --tray is known only to the window program. For the headless one it is an unknown option,
    // and parsing fails.
    if (options == StartOptions::Window)
        parser.addOption(trayOption);
    parser.addVersionOption();
    // A positional argument is refused as well, with its own message, because the parser reports
    // no error for it. For example, "prog foo bar" prints "unexpected argument: foo bar".
    if (!parser.parse(app.arguments()) || !parser.positionalArguments().isEmpty()) {
        QTextStream(stderr) << (parser.errorText().isEmpty()
                                    ? QStringLiteral("unexpected argument: ")
                                          + parser.positionalArguments().join(QLatin1Char(' '))
                                    : parser.errorText())
                            << '\n';
        return false;
    }
    // showHelp prints the help and ends the process with code 0, so nothing below runs.
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(0);
    // The headless program is always headless; the window program is headless only with
    // --headless.
    headless = options == StartOptions::Headless || parser.isSet(headlessOption);
    // --tray counts only in the window program. In every other case the window is shown.
    if (shown)
        *shown = options == StartOptions::Window && parser.isSet(trayOption) ? StartShown::InTray
                                                                             : StartShown::Window;
    if (parser.isSet(homeOption)) {
        const QString home = parser.value(homeOption);
        // mkpath also succeeds when the folder already exists, so only a path that cannot be
        // created fails.
        if (!QDir().mkpath(home)) {
            QTextStream(stderr) << "cannot use the program directory " << home << '\n';
            return false;
        }
        SetProgramHome(home);
    }
    return true;
}

// A second copy on the same program directory, in either mode, would fight over its
// databases. The lock also tells the account commands that a server works there.
bool TakeProgramDirectory(TServerLock& lock)
{
    QTextStream err(stderr);
    // There is no retry: a second copy fails at once instead of waiting for the lock.
    if (!lock.TryAcquire()) {
        err << "another copy of QMXCWSrv runs on the program directory "
            << QDir::toNativeSeparators(ProgramHome()) << '\n';
        return false;
    }
    const QString data = QDir(ProgramHome()).filePath(QStringLiteral("Data"));
    // A missing Data folder is skipped, not created. A folder made later is already owner-only
    // through the umask.
    const QStringList tightened = QDir(data).exists() ? TightenFolder(data) : QStringList();
    if (!tightened.isEmpty())
        err << "made " << tightened.size() << " files and folders in "
            << QDir::toNativeSeparators(data) << " readable by their owner only\n";
    // Reached only with the lock held, so the settings files are not written while another copy
    // works on the same directory.
    return PrepareSettingsFiles(err);
}

int RunHeadless(QCoreApplication& app)
{
    // Lives until this function returns, so the lock covers the whole event loop.
    TServerLock serverLock(ProgramHome());
    if (!TakeProgramDirectory(serverLock))
        return 1;
    // The password is queued before the prompter is installed, so the first password question
    // receives it.
    ConsolePrompter prompter;
    if (const std::optional<QString> password = HeadlessSAPassword())
        prompter.queueText(*password);  // one try: a wrong one must not loop forever
    InstallPrompter(&prompter);
    TLinkData link;
    InstallLinkData(&link);
    QTextStream out(stdout);
    // When the signal handlers cannot be set, the program ends with 1 before the event loop
    // starts.
    THeadlessRunner runner(link, out);
    if (!runner.Begin()) {
        QTextStream(stderr) << "cannot catch SIGINT, SIGTERM and SIGHUP\n";
        return 1;
    }
    // Each scheduler line goes to stdout and is flushed at once. Whether clients can be served is
    // asked of the runner's service at the time of the call.
    TBackupScheduler scheduler(
        link, [&out](const QString& line) { out << line << '\n'
                                                << Qt::flush; },
        [&runner] { return runner.Service().IsListening(); });
    // This is set once before Start; nothing here tells the scheduler about later changes.
    scheduler.SetHasClients(ClientLoginsInUse());
    scheduler.Start();
    // Blocks until the event loop exits; the loop's code becomes the process's exit code.
    const int code = app.exec();
    // Cleared in reverse order of installation, before the local link and prompter are destroyed,
    // so no installed pointer outlives its object.
    InstallLinkData(nullptr);
    InstallPrompter(nullptr);
    return code;
}

int HeadlessProgramMain(int argc, char* argv[], StartOptions options)
{
    // An exit code from a start command ends the program before any event loop exists.
    if (const std::optional<int> code = RunStartCommand(argc, argv))
        return *code;
    // The plain event dispatcher serves many client sockets faster than the GLib one.
    qputenv("QT_NO_GLIB", "1");
    // Must come after qputenv, because the event dispatcher is chosen when the application object
    // is made.
    TGuardedApplication<QCoreApplication> app(argc, argv);
    // Not read afterwards: this program runs headless whatever the options say.
    bool headless = true;
    if (!ReadCommandLine(app, options, headless))
        return UsageErrorCode;
    return RunHeadless(app);
}
