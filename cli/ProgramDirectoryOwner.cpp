/*
 * Lets a command line run by root work as the user who owns the program directory.
 * CommandLineDefaultHome picks the service's folder for root, but only for the installed program
 * and only when that folder exists. BecomeOwnerOf then gives up root for that folder's owner. When
 * it cannot, it returns a message that ends in a runuser command line, which runs the same
 * arguments as the owner.
 */
#include "cli/ProgramDirectoryOwner.h"

#include "common/ProgramHome.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTextStream>

#include <cerrno>
#include <cstring>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool RunsAsRoot()
{
    return ::geteuid() == 0;
}

QString ShellQuoted(const QString& word)
{
    // Words made only of these characters go to the shell unchanged. Anything else, and an empty
    // word, is wrapped in single quotes.
    static const QString plain = QStringLiteral(
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_./=:,@%+");
    bool quote = word.isEmpty();
    for (const QChar c : word)
        quote = quote || !plain.contains(c);
    if (!quote)
        return word;
    QString text = word;
    // A quote cannot be escaped inside single quotes, so each one closes the quoting, adds an
    // escaped quote and reopens it: it's becomes 'it'\''s'.
    text.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

QString CommandAs(const QString& user, const QStringList& arguments)
{
    QStringList words
        = {QStringLiteral("runuser"), QStringLiteral("-u"), user, QStringLiteral("--")};
    for (const QString& argument : arguments)
        words << ShellQuoted(argument);
    return words.join(QLatin1Char(' '));
}

QString SystemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

}  // namespace

QString CommandLineDefaultHome()
{
    if (RunsAsRoot() && IsInstalledProgram() && QFileInfo(QStringLiteral(QMX_SERVICE_HOME)).isDir())
        return QStringLiteral(QMX_SERVICE_HOME);
    return DefaultProgramHomeUncreated();
}

std::optional<QString> BecomeOwnerOf(const QString& folder, const QStringList& arguments)
{
    struct stat status {};
    // Nothing is done when the process is not root, when the folder cannot be stat'ed, or when
    // root itself owns the folder.
    if (!RunsAsRoot() || ::stat(QFile::encodeName(folder).constData(), &status) != 0
        || status.st_uid == 0)
        return std::nullopt;
    const passwd* owner = ::getpwuid(status.st_uid);
    const QString ownerName
        = owner ? QString::fromLocal8Bit(owner->pw_name) : QString::number(status.st_uid);
    const auto failed = [&](const QString& step) {
        return QStringLiteral(
                   "程序目录 %1 属于用户 %2，不能切换到该用户（%3：%4）。请以该用户运行：%5")
            .arg(folder, ownerName, step, SystemError(), CommandAs(ownerName, arguments));
    };
    // The message is built before this check so that it can still name the owner by its uid.
    if (!owner)
        return failed(QStringLiteral("getpwuid"));
    // Groups first: once the user id is given up, they can no longer be changed.
    if (::initgroups(owner->pw_name, owner->pw_gid) != 0)
        return failed(QStringLiteral("initgroups"));
    if (::setgid(owner->pw_gid) != 0)
        return failed(QStringLiteral("setgid"));
    if (::setuid(owner->pw_uid) != 0)
        return failed(QStringLiteral("setuid"));
    QTextStream(stderr) << QStringLiteral("以程序目录的所有者 %1 的身份运行。").arg(ownerName)
                        << '\n';
    return std::nullopt;
}
