/*
 * Parses OLE DB style connection text in two passes. splitPieces cuts at each ";" but keeps whole
 * a quoted value right after a known attribute; ParseConnectionString then starts a new attribute
 * at each piece that opens with a known name and appends any other piece, its ";" restored, to the
 * value before it. Only five names are stored; the others are known so that they end the previous
 * value. QuotedConnectionValue writes values in the quoted form this parser takes whole.
 */
#include "dataaccess/ConnectionString.h"

#include <QStringList>
#include <QSysInfo>

namespace dataaccess {

namespace {

// A name missing from this list does not start an attribute, so its piece is appended to the
// previous value.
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
    // Only the first "=" splits the name off, so a value may hold "=".
    const int eq = piece.indexOf(QLatin1Char('='));
    if (eq < 0)
        return {};
    const QString name = piece.left(eq).trimmed();
    // Answers the list's own spelling, so assign can compare exactly: "user id" becomes "User ID".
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

bool isQuote(QChar c)
{
    return c == QLatin1Char('"') || c == QLatin1Char('\'');
}

// Where the quoted value opening at `open` closes, when only ";" or the end follows it;
// -1 otherwise (the text was not written quoted).
qsizetype closingQuote(const QString& text, qsizetype open)
{
    // A doubled quote is an escaped one. For "a""b"; opening at 0, the quotes at 2 and 3 are
    // skipped as a pair and 5, followed by ";", is answered.
    const QChar quote = text[open];
    for (qsizetype j = open + 1; j < text.size(); ++j) {
        if (text[j] != quote)
            continue;
        if (j + 1 < text.size() && text[j + 1] == quote) {
            ++j;
            continue;
        }
        // Text after the closing quote other than ";" means the value was not written quoted; the
        // caller then cuts at every ";".
        return j + 1 == text.size() || text[j + 1] == QLatin1Char(';') ? j : -1;
    }
    return -1;
}

// The text cut at each ";", except inside a quoted value right after a known attribute.
QStringList splitPieces(const QString& text)
{
    QStringList pieces;
    QString current;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char(';')) {
            pieces << current;
            current.clear();
            continue;
        }
        current += text[i];
        // The quoted scan runs only at the first "=" of a piece whose name is known, with a quote
        // right after it: Password="a;b";User ID=x keeps Password="a;b" whole.
        if (text[i] != QLatin1Char('=') || current.count(QLatin1Char('=')) != 1
            || attributeOf(current).isEmpty() || i + 1 >= text.size() || !isQuote(text[i + 1]))
            continue;
        const qsizetype close = closingQuote(text, i + 1);
        if (close < 0)
            continue;
        // Copies the quoted text with both quotes; i jumps to the closing quote, so the ";" after
        // it ends the piece.
        current += text.mid(i + 1, close - i);
        i = close;
    }
    // Pushed even when empty, so text ending in ";" leaves a trailing empty piece.
    pieces << current;
    return pieces;
}

QString unquoted(const QString& value)
{
    // Strips only matching quotes at both ends, then halves doubled ones: "a""b" becomes a"b.
    if (value.size() < 2 || !isQuote(value.front()) || value.back() != value.front())
        return value;
    QString inner = value.mid(1, value.size() - 2);
    inner.replace(QString(2, value.front()), QString(value.front()));
    return inner;
}

}  // namespace

ConnectionAttributes ParseConnectionString(const QString& text)
{
    ConnectionAttributes result;
    QString name;
    QString value;
    const QStringList pieces = splitPieces(text);
    for (int i = 0; i < pieces.size(); ++i) {
        const QString& piece = pieces[i];
        const QString attribute = attributeOf(piece);
        if (attribute.isEmpty()) {
            // A trailing empty piece is the text's final ";", not part of a value.
            if (!name.isEmpty() && !(piece.isEmpty() && i == pieces.size() - 1))
                value += QLatin1Char(';') + piece;
            continue;
        }
        // A repeated attribute is assigned again, so its last value wins.
        if (!name.isEmpty())
            assign(result, name, value);
        name = attribute;
        value = unquoted(piece.mid(piece.indexOf(QLatin1Char('=')) + 1));
    }
    if (!name.isEmpty())
        assign(result, name, value);
    return result;
}

QString QuotedConnectionValue(const QString& value)
{
    // Only double quotes are doubled; a value starting with a single quote is wrapped in double
    // quotes, and unquoted later gives its single quote back.
    if (!value.contains(QLatin1Char(';')) && !value.startsWith(QLatin1Char('"'))
        && !value.startsWith(QLatin1Char('\'')))
        return value;
    QString doubled = value;
    doubled.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + doubled + QLatin1Char('"');
}

bool IsOleDbConnectionString(const QString& text)
{
    return text.trimmed().startsWith(QLatin1String("Provider="), Qt::CaseInsensitive);
}

bool IsLocalServerName(const QString& server)
{
    const QString s = server.trimmed();
    // The empty name counts as local, so a connection without Data Source means this machine.
    static const QStringList local = {QString(), QStringLiteral("."), QStringLiteral("(local)"),
                                      QStringLiteral("localhost"), QStringLiteral("127.0.0.1")};
    for (const QString& name : local) {
        if (s.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return s.compare(QSysInfo::machineHostName(), Qt::CaseInsensitive) == 0;
}

}  // namespace dataaccess
