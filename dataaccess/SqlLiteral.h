#pragma once
// Literals and names for the statements this layer writes itself (the cached edit).
#include <QString>
#include <QVariant>

namespace dataaccess {

// 'text' with quotes doubled, a number as it is, NULL for a null value.
QString SqlLiteral(const QVariant& value);

}  // namespace dataaccess
