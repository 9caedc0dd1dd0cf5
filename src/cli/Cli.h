// tallywick-cli: the data store's work without windows.
#pragma once

#include <QStringList>
#include <QTextStream>

// Runs one command (args without the program name). Returns the exit code:
// 0 done, 1 the work failed, 2 a usage error.
int RunCli(const QStringList& args, QTextStream& out, QTextStream& err);
