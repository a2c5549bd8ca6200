#include "shell/HeadlessRunner.h"
#include "shell/ProcessLimits.h"
#include "shell/SingleInstance.h"
#include "shell/SrvMain.h"
#include "shell/StopSignals.h"
#include "accounts/ContainerCommand.h"
#include "database/LinkDM.h"
#include "common/ConsolePrompter.h"
#include "widgets/QtPrompter.h"
#include "common/ProgramHome.h"
#include "common/ProgramValues.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QTextStream>

#include <cstring>
#include <memory>

namespace {

constexpr int kFinanceTradeEdition = 51;
constexpr int kUsageError = 2;

bool WantsHeadless(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--headless") == 0)
            return true;
    }
    return false;
}

// --home and --headless; false (after telling why) when the command line is not usable.
bool ReadCommandLine(QCoreApplication& app, bool& headless)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("QMXCWSrv"));
    parser.addHelpOption();
    const QCommandLineOption homeOption(QStringLiteral("home"),
                                        QStringLiteral("Program directory (INI files, .mdk files, Data)."),
                                        QStringLiteral("DIR"));
    const QCommandLineOption headlessOption(QStringLiteral("headless"),
                                            QStringLiteral("Run without a window."));
    parser.addOption(homeOption);
    parser.addOption(headlessOption);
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

int RunWindow(QApplication& app)
{
    const QString name = SingleInstanceName(EditionTextsFor(EditionCode).windowClassName);
    if (TSingleInstance::WakeRunningCopy(name))
        return 0;
    TSingleInstance instance(name);
    if (!instance.Listen() && TSingleInstance::WakeRunningCopy(name))
        return 0;
    // The program ends by the closing rule or a stop signal, never because a box shown
    // from the tray was its last visible window.
    app.setQuitOnLastWindowClosed(false);
    QtPrompter prompter;
    InstallPrompter(&prompter);
    TLinkData link;
    InstallLinkData(&link);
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
    form.show();
    const int code = app.exec();
    InstallLinkData(nullptr);
    InstallPrompter(nullptr);
    return code;
}

}  // namespace

int main(int argc, char* argv[])
{
    // "container ..." works on files only: no window system, no GUI application.
    if (argc > 1 && std::strcmp(argv[1], "container") == 0) {
        QCoreApplication app(argc, argv);
        QTextStream out(stdout);
        QTextStream err(stderr);
        return RunContainerCommand(QCoreApplication::arguments().mid(2), out, err);
    }

    EditionCode = kFinanceTradeEdition;
    IsServerMode = true;
    RaiseOpenFileLimit();  // every client connection holds a descriptor
    if (WantsHeadless(argc, argv)) {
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
    if (!ReadCommandLine(app, headless))
        return kUsageError;
    return RunWindow(app);
}
