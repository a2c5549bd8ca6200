#include "accounts/OwnFile.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <limits>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace {

constexpr int MaxAttempts = 64;

QString InFolder(const QString& folder, const QString& name)
{
    return folder.isEmpty() ? name : QDir(folder).filePath(name);
}

bool ProcessRuns(qint64 pid)
{
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max())
        return false;
    // EPERM: it runs under another user.
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

}  // namespace

TOwnFile TOwnFile::Create(const QString& folder, const QString& prefix, const QString& suffix,
                          QString* error)
{
    const QString head = prefix + QLatin1Char('-') + QString::number(::getpid()) + QLatin1Char('-');
    int lastError = 0;
    for (int attempt = 0; attempt < MaxAttempts; ++attempt) {
        const QString path = InFolder(
            folder, head
                        + QStringLiteral("%1").arg(QRandomGenerator::global()->generate(), 8, 16,
                                                   QLatin1Char('0'))
                        + suffix);
        // Mode as any new file gets, so a database server of another user can replace it.
        const int fd = ::open(QFile::encodeName(path).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return TOwnFile(path);
        }
        lastError = errno;
        if (lastError != EEXIST)
            break;
    }
    if (error)
        *error = QStringLiteral("cannot create a file in %1: %2")
                     .arg(QDir(folder.isEmpty() ? QStringLiteral(".") : folder).absolutePath(),
                          QString::fromLocal8Bit(std::strerror(lastError)));
    return {};
}

TOwnFile::TOwnFile(TOwnFile&& other) noexcept : FPath(std::move(other.FPath))
{
    other.FPath.clear();
}

TOwnFile& TOwnFile::operator=(TOwnFile&& other) noexcept
{
    if (this != &other) {
        if (IsValid())
            QFile::remove(FPath);
        FPath = std::move(other.FPath);
        other.FPath.clear();
    }
    return *this;
}

TOwnFile::~TOwnFile()
{
    if (IsValid())
        QFile::remove(FPath);
}

void SweepAbandonedOwnFiles(const QString& folder, const QString& prefix, const QString& suffix)
{
    const QRegularExpression pattern(QStringLiteral("^") + QRegularExpression::escape(prefix)
                                     + QStringLiteral("-(\\d{1,10})-[0-9a-f]{8}")
                                     + QRegularExpression::escape(suffix) + QStringLiteral("$"));
    const QDir dir(folder.isEmpty() ? QStringLiteral(".") : folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QRegularExpressionMatch match = pattern.match(name);
        if (match.hasMatch() && !ProcessRuns(match.captured(1).toLongLong()))
            QFile::remove(dir.filePath(name));
    }
}
