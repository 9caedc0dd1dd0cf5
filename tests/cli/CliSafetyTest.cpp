// tallywick-cli keeps the books safe: its writing commands keep out of a
// folder another program is writing, and its reading commands never change a
// file, whatever state the file is in.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QString>
#include <QTextStream>
#include <filesystem>
#include <map>
#include <string>

#include "core/safety/FolderLock.h"
#include "support/CliRun.h"
#include "support/TestSupport.h"
#include "xbase/CodeBase.h"

namespace {

using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

class CliSafetyTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(cli({"create-tables", q(dir.path()), "--sample"}).rc, 0); }
    TempDir dir;
};

TEST_F(CliSafetyTest, WritingCommandsKeepOutOfAFolderInUse) {
    FolderLock program;  // the desktop program, running on these books
    ASSERT_TRUE(program.acquire(q(dir.path())));
    const auto before = testsupport::folderSnapshot(dir.path());
    for (QStringList args :
         {QStringList{"create-tables", q(dir.path()), "--force"},
          QStringList{"pack", q(dir.path())}, QStringList{"rebuild-indexes", q(dir.path())}}) {
        SCOPED_TRACE(args.join(" ").toStdString());
        CliRun r = cli(args);
        EXPECT_NE(r.rc, 0);
        EXPECT_EQ(r.err, "Tallywick is already running on this folder.\n");
        EXPECT_FALSE(r.out.contains("Done."));
    }
    // Reading needs no lock.
    EXPECT_EQ(cli({"check", q(dir.path())}).rc, 0);
    EXPECT_EQ(cli({"dump", q(dir.path()), "GSTEXP1", "--tag", "EDate"}).rc, 0);
    EXPECT_TRUE(testsupport::folderSnapshot(dir.path()) == before);
    program.release();
    EXPECT_EQ(cli({"pack", q(dir.path())}).rc, 0);
}

