// A full disk at every level of free space, for the payment import, the
// archive and the rate change: the books come out all old (the change taken
// back, the user told that the disk is full and that the books are as they
// were) or all new, never a mix, and they check (at once, or after the
// next writing command's start-up repair). First on the test file system,
// full once a given number of bytes were written, at every level where the
// change meets its full disk at another write; then on a small real file
// system (a tmpfs), where the test may mount one, a page of free space
// (4096 bytes) at a time.
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QDir>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "PeriodFixture.h"
#include "core/period/PeriodOps.h"
#include "core/store/DataStore.h"
#include "support/CliRun.h"

namespace periodtest {
namespace {

enum class Op { Import, Archive, RateChange };

const char* opName(Op op) {
    switch (op) {
        case Op::Import:
            return "import-payments";
        case Op::Archive:
            return "archive";
        case Op::RateChange:
            return "rate change";
    }
    return "";
}

const char kNoSpace[] = "There is not enough space on the disk holding the books.";

struct Counts {
    int runs = 0, allOld = 0, allNew = 0, mixed = 0, repaired = 0, followUpFailed = 0;
};

class FullDiskTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SetFixedNow(day(2026, 2, 11) + 0.4);
        ASSERT_TRUE(writePayments(billing.file("gstpmt.dbf"), {{"2026-01-02", 10, 1, true, "P1"},
                                                               {"2026-01-03", 20, 2, true, "P2"},
                                                               {"2026-01-04", 30, 3, true, "P3"}}));
    }

    DataStore& books() { return books_; }

    // Books with two earlier imports of January 2026 among other income,
    // and expenses of two accounts over 2025 and 2026.
    void makeBooks(const std::string& books) {
        QDir().mkpath(q(books));
        const Result made = CreateTables(q(books), false, true);
        ASSERT_TRUE(made) << made.message().toStdString();
        Files f(books);
        f.addAccount("ACCI", 1, "Sales");
        f.addAccount("ACC", 1, "Travel");
        f.addAccount("ACC", 2, "Rent");
        f.addFolder(1, "Shop");
        std::vector<Row> income = {row("20260102", 1, "Payment on Invoice #P1", 10, true, 1),
                                   row("20260103", 1, "Payment on Invoice #P2", 20, true, 2)};
        std::vector<Row> expenses;
        for (int i = 0; i < 40; ++i) {
            income.push_back(row(i % 3 ? "20250210" : "20260110", 1,
                                 qPrintable(QString("Sale %1").arg(i)), 5 + i));
            expenses.push_back(row(i % 2 ? "20250110" : "20260120", 1 + i % 3 / 2,
                                   qPrintable(QString("Trip %1").arg(i)), 10 + i));
        }
        f.add(true, income);
        f.add(false, expenses);
    }

    // The records not marked deleted, income then expenses.
    static std::vector<Row> live(const std::string& books) {
        Files f(books);
        std::vector<Row> out;
        for (bool income : {true, false})
            for (const Row& r : f.read(income))
                if (!r.deleted) out.push_back(r);
        return out;
    }

    int run(Op op, const std::string& books, QString* err) {
        const QString folder = q(books);
        if (op == Op::Import) {
            const CliRun r =
                cli({"import-payments", folder, q(billing.file("gstpmt.dbf")), "--from",
                     "2026-01-01", "--through", "2026-01-31", "--account", "1", "--folder", "1"});
            *err = r.err;
            return r.rc;
        }
        if (op == Op::Archive) {
            const CliRun r =
                cli({"archive", folder, "--from", "2025-01-01", "--through", "2025-12-31"});
            *err = r.err;
            return r.rc;
        }
        InitEngine(books_, folder);
        Result done = books_.open(TableId::Expenses);
        if (done) done = ApplyRateChange(books_, 0.5, 1, 1, day(2026, 1, 1), day(2026, 2, 11));
        if (Result closed = CloseTables(books_); done && !closed) done = closed;
        ReleaseEngine(books_);
        *err = done.message();
        return done ? 0 : 1;
    }

    // Sorts out what one run left: the books as they were or as the change
    // makes them, after the start-up repair where check asks for it.
    void classify(Op op, const std::string& books, int rc, const QString& err,
                  const std::vector<Row>& before, const std::vector<Row>& after, Counts* n) {
        ++n->runs;
        if (cli({"check", q(books)}).rc != 0) {
            ++n->repaired;
            const CliRun repair = cli({"rebuild-indexes", q(books)});
            EXPECT_EQ(repair.rc, 0) << repair.err.toStdString();
            const CliRun again = cli({"check", q(books)});
            EXPECT_EQ(again.rc, 0) << again.out.toStdString();
        }
        const std::vector<Row> now = live(books);
        if (now == before) {
            ++n->allOld;
            EXPECT_NE(rc, 0);
            EXPECT_TRUE(err.contains(kNoSpace)) << err.toStdString();
            EXPECT_TRUE(err.contains("The books are as they were.") ||
                        err.contains("could not be written: ") /* the point, nothing changed */)
                << err.toStdString();
        } else if (now == after) {
            ++n->allNew;
            // Only the import's follow-up pack fails after the change is whole.
            if (rc != 0) {
                ++n->followUpFailed;
                EXPECT_EQ(op, Op::Import) << err.toStdString();
                EXPECT_TRUE(err.contains("The payments were imported")) << err.toStdString();
            }
        } else {
            ++n->mixed;
            ADD_FAILURE() << opName(op) << " left a mix; it said: " << err.toStdString();
        }
    }

