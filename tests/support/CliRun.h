// Runs tallywick-cli's commands in the test's process, keeping what they print.
#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>
#include <string>

#include "cli/Cli.h"

struct CliRun {
    int rc = 0;
    QString out, err;
};

inline CliRun cli(const QStringList& args) {
    CliRun r;
    QTextStream out(&r.out), err(&r.err);
    r.rc = RunCli(args, out, err);
    out.flush();
    err.flush();
    return r;
}

inline QString q(const std::string& s) {
    return QString::fromStdString(s);
}
