/*
 * Gets the administrator password from QMXCWSRV_ADMIN_PASSWORD when it is set, otherwise from one
 * line typed at the terminal with echo turned off, and otherwise answers none. The terminal modes
 * are saved before reading and restored after it, whether or not a full line arrived.
 */
#include "cli/AdminPassword.h"

#include <cstdio>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace {

// One line from the terminal with echo off; the echo comes back whatever happens.
std::optional<QString> ReadWithoutEcho()
{
    termios saved {};
    // When standard input is not a terminal, tcgetattr fails and the line is read without touching
    // any modes.
    const bool terminal = ::tcgetattr(STDIN_FILENO, &saved) == 0;
    if (terminal) {
        termios silent = saved;
        silent.c_lflag &= ~tcflag_t(ECHO);
        // ECHONL still echoes the newline, so the output that follows starts on a fresh line.
        silent.c_lflag |= ECHONL;
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &silent);
    }
    std::string line;
    bool complete = false;
    for (int c = std::getchar(); c != EOF; c = std::getchar()) {
        if (c == '\n') {
            complete = true;
            break;
        }
        line.push_back(char(c));
    }
    if (terminal)
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    // End of input before any character gives none; a partial last line without a newline is still
    // returned.
    if (!complete && line.empty())
        return std::nullopt;
    // A trailing carriage return is dropped, so a CRLF line gives the same password as an LF line.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return QString::fromLocal8Bit(line.data(), qsizetype(line.size()));
}

}  // namespace

std::optional<QString> ReadAdminPassword(const QString& promptText, QTextStream& prompt)
{
    // A variable that is set but empty still answers an empty password rather than none.
    if (qEnvironmentVariableIsSet(AdminPasswordVariable))
        return qEnvironmentVariable(AdminPasswordVariable);
    // Without a terminal there is nobody to prompt, so nothing is written and none is answered.
    if (!::isatty(STDIN_FILENO))
        return std::nullopt;
    prompt << promptText;
    prompt.flush();
    return ReadWithoutEcho();
}
