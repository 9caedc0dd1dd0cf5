// The two programs as a user starts them: --version and --help answer on
// standard output, without a display, a command line that is not
// understood gets the usage on standard error, and so does the reason a
// start cannot go on.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace {

struct ProgramRun {
    int rc = -1;
    QString out, err;
};

QProcessEnvironment environment(bool display) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
    if (display) env.insert("QT_QPA_PLATFORM", "offscreen");
    return env;
}

// Runs a program without a display, or with Qt's offscreen one.
ProgramRun run(const QString& program, const QStringList& args, bool display) {
    QProcess p;
    p.setProcessEnvironment(environment(display));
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

// A start that cannot go on names its reason, and the folder, on standard
// error as well as in its message box (left open here: the program is ended
// once the text is read).
TEST(CommandLineTest, AStartThatCannotGoOnSaysWhyOnStandardErrorToo) {
    QTemporaryDir root;
    const QString books = root.filePath("books");
    ASSERT_TRUE(QDir().mkdir(books));
    ASSERT_EQ(run(cli, {"create-tables", books}, false).rc, 0);
    // Another program holds the books.
    const int lock = ::open(QDir(books).filePath("tallywick.lock").toLocal8Bit().constData(),
                            O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
    const QString missing = root.filePath("nonexistent");
    const struct Case {
        QString folder;
        QString err;
    } cases[] = {
        {missing, "The folder " + missing + " does not exist.\n"},
        {books, "Tallywick is already running on this folder.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        QProcess p;
        p.setProcessEnvironment(environment(true));
        p.setReadChannel(QProcess::StandardError);
        p.start(gui, {c.folder});
        QString err;
        while (!err.contains(c.err) && p.waitForReadyRead(60000))
            err += QString::fromLocal8Bit(p.readAllStandardError());
        err += QString::fromLocal8Bit(p.readAllStandardError());
        EXPECT_TRUE(err.contains(c.err)) << err.toStdString();
        p.kill();
        p.waitForFinished();
    }
    ::close(lock);
}

}  // namespace
