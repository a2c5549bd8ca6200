#pragma once
// Root working on a program directory that another user owns (the service's) would leave
// files that user cannot read: the command line takes that user's identity first.
#include <QString>

#include <optional>

// The program directory when --home is not given: for root, the service's folder when it
// exists; otherwise the one the program would choose, not created.
QString CommandLineDefaultHome();

// When root runs on a folder another user owns, switches the process to that user (its group
// and supplementary groups too) and says so on standard error. Nothing on success or when no
// switch is needed; otherwise why it failed, with the command that works.
std::optional<QString> BecomeOwnerOf(const QString& folder, const QStringList& arguments);
