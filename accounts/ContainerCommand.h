#pragma once
// The "container" command line: info, pack and unpack of backup containers, without any window.
//   container info FILE
//   container pack SRC DEST --code CODE [--name NAME]
//   container unpack FILE DEST
#include <QStringList>
#include <QTextStream>

// args are the words after "container". Answers the exit code: 0 on success.
int RunContainerCommand(const QStringList& args, QTextStream& out, QTextStream& err);
