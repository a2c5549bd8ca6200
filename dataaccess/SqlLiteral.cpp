/*
 * Writes one QVariant as SQL literal text for statements this layer builds itself.
 */
#include "dataaccess/SqlLiteral.h"

#include "dataaccess/SqlQuote.h"

#include <QByteArray>

namespace dataaccess {

QString SqlLiteral(const QVariant& value)
{
    if (value.isNull())
        return QStringLiteral("NULL");
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
        // A bool becomes 1 or 0.
        return QString::number(value.toLongLong());
    case QMetaType::Double:
        // Seventeen significant digits let the double read back unchanged: 0.1 gives
        // 0.10000000000000001.
        return QString::number(value.toDouble(), 'g', 17);
    case QMetaType::QByteArray:
        // Bytes become a lowercase hex literal: the bytes 01 AB give 0x01ab.
        return QStringLiteral("0x") + QString::fromLatin1(value.toByteArray().toHex());
    default:
        break;
    }
    // Every other type, dates included, is written as quoted text from its toString form.
    return SqlText(value.toString());
}

}  // namespace dataaccess
