// Index files against another program's writes: a table changed in place on
// the day of its last change (same size, same header) is seen by the reading
// commands, which say so, and by the writing commands, which make its tags
// again first; the program's own writes never ask for that; and books whose
// index groups were written before the stamp covered the files' times open.
#include <sys/stat.h>

#include <QDir>

#include "PeriodFixture.h"
#include "cli/Cli.h"
#include "core/period/PeriodOps.h"
#include "core/store/DataStore.h"
#include "core/store/Records.h"
#include "support/CliRun.h"

namespace periodtest {
namespace {

void overwriteField(const std::string& table, long rec, int offset, const std::string& text) {
    ASSERT_TRUE(testsupport::overwriteField(table, rec, offset, text)) << table;
}

class IndexStampTest : public ::testing::Test {
  protected:
    void SetUp() override { makeBooks(); }
    // The sample books, in a new folder.
    void makeBooks() {
        dir_ = std::make_unique<testsupport::TempDir>();
        CliRun made = cli({"create-tables", books(), "--sample"});
        ASSERT_EQ(made.rc, 0) << made.err.toStdString();
    }
    QString books() const { return q(dir_->path()); }
    // The sample's record 2 of GSTEXP1, a rent of 1 Jul 2025, moved to 15 Aug.
    void moveRentToAugust() { overwriteField(dir_->file("GSTEXP1.dbf"), 2, 1, "20250815"); }
    CliRun augustReport() {
        return cli({"report", books(), "expense-detail", "--from", "2025-08-01", "--through",
                    "2025-08-31", "--format", "txt"});
    }
    // The inode of each tag file: a tag made again is written beside the old
    // file and renamed over it.
    std::map<std::string, ino_t> tagInodes() const {
        std::map<std::string, ino_t> inodes;
        for (const auto& entry : std::filesystem::directory_iterator(dir_->path())) {
            if (entry.path().extension() != ".ntx") continue;
            struct stat st {};
            ::stat(entry.path().c_str(), &st);
            inodes[entry.path().filename().string()] = st.st_ino;
        }
        return inodes;
    }
    std::unique_ptr<testsupport::TempDir> dir_;
    DataStore store_;  // the program's books, for the operations run in-process
};

const char kMovedRent[] = "15 Aug 2025  100231    2  Harris Property Group";

TEST_F(IndexStampTest, AChangeInPlaceIsToldByEveryReadingCommand) {
    ASSERT_EQ(augustReport().rc, 0);
    moveRentToAugust();
    const QString told = "The index files of GSTEXP1 are out of date";
    const QString how = "Make them again with: tallywick-cli rebuild-indexes " + books();
    const QStringList commands[] = {
        {"report", books(), "expense-detail", "--from", "2025-08-01", "--through", "2025-08-31",
         "--format", "txt"},
        {"check", books()},
        {"dump", books(), "GSTEXP1", "--tag", "EDate"},
    };
    for (const QStringList& args : commands) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const CliRun r = cli(args);
        EXPECT_EQ(r.rc, 1) << r.out.toStdString();
        EXPECT_TRUE(r.err.contains(told)) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(how)) << r.err.toStdString();
        EXPECT_FALSE(r.out.contains("TOTAL EXPENSES")) << "a report without the moved record";
    }
    // Record-number order needs no tags.
    EXPECT_EQ(cli({"dump", books(), "GSTEXP1"}).rc, 0);
}

TEST_F(IndexStampTest, AChangeInPlaceHasTheTagsMadeAgainByTheNextWritingCommand) {
    // Each on books of its own, given after the command's name.
    const QStringList commands[] = {
        {"archive", "--from", "2030-01-01", "--through", "2030-01-31"},
        {"pack"},
        {"rebuild-indexes"},
    };
    for (QStringList args : commands) {
        SCOPED_TRACE(args.join(' ').toStdString());
        makeBooks();
        moveRentToAugust();
        args.insert(1, books());
        const CliRun written = cli(args);
        ASSERT_EQ(written.rc, 0) << written.err.toStdString();
        const CliRun report = augustReport();
        ASSERT_EQ(report.rc, 0) << report.err.toStdString();
        EXPECT_TRUE(report.out.contains(kMovedRent)) << report.out.toStdString();
        const CliRun checked = cli({"check", books()});
        EXPECT_EQ(checked.rc, 0) << checked.out.toStdString();
    }
}

