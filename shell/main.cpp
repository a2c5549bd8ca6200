// The window program: the main window with its tray icon; without a display, or with
// --headless, the same server as the headless program.
#include "accounts/BackupScheduler.h"
#include "accounts/forms/SrvAccManage.h"
#include "accounts/forms/SrvAutoBackup.h"
#include "clientservice/ClientService.h"
#include "shell/ClientLogins.h"
#include "common/EventDispatcher.h"
#include "common/ProgramHome.h"
#include "common/ProgramValues.h"
#include "common/ServerLock.h"
#include "database/LinkDM.h"
#include "shell/ChineseUi.h"
#include "shell/EventGuard.h"
#include "shell/ProgramStart.h"
#include "shell/SingleInstance.h"
#include "shell/SrvMain.h"
#include "shell/StopSignals.h"
#include "widgets/QtPrompter.h"
#include "wizard/forms/SysNewAccSet.h"

#include <QApplication>
#include <QDir>
#include <QSystemTrayIcon>
#include <QTextStream>

namespace {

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
    SetAutoBackupOpener([&link](QWidget* owner) { ShowAutoBackupSettings(link, owner); });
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
    scheduler.SetHasClients(ClientLoginsInUse());
    scheduler.Start();
    const int code = app.exec();
    InstallLinkData(nullptr);
    InstallPrompter(nullptr);
    return code;
}

}  // namespace

int main(int argc, char* argv[])
{
    if (WantsNoDisplay(argc, argv))
        return HeadlessProgramMain(argc, argv, StartOptions::Window);
    if (const std::optional<int> code = RunStartCommand(argc, argv))
        return *code;
    if (!DisplayExists()) {
        QTextStream(stderr) << "QMXCWSrv: no display to show the window on; start it with "
                               "--headless\n";
        return 1;
    }
    PreferPlainEventDispatcher();
    TGuardedApplication<QApplication> app(argc, argv);
    UseChineseUi(app);
    bool headless = false;
    StartShown shown = StartShown::Window;
    if (!ReadCommandLine(app, StartOptions::Window, headless, &shown))
        return UsageErrorCode;
    return RunWindow(app, shown);
}
