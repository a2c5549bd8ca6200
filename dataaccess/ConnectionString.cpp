#include "dataaccess/ConnectionString.h"

#include <QStringList>
#include <QSysInfo>

namespace dataaccess {

namespace {

const QStringList& knownAttributes()
{
    static const QStringList names = {
        QStringLiteral("Provider"),
        QStringLiteral("Password"),
        QStringLiteral("Persist Security Info"),
        QStringLiteral("User ID"),
        QStringLiteral("Initial Catalog"),
        QStringLiteral("Data Source"),
        QStringLiteral("Use Procedure for Prepare"),
        QStringLiteral("Auto Translate"),
        QStringLiteral("Packet Size"),
        QStringLiteral("Use Encryption for Data"),
        QStringLiteral("Tag with column collation when possible"),
        QStringLiteral("Workstation ID"),
    };
    return names;
}

// The attribute a piece starts with ("Name=..."), or empty.
QString attributeOf(const QString& piece)
{
    const int eq = piece.indexOf(QLatin1Char('='));
    if (eq < 0)
        return {};
    const QString name = piece.left(eq).trimmed();
    for (const QString& known : knownAttributes()) {
        if (known.compare(name, Qt::CaseInsensitive) == 0)
            return known;
    }
    return {};
}

void assign(ConnectionAttributes& a, const QString& name, const QString& value)
{
    if (name == QLatin1String("Provider"))
        a.provider = value;
    else if (name == QLatin1String("Password"))
        a.password = value;
    else if (name == QLatin1String("User ID"))
        a.userId = value;
    else if (name == QLatin1String("Initial Catalog"))
        a.database = value;
    else if (name == QLatin1String("Data Source"))
        a.server = value;
}

}  // namespace

ConnectionAttributes ParseConnectionString(const QString& text)
{
    ConnectionAttributes result;
    QString name;
    QString value;
    const QStringList pieces = text.split(QLatin1Char(';'));
    for (int i = 0; i < pieces.size(); ++i) {
        const QString& piece = pieces[i];
        const QString attribute = attributeOf(piece);
        if (attribute.isEmpty()) {
            // A trailing empty piece is the text's final ";", not part of a value.
            if (!name.isEmpty() && !(piece.isEmpty() && i == pieces.size() - 1))
                value += QLatin1Char(';') + piece;
            continue;
        }
        if (!name.isEmpty())
            assign(result, name, value);
        name = attribute;
        value = piece.mid(piece.indexOf(QLatin1Char('=')) + 1);
    }
    if (!name.isEmpty())
        assign(result, name, value);
    return result;
}

bool IsOleDbConnectionString(const QString& text)
{
    return text.trimmed().startsWith(QLatin1String("Provider="), Qt::CaseInsensitive);
}

bool IsLocalServerName(const QString& server)
{
    const QString s = server.trimmed();
    static const QStringList local = {QString(), QStringLiteral("."), QStringLiteral("(local)"),
                                      QStringLiteral("localhost"), QStringLiteral("127.0.0.1")};
    for (const QString& name : local) {
        if (s.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return s.compare(QSysInfo::machineHostName(), Qt::CaseInsensitive) == 0;
}

}  // namespace dataaccess
