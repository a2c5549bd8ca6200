#pragma once
// The keys of the server INI file with the value each has when missing. The one place these
// defaults live: readers take theirs from here, and the first start writes them all.
#include <QList>
#include <QString>

struct ServerIniDefault {
    QString section;
    QString key;
    QString value;
};

// In the order the file lists them; values that depend on the edition follow EditionCode.
QList<ServerIniDefault> ServerIniDefaults();

// The default of one key; empty for a key the table does not hold.
QString ServerIniDefaultOf(const QString& section, const QString& key);

// Writes the server INI file with every default (owner-only) when no such file exists, so
// the administrator edits a file that is there. False when it is missing and cannot be written.
bool WriteServerIniDefaultsIfMissing();
