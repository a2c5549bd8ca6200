/*
 * Quotes text by doubling apostrophes and names by doubling "]", so O'Brien becomes 'O''Brien' and
 * a]b becomes [a]]b].
 */
#include "dataaccess/SqlQuote.h"

QString SqlEscape(const QString& v)
{
    QString out = v;
    return out.replace(QLatin1Char('\''), QLatin1String("''"));
}

QString SqlText(const QString& v)
{
    return QLatin1Char('\'') + SqlEscape(v) + QLatin1Char('\'');
}

void AppendSqlText(QString& out, const QString& v)
{
    out += QLatin1Char('\'');
    out += SqlEscape(v);
    out += QLatin1Char('\'');
}

QString SqlEscapeName(const QString& n)
{
    QString out = n;
    return out.replace(QLatin1Char(']'), QLatin1String("]]"));
}

QString SqlName(const QString& n)
{
    return QLatin1Char('[') + SqlEscapeName(n) + QLatin1Char(']');
}
