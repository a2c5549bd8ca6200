#include "shell/HeadlessRunner.h"
#include "shell/ProcessLimits.h"
#include "shell/SingleInstance.h"
#include "shell/SrvMain.h"
#include "shell/StopSignals.h"
#include "accounts/ContainerCommand.h"
#include "accounts/forms/SrvAccManage.h"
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
#include <QCryptographicHash>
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

enum class StartShown { Window, InTray };

// --home, --headless and --tray; false (after telling why) when the command line is not usable.
bool ReadCommandLine(QCoreApplication& app, bool& headless, StartShown* shown = nullptr)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("QMXCWSrv\n\nAlso: QMXCWSrv container ... and QMXCWSrv accounts ...\n\n")
        + AccountsUsage());
    parser.addHelpOption();
    const QCommandLineOption homeOption(QStringLiteral("home"),
                                        QStringLiteral("Program directory (INI files, .mdk files, Data)."),
                                        QStringLiteral("DIR"));
    const QCommandLineOption headlessOption(QStringLiteral("headless"),
                                            QStringLiteral("Run without a window."));
    const QCommandLineOption trayOption(QStringLiteral("tray"),
                                        QStringLiteral("Start with the window hidden in the tray."));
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

int RunHeadless(QCoreApplication& app)
{
    // A second copy on the same program directory would fight over its databases.
    const QByteArray home =
        QCryptographicHash::hash(ProgramHome().toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    TSingleInstance instance(SingleInstanceName(EditionTextsFor(EditionCode).windowClassName)
                             + QStringLiteral("-headless-") + QString::fromLatin1(home));
    if (!instance.Listen()) {
        QTextStream(stderr) << "another copy runs on " << ProgramHome() << '\n';
        return 1;
    }
    // Tells the account commands of the command line that a server works on this directory.
    TServerLock serverLock(ProgramHome());
    serverLock.TryAcquire();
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
    const int code = app.exec();
    InstallLinkData(nullptr);
    InstallPrompter(nullptr);
    return code;
}

int RunWindow(QApplication& app, StartShown shown)
{
    const QString name = SingleInstanceName(EditionTextsFor(EditionCode).windowClassName);
    if (TSingleInstance::WakeRunningCopy(name))
        return 0;
    TSingleInstance instance(name);
    if (!instance.Listen() && TSingleInstance::WakeRunningCopy(name))
        return 0;
    TServerLock serverLock(ProgramHome());
    serverLock.TryAcquire();
    // The program ends by the closing rule or a stop signal, never because a box shown
    // from the tray was its last visible window.
    app.setQuitOnLastWindowClosed(false);
    QtPrompter prompter;
    InstallPrompter(&prompter);
    TLinkData link;
    InstallLinkData(&link);
    SetAccManageOpener([&link](QWidget* owner) { ShowAccManage(link, owner); });
    TSrvMainForm form(link);
    prompter.setOwner(&form);
    QObject::connect(&instance, &TSingleInstance::restoreRequested, &form,
                     &TSrvMainForm::WMRestoreServer);
    QObject::connect(&form, &TSrvMainForm::exitAgreed, &app, [] { QCoreApplication::exit(0); },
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
    const int code = app.exec();
    InstallLinkData(nullptr);
    InstallPrompter(nullptr);
    return code;
}

}  // namespace

int main(int argc, char* argv[])
{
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
    QApplication app(argc, argv);
    bool headless = false;
    StartShown shown = StartShown::Window;
    if (!ReadCommandLine(app, headless, &shown))
        return kUsageError;
    return RunWindow(app, shown);
}
