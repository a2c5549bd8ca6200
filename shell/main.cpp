#include "accounts/BackupScheduler.h"
#include "clientservice/ClientService.h"
#include "shell/ChineseUi.h"
#include "shell/HeadlessRunner.h"
#include "shell/PrivateFiles.h"
#include "shell/ProcessLimits.h"
#include "shell/SingleInstance.h"
#include "shell/SrvMain.h"
#include "shell/StopSignals.h"
#include "accounts/ContainerCommand.h"
#include "accounts/forms/SrvAccManage.h"
#include "wizard/forms/SysNewAccSet.h"
#include "cli/AccountsCommand.h"
#include "database/LinkDM.h"
#include "common/ConsolePrompter.h"
#include "widgets/QtPrompter.h"
#include "common/ProgramHome.h"
#include "common/ProgramValues.h"
#include "common/ServerLock.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QSystemTrayIcon>
#include <QTextStream>

#include <cstring>
#include <memory>

namespace {

constexpr int kFinanceTradeEdition = 51;
constexpr int kUsageError = 2;

bool HasArgument(int argc, char* argv[], const char* argument)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], argument) == 0)
            return true;
    }
    return false;
}

// Help needs no display: it is answered before any window system is touched.
bool WantsNoDisplay(int argc, char* argv[])
{
    return HasArgument(argc, argv, "--headless") || HasArgument(argc, argv, "--help")
           || HasArgument(argc, argv, "-h");
}

// Without one the window system would end the program inside Qt with a less useful text.
bool DisplayExists()
{
    return qEnvironmentVariableIsSet("QT_QPA_PLATFORM") || qEnvironmentVariableIsSet("DISPLAY")
           || qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
}

enum class StartShown { Window, InTray };

// --home, --headless and --tray; false (after telling why) when the command line is not usable.
bool ReadCommandLine(QCoreApplication& app, bool& headless, StartShown* shown = nullptr)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("QMXCWSrv\n\nAlso: QMXCWSrv container ... and QMXCWSrv accounts ...\n\n")
        + AccountsUsage());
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
    parser.addOption(trayOption);
    parser.addVersionOption();
    if (!parser.parse(app.arguments()) || !parser.positionalArguments().isEmpty()) {
        QTextStream(stderr) << (parser.errorText().isEmpty()
                                    ? QStringLiteral("unexpected argument: ")
                                          + parser.positionalArguments().join(QLatin1Char(' '))
                                    : parser.errorText())
                            << '\n';
        return false;
    }
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(0);
    headless = parser.isSet(headlessOption);
    if (shown)
        *shown = parser.isSet(trayOption) ? StartShown::InTray : StartShown::Window;
    if (parser.isSet(homeOption)) {
        const QString home = parser.value(homeOption);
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
    if (lock.TryAcquire()) {
        const QString data = QDir(ProgramHome()).filePath(QStringLiteral("Data"));
        const QStringList tightened = QDir(data).exists() ? TightenFolder(data) : QStringList();
        if (!tightened.isEmpty())
            QTextStream(stderr) << "made " << tightened.size() << " files and folders in "
                                << QDir::toNativeSeparators(data)
                                << " readable by their owner only\n";
        return true;
    }
    QTextStream(stderr) << "another copy of QMXCWSrv runs on the program directory "
                        << QDir::toNativeSeparators(ProgramHome()) << '\n';
    return false;
}

int RunHeadless(QCoreApplication& app)
{
    TServerLock serverLock(ProgramHome());
    if (!TakeProgramDirectory(serverLock))
        return 1;
    ConsolePrompter prompter;
    if (const std::optional<QString> password = HeadlessSAPassword())
        prompter.queueText(*password);  // one try: a wrong one must not loop forever
    InstallPrompter(&prompter);
    TLinkData link;
    InstallLinkData(&link);
    QTextStream out(stdout);
    THeadlessRunner runner(link, out);
    if (!runner.Begin()) {
        QTextStream(stderr) << "cannot catch SIGINT, SIGTERM and SIGHUP\n";
        return 1;
    }
    TBackupScheduler scheduler(
        link, [&out](const QString& line) { out << line << '\n'
                                                << Qt::flush; },
        [&runner] { return runner.Service().IsListening(); });
    scheduler.Start();
    const int code = app.exec();
    InstallLinkData(nullptr);
    InstallPrompter(nullptr);
    return code;
}