// Each of the program's writing commands and operations in a row: after
// each, every table opens with its tags as they are (no command after it
// would make them again), and those that change records in place leave the
// tag files where they were (nothing was made again).
TEST_F(IndexStampTest, OurOwnWritesNeverHaveTheTagsMadeAgain) {
    testsupport::TempDir billing, backup;
    ASSERT_TRUE(writePayments(billing.file("gstpmt.dbf"), {{"2026-01-05", 110, 10, true, "A1"},
                                                           {"2026-01-06", 5, 0, false, "A2"}}));
    auto inEngine = [&](const std::function<Result()>& op) {
        InitEngine(store_, books());
        Result r = store_.open(TableId::Expenses);
        if (r) r = op();
        if (Result closed = CloseTables(store_); r) r = std::move(closed);
        ReleaseEngine(store_);
        return r;
    };
    struct Step {
        const char* what;
        std::function<Result()> run;
        bool inPlace;  // changes records where they are: no tag file is made anew
    };
    auto command = [](QStringList args) {
        return [args] {
            const CliRun r = cli(args);
            return r.rc == 0 ? Result::ok() : Result::failure(r.err);
        };
    };
    const Step steps[] = {
        {"import-payments",
         command({"import-payments", books(), q(billing.path()), "--from", "2026-01-01",
                  "--through", "2026-01-31", "--account", "1", "--folder", "1"}),
         false},
        {"archive",
         command({"archive", books(), "--from", "2025-07-01", "--through", "2025-09-30"}), true},
        {"de-archive",
         command({"de-archive", books(), "--from", "2025-07-01", "--through", "2025-07-31"}), true},
        {"a record saved",
         [&] {
             return inEngine([this] {
                 d4go(store_.expenses().data, 3);
                 LoadExpenseRec(store_);
                 // A key changes: the save keeps its tags' pages for the end of the work.
                 store_.expenseRec().AccNo = 4;
                 return StoreExpenseRec(store_);
             });
         },
         true},
        {"a rate change",
         [&] {
             return inEngine([this] {
                 return ApplyRateChange(store_, 10, 12.5, 2, day(2025, 7, 1), day(2025, 12, 31));
             });
         },
         true},
        {"backup", command({"backup", books(), q(backup.path())}), true},
        {"restore", command({"restore", books(), q(backup.path())}), false},
        {"undo", command({"undo", books()}), false},
        {"pack", command({"pack", books()}), false},
        {"rebuild-indexes", command({"rebuild-indexes", books()}), false},
        {"lock", command({"lock", books(), "--until", "2025-06-30"}), true},
        {"archive under the lock",
         command({"archive", books(), "--from", "2025-10-01", "--through", "2025-10-31"}), true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const auto before = tagInodes();
        const Result done = step.run();
        ASSERT_TRUE(done.isOk()) << done.message().toStdString();
        const CliRun checked = cli({"check", books()});
        EXPECT_EQ(checked.rc, 0) << checked.out.toStdString() << checked.err.toStdString();
        EXPECT_FALSE(checked.err.contains("out of date")) << checked.err.toStdString();
        if (step.inPlace) EXPECT_EQ(tagInodes(), before) << "tag files were made again";
    }
}

// Books of the earlier version: their groups' stamps know nothing of the
// files' times, and are checked by what they do know. The first change of a
// table through the program gives its group a whole stamp.
TEST(IndexStampOldBooksTest, GroupsWithoutTheFilesTimesStillOpen) {
    testsupport::TempDir dir;
    const QString books = q(dir.path());
    const std::string old = testsupport::fixturesDir() + "/books-v2";
    for (const auto& entry : std::filesystem::directory_iterator(old))
        if (entry.path().extension() != ".md")
            ASSERT_TRUE(testsupport::copyFile(entry.path().string(),
                                              dir.file(entry.path().filename().string())));
    ASSERT_EQ(testsupport::readFile(dir.file("Folder.cgp")).substr(0, 10), "XBGROUP 2\n");
    CliRun checked = cli({"check", books});
    EXPECT_EQ(checked.rc, 0) << checked.out.toStdString() << checked.err.toStdString();

    Files(dir.path()).addFolder(1, "Shop");
    EXPECT_EQ(testsupport::readFile(dir.file("Folder.cgp")).substr(0, 10), "XBGROUP 3\n");
    EXPECT_EQ(testsupport::readFile(dir.file("Acc.cgp")).substr(0, 10), "XBGROUP 2\n");
    checked = cli({"check", books});
    EXPECT_EQ(checked.rc, 0) << checked.out.toStdString() << checked.err.toStdString();
    // From now on another program's change in place is seen there too.
    overwriteField(dir.file("FOLDER.dbf"), 1, 5, "Shed");
    checked = cli({"check", books});
    EXPECT_EQ(checked.rc, 1);
    EXPECT_TRUE(checked.err.contains("The index files of FOLDER are out of date"))
        << checked.err.toStdString();
}

}  // namespace
}  // namespace periodtest
