#include "database/SystemReasons.h"

#include <QDir>
#include <QRegularExpression>

#include <array>

namespace {

struct TReasonKind {
    const char* Text;
    std::array<const char*, 5> Phrases;
};

// Phrases of the C library, of Qt, of SQLite and of SQL Server's own texts.
const TReasonKind Kinds[] = {
    {"磁盘空间已满",
     {"No space left on device", "not enough space on the disk", "disk is full",
      "Disk quota exceeded", "File too large"}},
    {"只读文件系统，不能写入",
     {"Read-only file system", "readonly database", nullptr, nullptr, nullptr}},
    {"没有访问权限",
     {"Permission denied", "Access is denied", "Operation not permitted", nullptr, nullptr}},
    {"文件或文件夹不存在",
     {"No such file or directory", "cannot find the file specified",
      "cannot find the path specified", "Not a directory", nullptr}},
};

const char* KindOf(const QString& reason)
{
    for (const TReasonKind& kind : Kinds)
        for (const char* phrase : kind.Phrases)
            if (phrase && reason.contains(QLatin1String(phrase), Qt::CaseInsensitive))
                return kind.Text;
    return nullptr;
}

// The path the reason names: a quoted absolute path, or the one after "cannot <verb> ".
QString PathIn(const QString& reason)
{
    static const QRegularExpression quoted(QStringLiteral("(['\"])(/[^'\"]*)\\1"));
    static const QRegularExpression afterVerb(QStringLiteral("\\b[a-z]+ (/.*?): "));
    static const QRegularExpression bare(QStringLiteral("(/[^\\s'\":]+)"));
    for (const QRegularExpression* pattern : {&quoted, &afterVerb}) {
        const QRegularExpressionMatch match = pattern->match(reason);
        if (match.hasMatch())
            return match.captured(match.lastCapturedIndex());
    }
    const QRegularExpressionMatch match = bare.match(reason);
    return match.hasMatch() ? match.captured(1) : QString();
}

}  // namespace

QString ExplainSystemReason(const QString& reason)
{
    const char* kind = KindOf(reason);
    if (!kind)
        return reason;
    const QString path = PathIn(reason);
    const QString text = QString::fromUtf8(kind);
    return path.isEmpty() ? text : text + QStringLiteral("：") + QDir::toNativeSeparators(path);
}