int RunWindow(QApplication& app, StartShown shown)
{
    const QString name = SingleInstanceName(EditionTextsFor(EditionCode).windowClassName);
    if (PrivateRuntimeFolder().isEmpty()) {
        QTextStream(stderr) << "no folder private to this user for the single-instance socket "
                               "(set XDG_RUNTIME_DIR to one)\n";
        return 1;
    }
    TSingleInstance instance(name);
    if (!instance.Listen()) {
        // One window per user: the running copy is brought to the front instead.
        const std::optional<QString> running = TSingleInstance::WakeRunningCopy(name);
        QTextStream(stderr) << "QMXCWSrv already runs with its window for this user"
                            << (running && !running->isEmpty()
                                    ? QStringLiteral(" on the program directory ") + *running
                                    : QString())
                            << (running ? "; it has been brought to the front" : "") << '\n';
        return running ? 0 : 1;
    }
    instance.SetProgramDirectory(QDir::toNativeSeparators(ProgramHome()));
    TServerLock serverLock(ProgramHome());
    if (!TakeProgramDirectory(serverLock))
        return 1;
    // The program ends by the closing rule or a stop signal, never because a box shown
    // from the tray was its last visible window.
    app.setQuitOnLastWindowClosed(false);
    QtPrompter prompter;
    InstallPrompter(&prompter);
    TLinkData link;
    InstallLinkData(&link);
    SetAccManageOpener([&link](QWidget* owner) { ShowAccManage(link, owner); });
    SetNewAccSetOpener(&ShowNewAccSetWizard);
    TSrvMainForm form(link);
    prompter.setOwner(&form);
    QObject::connect(&instance, &TSingleInstance::restoreRequested, &form,
                     &TSrvMainForm::WMRestoreServer);
    QObject::connect(
        &form, &TSrvMainForm::exitAgreed, &app, [] { QCoreApplication::exit(0); },
        Qt::QueuedConnection);
    TStopSignals stopSignals;
    if (!stopSignals.Catch()) {
        QTextStream(stderr) << "cannot catch SIGINT, SIGTERM and SIGHUP\n";
        return 1;
    }
    QObject::connect(&stopSignals, &TStopSignals::stopRequested, &form,
                     &TSrvMainForm::StopForSignal);
    // Minimised with a tray icon, the window leaves the task bar and waits in the tray.
    if (shown == StartShown::InTray && QSystemTrayIcon::isSystemTrayAvailable())
        form.showMinimized();
    else
        form.show();
    TBackupScheduler scheduler(
        link,
        [&form](const QString& line) {
            QTextStream(stderr) << line << '\n';
            form.ShowAutoBackupLine(line);
        },
        [&form] { return form.Service().IsListening(); });
    scheduler.Start();
    const int code = app.exec();
    InstallLinkData(nullptr);
    InstallPrompter(nullptr);
    return code;
}

}  // namespace

int main(int argc, char* argv[])
{
    CreateFilesOwnerOnly();  // account sets and the password hash are for this user alone
    QCoreApplication::setApplicationVersion(QStringLiteral(QMX_VERSION));
    // Answered before any application object: no display is needed to tell the version.
    if (HasArgument(argc, argv, "--version")) {
        QTextStream(stdout) << "QMXCWSrv " << QMX_VERSION << '\n';
        return 0;
    }

    // "container ..." works on files only: no window system, no GUI application.
    if (argc > 1 && std::strcmp(argv[1], "container") == 0) {
        QCoreApplication app(argc, argv);
        QTextStream out(stdout);
        QTextStream err(stderr);
        return RunContainerCommand(QCoreApplication::arguments().mid(2), out, err);
    }

    EditionCode = kFinanceTradeEdition;
    IsServerMode = true;
    if (argc > 1 && std::strcmp(argv[1], "accounts") == 0) {
        QCoreApplication app(argc, argv);
        QTextStream out(stdout);
        QTextStream err(stderr);
        return RunAccountsCommand(QCoreApplication::arguments().mid(2), out, err);
    }
    RaiseOpenFileLimit();  // every client connection holds a descriptor
    if (WantsNoDisplay(argc, argv)) {
        // The plain event dispatcher serves many client sockets faster than the GLib one.
        qputenv("QT_NO_GLIB", "1");
        QCoreApplication app(argc, argv);
        bool headless = true;
        if (!ReadCommandLine(app, headless))
            return kUsageError;
        return RunHeadless(app);
    }
    if (!DisplayExists()) {
        QTextStream(stderr) << "QMXCWSrv: no display to show the window on; start it with "
                               "--headless\n";
        return 1;
    }
    QApplication app(argc, argv);
    UseChineseUi(app);
    bool headless = false;
    StartShown shown = StartShown::Window;
    if (!ReadCommandLine(app, headless, &shown))
        return kUsageError;
    return RunWindow(app, shown);
}
