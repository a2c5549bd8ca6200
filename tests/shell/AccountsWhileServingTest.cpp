// The account commands of the command line beside a running headless server on the same
// program directory: reading answers, changing is refused until the server has ended.
#include "ShellFixture.h"
#include "TempHome.h"
#include "common/ConfigFiles.h"
#include "common/ProgramHome.h"
#include "common/ProgramValues.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace {

// Runs the program's accounts command on the home and waits up to a minute; the caller owns the
// returned process. The admin password variable is set to empty in the child's environment.
QProcess* Accounts(const TempHome& home, const QStringList& args)
{
    auto* process = new QProcess;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QMXCWSRV_ADMIN_PASSWORD"), QString());
    process->setProcessEnvironment(environment);
    process->start(QStringLiteral(QMX_BIN_DIR "/QMXCWSrv"),
                   QStringList {"accounts", "--home", home.path()} + args);
    process->waitForFinished(60000);
    return process;
}

}  // namespace

TEST(AccountsWhileServing, ChangesWaitUntilTheServerHasEnded)
{
    TempHome home;
    home.copyShippedFiles();
    EditionCode = 51;
    IsServerMode = true;
    SetProgramHome(home.path());
    ASSERT_TRUE(WriteServerPort(FreePort()));

    QProcess server;
    server.start(QStringLiteral(QMX_BIN_DIR "/QMXCWSrv"),
                 {QStringLiteral("--headless"), QStringLiteral("--home"), home.path()});
    QByteArray out;
    // The wait also ends if the server exits, so a failed start is reported with its error output
    // instead of after the full minute.
    ASSERT_TRUE(WaitUntil(
        [&] {
            out += server.readAllStandardOutput();
            return out.contains("started on port") || server.state() == QProcess::NotRunning;
        },
        60000));
    ASSERT_TRUE(out.contains("started on port")) << server.readAllStandardError().toStdString();

    // While the server runs, listing answers normally, but deleting is refused with exit code 1.
    // The refusal message says the server program is using the program directory.
    std::unique_ptr<QProcess> list(Accounts(home, {"list"}));
    EXPECT_EQ(list->exitCode(), 0);
    EXPECT_EQ(list->readAllStandardOutput(), "Sample\t财务例子账\tlisted\n");
    std::unique_ptr<QProcess> refused(Accounts(home, {"delete", "Sample"}));
    EXPECT_EQ(refused->exitCode(), 1);
    EXPECT_TRUE(
        QString::fromUtf8(refused->readAllStandardError()).contains("服务器程序正在使用程序目录"));

    // Only after the server has ended does the same delete succeed with code 0.
    server.terminate();
    ASSERT_TRUE(server.waitForFinished(60000));
    std::unique_ptr<QProcess> done(Accounts(home, {"delete", "Sample"}));
    EXPECT_EQ(done->exitCode(), 0) << done->readAllStandardError().toStdString();
    // The global program home is cleared so later tests do not inherit it.
    SetProgramHome(QString());
}
