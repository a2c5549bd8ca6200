// Runs the tests on a virtual X display of their own, where windows reach a screen the way
// they reach an operator's, so a test can read back what was really drawn. Without Xvfb the
// tests run offscreen and skip what needs the display.
#include <QApplication>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

bool OnlyListing(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (QByteArray(argv[i]).startsWith("--gtest_list_tests"))
            return true;
    return false;
}

// The display number Xvfb chose, or the empty text when none could start.
QByteArray StartDisplay(QProcess& server)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (program.isEmpty())
        return {};
    // -displayfd: the server picks a free number and writes it once it accepts clients.
    server.start(program,
                 {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                  QStringLiteral("0"), QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                  QStringLiteral("tcp")});
    if (!server.waitForStarted(5000))
        return {};
    QByteArray number;
    while (!number.contains('\n') && server.waitForReadyRead(10000))
        number += server.readAllStandardOutput();
    return number.trimmed();
}

// A window manager as on an operator's desktop: it maps windows itself, later than the
// program asks, which is where an unpainted window shows.
void StartWindowManager(QProcess& manager)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("icewm"));
    if (program.isEmpty())
        return;
    manager.start(program, QStringList {});
    manager.waitForStarted(5000);
    // It takes the display over within moments; windows shown before that are unmanaged.
    manager.waitForFinished(1500);
}

void Stop(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000))
        process.kill();
    process.waitForFinished(5000);
}

}  // namespace

int main(int argc, char** argv)
{
    QProcess server;
    const QByteArray display = OnlyListing(argc, argv) ? QByteArray() : StartDisplay(server);
    QProcess manager;
    if (!display.isEmpty()) {
        qputenv("DISPLAY", ":" + display);
        qputenv("QT_QPA_PLATFORM", "xcb");
        StartWindowManager(manager);
    } else {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    int result = 0;
    {
        QApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    Stop(manager);
    Stop(server);
    return result;
}
