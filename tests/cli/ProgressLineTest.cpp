#include "cli/AccountsCommand.h"
#include "cli/ProgressLine.h"

#include <gtest/gtest.h>

namespace {

TEST(ProgressLine, RewritesOneLineOnATerminalAndStaysSilentOtherwise)
{
    for (const auto display : {TProgressLine::Display::Terminal, TProgressLine::Display::Silent}) {
        QString text;
        QTextStream stream(&text);
        TProgressLine line(stream, display);
        line.Begin("备份账套");
        for (int percent : {0, 0, 42, 100})
            line.Show(percent);
        line.End();
        line.End();
        EXPECT_EQ(text, display == TProgressLine::Display::Terminal
                            ? QString("\r备份账套\r备份账套 0%\r备份账套 42%\r备份账套 100%\n")
                            : QString());
    }
}

TEST(AccountsUsage, NamesEveryCommand)
{
    const QString usage = AccountsUsage();
    for (const char* command : {"list", "rename CODE NAME", "delete CODE", "undo CODE",
                                "purge CODE", "attachable", "attach CODE"})
        EXPECT_TRUE(usage.contains(command)) << command;
}

}  // namespace