// Headers that disagree with their files: check names the file and the
// fault, dump reads what is there, and neither writes a byte.
TEST_F(CliSafetyTest, ReadingADamagedTableReportsItAndChangesNothing) {
    const std::string table = readFile(dir.file("GSTEXP1.dbf"));
    const std::string path = dir.file("GSTEXP1.dbf");
    const size_t headerLength = 32 * 11 + 1, recordLength = 111;
    const std::string all =
        std::to_string(cli({"dump", q(dir.path()), "GSTEXP1"}).out.count('\n') - 1);
    struct Case {
        const char* what;
        std::string bytes;
        std::string fault;  // in check's report
        int dumpRows;       // -1: dump cannot read the table
    } cases[] = {
        {"a record length the fields do not fill",
         [&] {
             std::string b = table;
             b[10] = static_cast<char>(222);
             return b;
         }(),
         "the record length 222 is not the fields' total of 111", -1},
        {"a header length one byte short",
         [&] {
             std::string b = table;
             b[8] = static_cast<char>(headerLength - 1);
             return b;
         }(),
         "the header length 35", -1},
        {"a header length one byte long",
         [&] {
             std::string b = table;
             b[8] = static_cast<char>(headerLength + 1);
             return b;
         }(),
         "the header length 35", -1},
        {"a table cut at record 100", table.substr(0, headerLength + 100 * recordLength),
         "the header counts " + all + " records but the file holds 100", 100},
        {"records past the count", table + std::string(2 * recordLength, ' '),
         "bytes after its " + all + " records", std::stoi(all)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(path, c.bytes);
        const auto before = testsupport::folderSnapshot(dir.path());
        CliRun check = cli({"check", q(dir.path())});
        EXPECT_EQ(check.rc, 1);
        EXPECT_TRUE(check.out.contains("GSTEXP1: ")) << check.out.toStdString();
        EXPECT_TRUE(check.out.contains(q(path))) << check.out.toStdString();
        EXPECT_TRUE(check.out.contains(q(c.fault))) << check.out.toStdString();
        CliRun dump = cli({"dump", q(dir.path()), "GSTEXP1"});
        if (c.dumpRows < 0) {
            EXPECT_EQ(dump.rc, 1);
            EXPECT_TRUE(dump.err.contains(q(c.fault))) << dump.err.toStdString();
        } else {
            EXPECT_EQ(dump.rc, 0) << dump.err.toStdString();
            EXPECT_EQ(dump.out.count('\n'), c.dumpRows + 1);
            EXPECT_TRUE(dump.err.contains(q(c.fault))) << dump.err.toStdString();
        }
        EXPECT_TRUE(testsupport::folderSnapshot(dir.path()) == before);
    }
}

// A table the core cannot pack or rebuild fails the command, with the reason.
TEST_F(CliSafetyTest, AFailureOfTheCoreReachesTheExitCode) {
    std::string table = readFile(dir.file("GSTEXP1.dbf"));
    table[10] = static_cast<char>(222);
    writeFile(dir.file("GSTEXP1.dbf"), table);
    for (const char* command : {"pack", "rebuild-indexes"}) {
        SCOPED_TRACE(command);
        CliRun r = cli({command, q(dir.path())});
        EXPECT_EQ(r.rc, 1);
        EXPECT_TRUE(r.err.contains(q(dir.file("GSTEXP1.dbf")) +
                                   " is not a table that can be read: the record length 222"))
            << r.err.toStdString();
        EXPECT_FALSE(r.out.contains("Done.")) << r.out.toStdString();
        EXPECT_EQ(readFile(dir.file("GSTEXP1.dbf")), table);
    }
}

// An index file put back from an older copy of the folder is found at once,
// not trusted.
TEST_F(CliSafetyTest, AnOlderCopyOfAnIndexIsNotTrusted) {
    const std::string old = readFile(dir.file("EDate.ntx"));
    const long all = cli({"dump", q(dir.path()), "GSTEXP1"}).out.count('\n') - 1;
    CODE4* c4 = code4initP();
    code4directory(c4, dir.path());
    DATA4* d = d4open(c4, "GSTEXP1");
    ASSERT_NE(d, nullptr);
    for (int i = 0; i < 122; ++i) {
        ASSERT_EQ(d4appendBlank(d), 0);
        ASSERT_EQ(f4assign(d4field(d, "EXPDATE"), "20260105"), 0);
        ASSERT_EQ(f4assignInt(d4field(d, "ACCNO"), 1), 0);
    }
    ASSERT_EQ(d4close(d), 0);
    code4initUndoP(c4);
    writeFile(dir.file("EDate.ntx"), old);
    CliRun dump = cli({"dump", q(dir.path()), "GSTEXP1", "--tag", "EDate"});
    EXPECT_EQ(dump.rc, 1);
    EXPECT_TRUE(dump.err.contains("may not match")) << dump.err.toStdString();
    CliRun check = cli({"check", q(dir.path())});
    EXPECT_EQ(check.rc, 1);
    const QString counts = QString(".ntx: %1 keys, the table gives %2").arg(all).arg(all + 122);
    EXPECT_TRUE(check.out.contains("EDATE" + counts) || check.out.contains("EDate" + counts))
        << check.out.toStdString();
    // The plain listing needs no index and still reads every record.
    EXPECT_EQ(cli({"dump", q(dir.path()), "GSTEXP1"}).out.count('\n'), all + 123);
    ASSERT_EQ(cli({"rebuild-indexes", q(dir.path())}).rc, 0);
    EXPECT_EQ(cli({"check", q(dir.path())}).rc, 0);
}

// Commands killed part way leave their own files beside the tables (a
// restore's staged and kept tables and its note being written, a pack's or
// a save's new files); the next writing command removes them, and nothing
// else: not other files of such names, not a link named as a leftover, and
// never what such a link points to.
TEST_F(CliSafetyTest, WritingCommandsRemoveWhatKilledCommandsLeft) {
    TempDir outside;
    const std::string theirs = outside.file("theirs.dbf");
    const char* leftovers[] = {"GSTEXP1.restore.dbf", "ACC.dbf.old",     "tallywick.putback.new",
                               "GSTEXP1.dbf.new",     "GSTINC1.DBF.OWN", "EDate.ntx.new",
                               "tallywick.ini.new"};
    const char* others[] = {"notes.new", "GSTEXP1.dbf.bak", "Mine.restore.dbf", "mine.dbf.old"};
    const char* links[] = {"GSTINC1.restore.dbf", "FOLDER.dbf.old"};
    for (const QStringList& args :
         {QStringList{"pack", q(dir.path())}, QStringList{"rebuild-indexes", q(dir.path())},
          QStringList{"lock", q(dir.path()), "--off"}}) {
        SCOPED_TRACE(args.join(" ").toStdString());
        writeFile(theirs, "another program's file");
        for (const char* f : leftovers) writeFile(dir.file(f), std::string(5000, 'x'));
        for (const char* f : others) writeFile(dir.file(f), "keep");
        for (const char* f : links) {
            std::filesystem::remove(dir.file(f));
            std::filesystem::create_symlink(theirs, dir.file(f));
        }
        CliRun r = cli(args);
        EXPECT_EQ(r.rc, 0) << r.err.toStdString();
        for (const char* f : leftovers) EXPECT_FALSE(std::filesystem::exists(dir.file(f))) << f;
        for (const char* f : others) EXPECT_EQ(readFile(dir.file(f)), "keep") << f;
        for (const char* f : links) EXPECT_TRUE(std::filesystem::is_symlink(dir.file(f))) << f;
        EXPECT_EQ(readFile(theirs), "another program's file");
        EXPECT_EQ(cli({"check", q(dir.path())}).rc, 0);
    }
}

// Runs the command as another user of the machine (nobody) when the test
// runs as root, whom no permission stops; as the test's own user otherwise.
CliRun cliAsAnotherUser(const QStringList& args) {
    if (::geteuid() != 0) return cli(args);
    int fds[2];
    if (::pipe(fds) != 0) return {-1, {}, "no pipe"};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(120);
        const CliRun r = cli(args);
        const QByteArray err = r.err.toUtf8();
        const bool told = ::write(fds[1], err.constData(), err.size()) == err.size();
        ::_exit(told ? r.rc : 121);
    }
    ::close(fds[1]);
    QByteArray err;
    char buf[4096];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) err.append(buf, n);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, {}, QString::fromUtf8(err)};
}

