#include "accounts/CreationMarker.h"

#include "database/TextHelpers.h"

QString CreationMarkerPathOf(const QString& databaseName)
{
    return GetProgramDir(QStringLiteral("Temp")) + QStringLiteral("creating-") + databaseName;
}
