// The real program, headless, on a fresh program directory: it provisions, listens, answers a
// client, records its login and closes the row on SIGTERM.
#include "shell/HeadlessRunner.h"
#include "ShellFixture.h"
#include "ProvisionHome.h"
#include "database/Provisioning.h"
#include "TempHome.h"
#include "common/ConfigFiles.h"
#include "common/ProgramHome.h"
#include "common/ProgramValues.h"
#include "sqlengine/Engine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>

namespace {

// Upper bound for each wait in these tests, whether for start, login or exit.
constexpr int kStartTimeoutMs = 60000;

// Reads the program's standard output until a line starts with the prefix.
bool WaitForLine(QProcess& program, QByteArray& seen, const QByteArray& prefix)
{
    // The caller keeps seen across calls, so a line already read during an earlier wait still
    // counts in a later one.
    return WaitUntil(
               [&] {
                   seen += program.readAllStandardOutput();
                   for (const QByteArray& line : seen.split('\n')) {
                       if (line.startsWith(prefix))
                           return true;
                   }
                   // Polling stops once the program has exited. The contains check afterwards
                   // tells a real match from an early exit.
                   return program.state() == QProcess::NotRunning;
               },
               kStartTimeoutMs)
           && seen.contains(prefix);
}

// Counts T_ClientLog rows matching where by opening the home's Data folder directly as sa, with
// where spliced into the SQL as written. A missing row or a non-integer cell throws.
qint64 LogRows(const QString& home, const QString& password, const QString& where)
{
    const auto session = sqlengine::Session::open((home + QStringLiteral("/Data")).toStdString(),
                                                  "sa", password.toStdString(), "QMXSMAccList");
    const auto result
        = session->execute(("select count(*) from T_ClientLog where " + where).toStdString());
    return std::get<std::int64_t>(result.resultSets.back().rows.at(0).at(0));
}

// The program on the directory, with the password it stored there, not one of the environment.
void StartHeadless(QProcess& program, const QString& home)
{
    // Both password variables are removed, so the child must use the password stored in the home.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QMXCWSRV_SA_PASSWORD"));
    environment.remove(QStringLiteral("QMXCWSRV_SA_PASSWORD_FILE"));
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(QMX_BIN_DIR "/QMXCWSrv"),
                  {QStringLiteral("--headless"), QStringLiteral("--home"), home});
}

}  // namespace

TEST(Headless, ServesAClientAndStopsCleanlyOnSigterm)
{
    TempHome home;
    home.copyShippedFiles();
    EditionCode = 51;
    IsServerMode = true;
    SetProgramHome(home.path());
    const quint16 port = FreePort();
    ASSERT_TRUE(WriteServerPort(port));

    QProcess program;
    StartHeadless(program, home.path());
    ASSERT_TRUE(program.waitForStarted());
    QByteArray out;
    // The start line must name the port written into the home.
    ASSERT_TRUE(WaitForLine(program, out, "started on port " + QByteArray::number(port)))
        << out.toStdString() << program.readAllStandardError().toStdString();

    // First start made the instance and stored its password owner-only.
    const QString password = ReadSAPassword();
    ASSERT_FALSE(password.isEmpty());
    EXPECT_FALSE(LoginFileExposed());
    // The databases are the owner's alone.
    const QString data = home.path() + QStringLiteral("/Data");
    // 0x0077 masks the group and other bits of Qt's permission flags. The Data folder and every
    // file in it must therefore carry owner bits only.
    EXPECT_EQ(QFileInfo(data).permissions().toInt() & 0x0077, 0);
    for (const QFileInfo& file : QDir(data).entryInfoList(QDir::Files))
        EXPECT_EQ(file.permissions().toInt() & 0x0077, 0) << file.fileName().toStdString();

    WireClient client(port);
    ASSERT_TRUE(client.connected());
    TSocketInfo hello;
    hello.DBName = QStringLiteral("Sample");
    hello.Reserved1 = QStringLiteral("甲");
    // The handshake reply echoes DBName and Reserved1 and carries the stored sa password.
    client.handshake(hello);
    TSocketInfo reply;
    ASSERT_EQ(reply.Decode(client.nextReply()), DecodeResult::Decoded);
    EXPECT_EQ(reply.MsgType, 1);
    EXPECT_EQ(reply.DBPassword, password);
    EXPECT_EQ(reply.DBName, QStringLiteral("Sample"));
    EXPECT_EQ(reply.Reserved1, QStringLiteral("甲"));

    TSocketInfo login;
    login.DBName = QStringLiteral("Sample");
    login.AccName = QStringLiteral("财务例子账");
    login.LoginUser = QStringLiteral("系统管理员");
    client.login(login);
    // After the program reports the login, exactly one open row must match the login fields and
    // this client's local port.
    ASSERT_TRUE(WaitForLine(program, out, "login recorded")) << out.toStdString();
    EXPECT_EQ(LogRows(home.path(), password,
                      QStringLiteral("Closed=0 and DBName='Sample' and AccName='财务例子账' and "
                                     "LoginUser='系统管理员' and ConnectPort=%1")
                          .arg(client.localPort())),
              1);

    // On SIGTERM the program must exit normally with code 0 and print "stopped" on a line of its
    // own. It must also close the open row, leaving it in the log as closed.
    program.terminate();  // SIGTERM
    ASSERT_TRUE(program.waitForFinished(kStartTimeoutMs));
    out += program.readAllStandardOutput();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    EXPECT_TRUE(out.contains("\nstopped\n")) << out.toStdString();
    EXPECT_EQ(LogRows(home.path(), password, QStringLiteral("Closed=0")), 0);
    EXPECT_EQ(LogRows(home.path(), password, QStringLiteral("Closed=1")), 1);
    // The password never reaches the program's output.
    EXPECT_FALSE(out.contains(password.toUtf8()));
    SetProgramHome(QString());
}

