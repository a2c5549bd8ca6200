/*
 * Runs the container command line: the first word picks info, pack or unpack, and the rest goes to
 * that handler. Results go to out and problems to err, each stream flushed before returning. The
 * exit code is 0 on success, 1 on a failure and 2 for wrong usage.
 */
#include "accounts/ContainerCommand.h"

#include "accounts/ContainerCodec.h"
#include "accounts/RKFileStamp.h"

#include <QFileInfo>

#include <optional>

namespace {

// A separate code keeps wrong usage apart from an operation that was tried and failed.
constexpr int ExitFailure = 1;
constexpr int ExitUsage = 2;

int Usage(QTextStream& err)
{
    err << "usage: container info FILE\n"
           "       container pack SRC DEST --code CODE [--name NAME]\n"
           "       container unpack FILE DEST\n";
    err.flush();
    return ExitUsage;
}

int Fail(QTextStream& err, const QString& message)
{
    err << "error: " << message << "\n";
    err.flush();
    return ExitFailure;
}

int RunInfo(const QStringList& args, QTextStream& out, QTextStream& err)
{
    if (args.size() != 1)
        return Usage(err);
    const QString& path = args[0];
    if (!QFileInfo::exists(path))
        return Fail(err, QStringLiteral("%1 does not exist").arg(path));
    QString error;
    const TRKFileStamp stamp = ReadFileStamp(path, &error);
    if (!error.isEmpty())
        return Fail(err, error);
    // The stamp is printed before it is judged, so a file that is not a backup container still
    // shows what it holds.
    out << "Maker: " << stamp.Maker << "\n"
        << "Product: " << stamp.Product << "\n"
        << "FileKind: " << stamp.FileKind << "\n"
        << "Spare: " << stamp.Spare << "\n"
        << "DBName: " << stamp.DBName << "\n"
        << "AccName: " << stamp.AccName << "\n";
    const qint64 size = ReadUncompressedSize(path, &error);
    if (size >= 0)
        out << "Size: " << size << "\n";
    else
        out << "Size: none\n";
    out.flush();
    // A wrong stamp is reported before a missing size, even when both apply.
    if (!IsBackupStamp(stamp))
        return Fail(err, QStringLiteral("%1 is not a backup container").arg(path));
    if (size < 0)
        return Fail(err, error);
    return 0;
}

struct TPackArgs {
    QString Source;
    QString Dest;
    QString Code;
    QString Name;
};

// Flags may come anywhere, and a repeated flag keeps its last value. A flag with no word after it
// falls to the next branch and is refused, as is any other word starting with two dashes, and
// --code is required. For example, a b --code X packs a into b, while a b --name N is refused.
std::optional<TPackArgs> ParsePackArgs(const QStringList& args)
{
    TPackArgs parsed;
    QStringList positional;
    bool haveCode = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& word = args[i];
        if ((word == QLatin1String("--code") || word == QLatin1String("--name"))
            && i + 1 < args.size()) {
            (word == QLatin1String("--code") ? parsed.Code : parsed.Name) = args[++i];
            haveCode = haveCode || word == QLatin1String("--code");
        } else if (word.startsWith(QLatin1String("--"))) {
            return std::nullopt;
        } else {
            positional << word;
        }
    }
    if (positional.size() != 2 || !haveCode)
        return std::nullopt;
    parsed.Source = positional[0];
    parsed.Dest = positional[1];
    return parsed;
}

int RunPack(const QStringList& args, QTextStream& out, QTextStream& err)
{
    const std::optional<TPackArgs> parsed = ParsePackArgs(args);
    if (!parsed)
        return Usage(err);
    // Checked here because PackBackupFile reports a missing source as NothingToDo, which counts as
    // success and would print that it packed.
    if (!QFileInfo::exists(parsed->Source))
        return Fail(err, QStringLiteral("%1 does not exist").arg(parsed->Source));
    const TContainerResult result
        = PackBackupFile(parsed->Source, parsed->Dest, MakeBackupStamp(parsed->Code, parsed->Name));
    if (!result)
        return Fail(err, result.Error);
    out << "packed " << parsed->Source << " into " << parsed->Dest << "\n";
    out.flush();
    return 0;
}

int RunUnpack(const QStringList& args, QTextStream& out, QTextStream& err)
{
    if (args.size() != 2)
        return Usage(err);
    const QString& container = args[0];
    // The same check, as UnpackBackupFile also treats a missing container as success.
    if (!QFileInfo::exists(container))
        return Fail(err, QStringLiteral("%1 does not exist").arg(container));
    QString error;
    const TRKFileStamp stamp = ReadFileStamp(container, &error);
    if (!error.isEmpty())
        return Fail(err, error);
    // The stamp is checked before unpacking, so a file that is not a backup container is never
    // inflated.
    if (!IsBackupStamp(stamp))
        return Fail(err, QStringLiteral("%1 is not a backup container").arg(container));
    const TContainerResult result = UnpackBackupFile(container, args[1]);
    if (!result)
        return Fail(err, result.Error);
    out << "unpacked " << container << " into " << args[1] << "\n";
    out.flush();
    return 0;
}

}  // namespace

int RunContainerCommand(const QStringList& args, QTextStream& out, QTextStream& err)
{
    if (args.isEmpty())
        return Usage(err);
    const QString& verb = args[0];
    const QStringList rest = args.mid(1);
    if (verb == QLatin1String("info"))
        return RunInfo(rest, out, err);
    if (verb == QLatin1String("pack"))
        return RunPack(rest, out, err);
    if (verb == QLatin1String("unpack"))
        return RunUnpack(rest, out, err);
    return Usage(err);
}