    static void print(const char* where, Op op, const Counts& n) {
        std::printf(
            "full disk (%s), %s: %d runs, %d all-old, %d all-new (%d of them with the "
            "follow-up pack failed), %d mixed; %d needed the start-up repair\n",
            where, opName(op), n.runs, n.allOld, n.allNew, n.followUpFailed, n.mixed, n.repaired);
    }

    testsupport::TempDir dir, billing;
    DataStore books_;
    testsupport::ClockGuard clock_;
};

TEST_F(FullDiskTest, AtEveryLevelOfFreeSpaceTheBooksAreAllOldOrAllNew) {
    const std::string books = dir.file("books");
    for (Op op : {Op::Import, Op::Archive, Op::RateChange}) {
        SCOPED_TRACE(opName(op));
        testsupport::FaultyFileSystem disk;
        QString err;
        // Once with room, to learn what the change writes and what it makes.
        QDir(q(books)).removeRecursively();
        makeBooks(books);
        const std::vector<Row> before = live(books);
        xbase::setDefaultFileSystem(&disk);
        const size_t first = disk.growths().size();
        ASSERT_EQ(run(op, books, &err), 0) << err.toStdString();
        xbase::setDefaultFileSystem(nullptr);
        const std::vector<long long> growths(disk.growths().begin() + first, disk.growths().end());
        const std::vector<Row> after = live(books);
        ASSERT_NE(before, after);

        Counts n;
        long long level = 0;
        for (size_t k = 0; k <= growths.size(); ++k) {
            SCOPED_TRACE("free space " + std::to_string(level) + " bytes");
            QDir(q(books)).removeRecursively();
            makeBooks(books);
            disk.setFreeSpace(level);
            xbase::setDefaultFileSystem(&disk);
            const int rc = run(op, books, &err);
            disk.setFreeSpace(-1);
            xbase::setDefaultFileSystem(nullptr);
            classify(op, books, rc, err, before, after, &n);
            if (k < growths.size()) level += growths[k];
        }
        EXPECT_EQ(n.mixed, 0);
        EXPECT_GT(n.allOld, 0);
        // import-payments exits non-zero when its pack fails, saying the import is stored.
        if (op == Op::Import) EXPECT_GT(n.followUpFailed, 0);
        print("test file system", op, n);
    }
}

// The bytes of the folder's file system that an unprivileged writer may still take.
long long freeBytes(const std::string& path) {
    struct statvfs v {};
    if (statvfs(path.c_str(), &v) != 0) return -1;
    return static_cast<long long>(v.f_bavail) * static_cast<long long>(v.f_frsize);
}

// Takes all but `room` bytes of the file system holding path, in a file of its own.
bool leaveRoom(const std::string& filler, long long room) {
    const long long take = freeBytes(filler.substr(0, filler.rfind('/'))) - room;
    if (take < 0) return false;
    std::ofstream out(filler, std::ios::binary);
    const std::string page(4096, 'x');
    for (long long left = take; left > 0; left -= 4096)
        out.write(page.data(), static_cast<std::streamsize>(std::min<long long>(left, 4096)));
    out.close();
    return out.good() || freeBytes(filler.substr(0, filler.rfind('/'))) <= room;
}

TEST_F(FullDiskTest, OnASmallRealFileSystemTheBooksAreAllOldOrAllNew) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
    testsupport::TempDir mountPoint;
    if (::mount("tmpfs", mountPoint.path().c_str(), "tmpfs", 0, "size=8m,mode=0700") != 0)
        GTEST_SKIP() << "no tmpfs could be mounted: " << std::strerror(errno);
    const std::string books = mountPoint.file("books");
    const std::string filler = mountPoint.file("filler");
    for (Op op : {Op::Import, Op::Archive, Op::RateChange}) {
        SCOPED_TRACE(opName(op));
        QDir(q(books)).removeRecursively();
        makeBooks(books);
        const std::vector<Row> before = live(books);
        QString err;
        ASSERT_EQ(run(op, books, &err), 0) << err.toStdString();
        const std::vector<Row> after = live(books);
        Counts n;
        // A page at a time, until the change goes through with room to spare.
        int roomy = 0;
        for (long long room = 0; room <= 4 * 1024 * 1024 && roomy < 3; room += 4096) {
            SCOPED_TRACE("free space " + std::to_string(room) + " bytes");
            QDir(q(books)).removeRecursively();
            std::remove(filler.c_str());
            makeBooks(books);
            ASSERT_TRUE(leaveRoom(filler, room));
            const int rc = run(op, books, &err);
            std::remove(filler.c_str());
            classify(op, books, rc, err, before, after, &n);
            if (rc == 0) ++roomy;
        }
        EXPECT_EQ(n.mixed, 0);
        EXPECT_GT(n.allOld, 0);
        print("tmpfs", op, n);
    }
    QDir(q(books)).removeRecursively();
    ::umount2(mountPoint.path().c_str(), MNT_DETACH);
}

}  // namespace
}  // namespace periodtest