// An administrator moved the data to a bigger disk: the program starts there as before.
TEST(Headless, StartsInAMovedProgramDirectory)
{
    QTemporaryDir disk;
    const QString moved = disk.filePath(QStringLiteral("home"));
    {
        // A home is provisioned and its sessions closed, and then the whole folder is renamed onto
        // the other disk.
        ProvisionHome home;
        ASSERT_TRUE(ProvisionSystemDatabases(home.link()));
        home.link().UserDB().close();
        home.link().AccListDB().close();
        ASSERT_TRUE(QDir().rename(home.home().path(), moved));
        ASSERT_TRUE(QDir().mkpath(home.home().path()));  // its own clean-up finds it
    }
    // The port is written into the moved home, and the program started there must listen on it.
    SetProgramHome(moved);
    const quint16 port = FreePort();
    ASSERT_TRUE(WriteServerPort(port));

    QProcess program;
    StartHeadless(program, moved);
    ASSERT_TRUE(program.waitForStarted());
    QByteArray out;
    EXPECT_TRUE(WaitForLine(program, out, "started on port " + QByteArray::number(port)))
        << out.toStdString() << program.readAllStandardError().toStdString();
    program.terminate();
    EXPECT_TRUE(program.waitForFinished(kStartTimeoutMs));
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    SetProgramHome(QString());
}