// A lock file the command cannot open (another user's, mode 000; or no file
// at all) must not let it write unlocked: it refuses, naming the lock file
// and the reason, and changes nothing.
TEST_F(CliSafetyTest, ALockThatCannotBeTakenRefusesTheCommand) {
    namespace fs = std::filesystem;
    const std::string lock = dir.file("tallywick.lock");
    // The books are open to the other user; only the lock file is not.
    fs::permissions(dir.path(), fs::perms::all);
    for (const auto& entry : fs::recursive_directory_iterator(dir.path()))
        fs::permissions(entry.path(), entry.is_directory()
                                          ? fs::perms::all
                                          : fs::perms::owner_read | fs::perms::owner_write |
                                                fs::perms::group_read | fs::perms::group_write |
                                                fs::perms::others_read | fs::perms::others_write);
    ASSERT_TRUE(writeFile(lock, ""));
    ASSERT_EQ(::chmod(lock.c_str(), 0), 0);
    const QString refused = "The data folder " + q(dir.path()) +
                            " cannot be locked: its lock file " + q(lock) +
                            " cannot be opened (%1).\n";
    const auto before = testsupport::folderSnapshot(dir.path());
    for (const char* command : {"pack", "rebuild-indexes"}) {
        SCOPED_TRACE(command);
        const CliRun r = cliAsAnotherUser({command, q(dir.path())});
        EXPECT_EQ(r.rc, 1);
        EXPECT_EQ(r.err.toStdString(), refused.arg("Permission denied").toStdString());
    }
    EXPECT_TRUE(testsupport::folderSnapshot(dir.path()) == before);
    // Something else standing at the lock file's name.
    fs::remove(lock);
    fs::create_directory(lock);
    const auto withFolder = testsupport::folderSnapshot(dir.path());
    const CliRun r = cli({"pack", q(dir.path())});
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(r.err.toStdString(), refused.arg("Is a directory").toStdString());
    EXPECT_TRUE(testsupport::folderSnapshot(dir.path()) == withFolder);
}

}  // namespace
