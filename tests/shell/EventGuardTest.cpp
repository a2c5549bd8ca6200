/*
 * Checks that TGuardedApplication catches an exception escaping an event handler, reports it
 * through the installed prompter as an error, and keeps the loop running. A std::exception shows
 * its message after a prefix; anything else is shown as an unknown error.
 */
#include "ScriptedPrompter.h"
#include "shell/EventGuard.h"

#include <QCoreApplication>
#include <QTimer>
#include <gtest/gtest.h>

#include <stdexcept>

TEST(EventGuard, AnErrorEscapingAHandlerIsToldAndTheLoopGoesOn)
{
    int argc = 1;
    char name[] = "guard";
    char* argv[] = {name, nullptr};
    TGuardedApplication<QCoreApplication> app(argc, argv);
    ScriptedPrompter prompter;
    Prompter* previous = InstallPrompter(&prompter);

    int later = 0;
    QTimer::singleShot(0, &app, [] { throw std::runtime_error("数据库连接已断开"); });
    QTimer::singleShot(0, &app, [] { throw 42; });
    // Runs after both throwing timers, proving the loop survived them, then ends exec with 7.
    QTimer::singleShot(20, &app, [&] {
        ++later;
        QCoreApplication::exit(7);
    });
    int status = -1;
    EXPECT_NO_THROW(status = app.exec());
    InstallPrompter(previous);

    EXPECT_EQ(status, 7);
    EXPECT_EQ(later, 1);
    EXPECT_EQ(prompter.texts(), (QStringList {QStringLiteral("操作失败：数据库连接已断开"),
                                              QStringLiteral("操作失败：未知错误")}));
    EXPECT_EQ(prompter.callsOf(PromptKind::Error).size(), 2);
}