TEST(Headless, PasswordFromFileBeforeEnvironment)
{
    TempHome home;
    QFile file(home.file(QStringLiteral("sa.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Only the first line counts, without its CR LF.
    file.write("from-file\r\nsecond line\n");
    file.close();

    qunsetenv(SAPasswordFileVariable);
    qunsetenv(SAPasswordVariable);
    // With neither variable set there is no password.
    EXPECT_FALSE(HeadlessSAPassword().has_value());

    qputenv(SAPasswordVariable, "from-env");
    qputenv(SAPasswordFileVariable, file.fileName().toLocal8Bit());
    // When both variables are set, the file variable wins over the plain one.
    EXPECT_EQ(HeadlessSAPassword(), std::optional<QString>(QStringLiteral("from-file")));

    qunsetenv(SAPasswordFileVariable);
    EXPECT_EQ(HeadlessSAPassword(), std::optional<QString>(QStringLiteral("from-env")));
    // Read once, then gone from the environment of anything started later.
    EXPECT_FALSE(qEnvironmentVariableIsSet(SAPasswordVariable));
}

namespace {

// One stop case: window or headless mode, and the signal to send.
struct StopCase {
    const char* name;
    bool window;
    int signal;
};

// Names the case in test output instead of its bytes.
void PrintTo(const StopCase& c, std::ostream* os)
{
    *os << c.name;
}

class StopSignal : public ::testing::TestWithParam<StopCase> {};

// Waits until the program accepts connections on the port.
bool WaitForListener(QProcess& program, quint16 port)
{
    // Polls by connecting to the port, waiting up to 200 ms per try. It also ends if the program
    // exits, and the final state check turns that into false.
    return WaitUntil(
               [&] {
                   if (program.state() == QProcess::NotRunning)
                       return true;
                   QTcpSocket probe;
                   probe.connectToHost(QHostAddress::LocalHost, port);
                   return probe.waitForConnected(200);
               },
               kStartTimeoutMs)
           && program.state() == QProcess::Running;
}

}  // namespace

// Every stop signal, in either mode, closes the open rows and ends the program with code 0.
TEST_P(StopSignal, ClosesTheOpenRowsAndEndsCleanly)
{
    const StopCase c = GetParam();
    TempHome home;
    home.copyShippedFiles();
    EditionCode = 51;
    IsServerMode = true;
    SetProgramHome(home.path());
    const quint16 port = FreePort();
    ASSERT_TRUE(WriteServerPort(port));

    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets window mode start without a display.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Its own single-instance socket, whatever else runs beside the test.
    environment.insert(QStringLiteral("TMPDIR"), home.path());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    program.setProcessEnvironment(environment);
    QStringList arguments = {QStringLiteral("--home"), home.path()};
    if (!c.window)
        arguments << QStringLiteral("--headless");
    program.start(QStringLiteral(QMX_BIN_DIR "/QMXCWSrv"), arguments);
    ASSERT_TRUE(program.waitForStarted());
    ASSERT_TRUE(WaitForListener(program, port)) << program.readAllStandardError().toStdString();

    const QString password = ReadSAPassword();
    WireClient client(port);
    TSocketInfo login;
    login.DBName = QStringLiteral("Sample");
    client.login(login);
    // Waits for exactly one open row. The chosen signal then goes out through kill, since
    // QProcess::terminate only sends SIGTERM.
    ASSERT_TRUE(
        WaitUntil([&] { return LogRows(home.path(), password, QStringLiteral("Closed=0")) == 1; },
                  kStartTimeoutMs));

    ::kill(pid_t(program.processId()), c.signal);
    ASSERT_TRUE(program.waitForFinished(kStartTimeoutMs));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    EXPECT_EQ(LogRows(home.path(), password, QStringLiteral("Closed=0")), 0);
    EXPECT_EQ(LogRows(home.path(), password, QStringLiteral("Closed=1")), 1);
    SetProgramHome(QString());
}

// Headless mode gets SIGHUP; window mode gets SIGTERM and SIGINT.
INSTANTIATE_TEST_SUITE_P(Modes, StopSignal,
                         ::testing::Values(StopCase {"HeadlessHangup", false, SIGHUP},
                                           StopCase {"WindowTerm", true, SIGTERM},
                                           StopCase {"WindowInterrupt", true, SIGINT}),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {

// Starts the program on a program directory; `runtime` holds its single-instance socket.
void StartProgram(QProcess& program, const QString& home, bool window, const QString& runtime)
{
    // Unlike the StopSignal setup, TMPDIR is left alone and only XDG_RUNTIME_DIR points at
    // runtime. Copies given the same runtime folder therefore share one single-instance socket.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    program.setProcessEnvironment(environment);
    QStringList arguments = {QStringLiteral("--home"), home};
    if (!window)
        arguments << QStringLiteral("--headless");
    program.start(QStringLiteral(QMX_BIN_DIR "/QMXCWSrv"), arguments);
}

// Ends a copy with SIGTERM and waits, without checking the result.
void Stop(QProcess& program)
{
    program.terminate();
    program.waitForFinished(kStartTimeoutMs);
}

}  // namespace

TEST(SingleCopy, OfTwoStartedTogetherOnOneDirectoryExactlyOneRuns)
{
    TempHome home;
    home.copyShippedFiles();
    QTemporaryDir runtime;
    QProcess first;
    QProcess second;
    // Two headless copies are started back to back on one home and one runtime folder.
    StartProgram(first, home.path(), false, runtime.path());
    StartProgram(second, home.path(), false, runtime.path());
    ASSERT_TRUE(first.waitForStarted() && second.waitForStarted());
    ASSERT_TRUE(WaitUntil(
        [&] {
            return first.state() == QProcess::NotRunning || second.state() == QProcess::NotRunning;
        },
        kStartTimeoutMs));
    // The copy that ended is the refused one: it must exit with code 1 and name the home, while
    // the other must still run.
    QProcess& ended = first.state() == QProcess::NotRunning ? first : second;
    QProcess& running = &ended == &first ? second : first;
    EXPECT_EQ(ended.exitCode(), 1);
    EXPECT_TRUE(
        ended.readAllStandardError().contains("another copy of QMXCWSrv runs on the program "
                                              "directory "
                                              + home.path().toUtf8()));
    EXPECT_EQ(running.state(), QProcess::Running);
    Stop(running);
}

TEST(SingleCopy, LaterStartsSayWhichCopyRuns)
{
    TempHome home;
    home.copyShippedFiles();
    TempHome otherHome;
    QTemporaryDir runtime;
    EditionCode = 51;
    IsServerMode = true;
    // The home is set only to write the port and is then cleared, so the test process holds no
    // program home while the copies run.
    SetProgramHome(home.path());
    const quint16 port = FreePort();
    ASSERT_TRUE(WriteServerPort(port));
    SetProgramHome(QString());

    QProcess window;
    StartProgram(window, home.path(), true, runtime.path());
    ASSERT_TRUE(window.waitForStarted());
    ASSERT_TRUE(WaitForListener(window, port)) << window.readAllStandardError().toStdString();

    // A second window, whatever its directory, wakes the first and names its directory.
    QProcess secondWindow;
    // The second window uses another home but the same runtime folder.
    StartProgram(secondWindow, otherHome.path(), true, runtime.path());
    ASSERT_TRUE(secondWindow.waitForFinished(kStartTimeoutMs));
    EXPECT_EQ(secondWindow.exitCode(), 0);
    EXPECT_TRUE(secondWindow.readAllStandardError().contains(
        "already runs with its window for this user on the program directory "
        + home.path().toUtf8()));

    // Headless on the window's directory is refused with a word.
    QProcess headless;
    StartProgram(headless, home.path(), false, runtime.path());
    ASSERT_TRUE(headless.waitForFinished(kStartTimeoutMs));
    EXPECT_EQ(headless.exitCode(), 1);
    EXPECT_TRUE(headless.readAllStandardError().contains("another copy of QMXCWSrv runs"));
    Stop(window);
}

TEST(NoDisplay, HelpAnswersAndTheWindowSaysToRunHeadless)
{
    TempHome home;
    // An environment holding only PATH, with no display variables and no platform override.
    QProcessEnvironment bare;
    bare.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
    QProcess help;
    help.setProcessEnvironment(bare);
    help.start(QStringLiteral(QMX_BIN_DIR "/QMXCWSrv"), {QStringLiteral("--help")});
    ASSERT_TRUE(help.waitForFinished(kStartTimeoutMs));
    EXPECT_EQ(help.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(help.exitCode(), 0);
    EXPECT_TRUE(help.readAllStandardOutput().contains("--headless"));

    QProcess window;
    window.setProcessEnvironment(bare);
    window.start(QStringLiteral(QMX_BIN_DIR "/QMXCWSrv"), {QStringLiteral("--home"), home.path()});
    ASSERT_TRUE(window.waitForFinished(kStartTimeoutMs));
    EXPECT_EQ(window.exitStatus(), QProcess::NormalExit);
    // Without a display, window mode fails with a nonzero code and a single line of error output
    // that points to --headless.
    EXPECT_NE(window.exitCode(), 0);
    const QByteArray said = window.readAllStandardError();
    EXPECT_EQ(said.count('\n'), 1) << said.toStdString();
    EXPECT_TRUE(said.contains("--headless"));
}
