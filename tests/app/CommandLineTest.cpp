// The two programs as a user starts them: --version and --help answer on
// standard output, without a display, and a command line that is not
// understood gets the usage on standard error.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace {

struct ProgramRun {
    int rc = -1;
    QString out, err;
};

// Runs a program without a display, or with Qt's offscreen one.
ProgramRun run(const QString& program, const QStringList& args, bool display) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
    if (display) env.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    ProgramRun r;
    if (!p.waitForFinished(60000)) return r;
    r.rc = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

const QString gui = TALLYWICK_GUI_PROGRAM;
const QString cli = TALLYWICK_CLI_PROGRAM;
const QString version = TALLYWICK_PROJECT_VERSION;

TEST(CommandLineTest, VersionAndHelpAnswerWithoutADisplay) {
    struct Case {
        QString program;
        QStringList args;
        QString out;         // standard output is this line, or for --help begins with it
        QStringList outHas;  // and holds these
    };
    const Case cases[] = {
        {gui, {"--version"}, "tallywick " + version + "\n", {}},
        {gui, {"/some/folder", "--version"}, "tallywick " + version + "\n", {}},
        {cli, {"--version"}, "tallywick-cli " + version + "\n", {}},
        {gui, {"--help"}, "Usage: tallywick [DIR]\n", {"--books [DIR]", "TALLYWICK_BOOKS"}},
        {gui, {"-h"}, "Usage: tallywick [DIR]\n", {"--books [DIR]", "--version"}},
        {cli, {"--help"}, "Usage: tallywick-cli COMMAND", {"create-tables DIR", "--version"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.program + " " + c.args.join(' ')).toStdString());
        const ProgramRun r = run(c.program, c.args, false);
        EXPECT_EQ(r.rc, 0) << r.err.toStdString();
        EXPECT_EQ(r.err, "");
        if (c.outHas.isEmpty())
            EXPECT_EQ(r.out, c.out);
        else
            EXPECT_TRUE(r.out.startsWith(c.out)) << r.out.toStdString();
        for (const QString& text : c.outHas)
            EXPECT_TRUE(r.out.contains(text)) << text.toStdString();
    }
}

TEST(CommandLineTest, WhatIsNotUnderstoodGetsTheUsageOnStandardError) {
    struct Case {
        QString program;
        QStringList args;
        QString problem;
        QString usage;
    };
    const Case cases[] = {
        {gui, {"--frobnicate"}, "Unknown option: --frobnicate", "Usage: tallywick [DIR]"},
        {gui, {"one", "two"}, "Give one folder.", "Usage: tallywick [DIR]"},
        {gui, {"one", "--books"}, "Give either a folder or --books", "Usage: tallywick [DIR]"},
        {cli, {"--frobnicate"}, "Unknown command: --frobnicate", "Usage: tallywick-cli"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.program + " " + c.args.join(' ')).toStdString());
        // The desktop program reads its arguments once Qt has taken its own,
        // which takes a display.
        const ProgramRun r = run(c.program, c.args, true);
        EXPECT_EQ(r.rc, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(r.err.contains(c.problem)) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.usage)) << r.err.toStdString();
    }
}

}  // namespace
