#pragma once
// A creation of an account set leaves a marker file while it runs; one still there after the
// creation stopped means its database is a half-made one.
#include <QString>

QString CreationMarkerPathOf(const QString& databaseName);
