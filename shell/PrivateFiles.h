#pragma once
// The account sets and the engine's password hash are for this user alone: everything the
// program creates is owner-only, and what an earlier run left open is closed at start.
#include <QString>
#include <QStringList>

// Files and folders made from now on are owner-only (umask 077).
void CreateFilesOwnerOnly();

// Takes group and other rights from the folder and everything in it (links are left alone);
// the paths that were changed.
QStringList TightenFolder(const QString& folder);
