// The power goes at every file call of a payment import, an archive and a
// rate change (or only that call fails and the program goes on, the power
// going at the end). After the next start's repair every table opens with
// its tags in step, no record is lost, and what each operation left is one
// of the states its contract allows.
#include <map>

#include "PeriodFixture.h"
#include "core/period/PeriodOps.h"
#include "core/store/DataStore.h"
#include "core/store/Maintenance.h"
#include "support/FaultyFileSystem.h"
#include "support/PowerCutFileSystem.h"

namespace periodtest {
namespace {

using testsupport::Cut;
using testsupport::CutRun;
using testsupport::PowerCutFileSystem;

class PeriodPowerCutTest : public ::testing::Test {
  protected:
    // The books are copied for every run, and the runs' file system tells
    // no times: neither does this one, so that the groups' stamps hold for
    // the copies.
    void SetUp() override {
        timeless.hideTimes(true);
        xbase::setDefaultFileSystem(&timeless);
        const Result made = CreateTables(q(dir.path()), false, true);
        ASSERT_TRUE(made) << made.message().toStdString();
        Files f(dir.path());
        f.addAccount("ACCI", 1, "Sales");
        f.addAccount("ACC", 1, "Travel");
        f.addFolder(1, "Shop");
    }
    void TearDown() override { xbase::setDefaultFileSystem(nullptr); }
    void takeBooks() { image_ = testsupport::takeFolderImage(dir.path()); }
    DataStore& books() { return books_; }

    // Runs op on the books with the cut in place, then the next start's
    // repair, then check(succeeded, label).
    CutRun runOnce(const std::function<Result()>& op, Cut cut, long k, std::string label,
                   const std::function<void(bool, const std::string&)>& check) {
        const QString qdir = q(dir.path());
        testsupport::putFolderImage(dir.path(), image_);
        CutRun out;
        {
            PowerCutFileSystem pc(dir.path());
            pc.arm(cut, k);
            InitEngine(books(), qdir);
            code4fileSystem(books().engine(), &pc);
            Result r = op();
            const int closed = code4close(books().engine());
            ReleaseEngine(books());
            pc.report(&out);
            out.succeeded = r.isOk() && closed == 0 && !pc.injected();
            out.failure = r.message().toStdString();
            label += pc.cutAtTheEnd(cut, k);
        }
        InitEngine(books(), qdir);
        Result repaired = RebuildIndexes(books(), true);
        EXPECT_TRUE(repaired.isOk()) << label << ": " << repaired.message().toStdString();
        code4close(books().engine());
        ReleaseEngine(books());
        Files f(dir.path());
        for (const char* alias : {"GSTEXP1", "GSTINC1"})
            EXPECT_EQ(f.tagProblems(alias), "") << label << ", " << alias;
        check(out.succeeded, label);
        return out;
    }

    testsupport::FaultyFileSystem timeless;
    testsupport::TempDir dir;
    testsupport::TempDir billing;

  private:
    testsupport::FolderImage image_;
    DataStore books_;
};

TEST_F(PeriodPowerCutTest, PaymentImport) {
    const std::vector<Row> before = {row("20260110", 1, "Cash sale", 30),
                                     row("20260102", 1, "Payment on Invoice #P1", 10, true),
                                     row("20260301", 1, "Payment on Invoice #MAR", 8, true),
                                     row("20260103", 1, "Payment on Invoice #P2", 20, true)};
    Files(dir.path()).add(true, before);
    ASSERT_TRUE(writePayments(billing.file("gstpmt.dbf"), {{"2026-01-02", 10, 0, false, "P1"},
                                                           {"2026-01-03", 20, 0, false, "P2"},
                                                           {"2026-01-04", 30, 0, false, "P3"}}));
    takeBooks();
    auto op = [&] {
        if (Result r = books().open(TableId::Income); !r) return r;
        PaymentBatch batch;
        Result r = ReadPayments(books(), q(billing.file("gstpmt.dbf")), day(2026, 1, 1),
                                day(2026, 1, 31), &batch);
        return r ? ImportPayments(books(), batch, 1, 1) : r;
    };
    auto check = [&](bool succeeded, const std::string& label) {
        const std::vector<Row> now = Files(dir.path()).read(true);
        ASSERT_GE(now.size(), before.size()) << label;
        std::map<QString, int> live;
        bool earlierGone = false;
        for (size_t i = 0; i < now.size(); ++i) {
            if (i < before.size()) {
                Row expected = before[i];
                // Only the earlier imports of the range may go.
                if (i == 1 || i == 3) {
                    expected.deleted = now[i].deleted;
                    earlierGone = earlierGone || now[i].deleted;
                }
                EXPECT_EQ(now[i], expected) << label << ", record " << i + 1;
            } else {
                EXPECT_TRUE(now[i].imported && now[i].date.startsWith("202601")) << label;
            }
            if (!now[i].deleted && now[i].imported && now[i].date.startsWith("202601"))
                ++live[now[i].text];
        }
        for (const char* p : {"Payment on Invoice #P1", "Payment on Invoice #P2"})
            EXPECT_GE(live[p], 1) << label << ": " << p << " has no income record";
        if (earlierGone || succeeded)
            for (const char* p : {"P1", "P2", "P3"})
                EXPECT_GE(live[QString("Payment on Invoice #") + p], 1) << label << ": " << p;
        if (succeeded)
            for (const auto& [text, n] : live)
                EXPECT_EQ(n, 1) << label << ": " << text.toStdString();
    };
    testsupport::forEveryCutPoint("import", [&](Cut cut, long k, const std::string& label) {
        return runOnce(op, cut, k, label, check);
    });
}

TEST_F(PeriodPowerCutTest, Archive) {
    std::vector<Row> expenses, income;
    for (int i = 0; i < 12; ++i) {
        expenses.push_back(row(i % 2 ? "20250110" : "20260110", 1, "E", i));
        income.push_back(row(i % 3 ? "20250210" : "20260210", 1, "I", i));
    }
    Files(dir.path()).add(false, expenses);
    Files(dir.path()).add(true, income);
    takeBooks();
    auto op = [&] { return ArchiveRecords(books(), true, day(2025, 1, 1), day(2025, 12, 31)); };
    auto check = [&](bool succeeded, const std::string& label) {
        for (bool inc : {false, true}) {
            const std::vector<Row>& was = inc ? income : expenses;
            const std::vector<Row> now = Files(dir.path()).read(inc);
            ASSERT_EQ(now.size(), was.size()) << label;
            for (size_t i = 0; i < now.size(); ++i) {
                Row expected = was[i];
                const bool inRange = was[i].date.startsWith("2025");
                expected.archived = inRange && (now[i].archived || succeeded);
                EXPECT_EQ(now[i], expected) << label << ", record " << i + 1;
            }
        }
    };
    testsupport::forEveryCutPoint("archive", [&](Cut cut, long k, const std::string& label) {
        return runOnce(op, cut, k, label, check);
    });
}

// A rate change writes its amounts in one flush: a power cut inside it may
// leave some of the range scaled and some not, but never an amount that is
// neither, nor any other change.
TEST_F(PeriodPowerCutTest, RateChange) {
    std::vector<Row> expenses;
    for (int i = 0; i < 12; ++i) expenses.push_back(row("20260110", 1 + i % 2, "E", 10 + i));
    Files(dir.path()).add(false, expenses);
    takeBooks();
    auto op = [&] {
        if (Result r = books().open(TableId::Expenses); !r) return r;
        return ApplyRateChange(books(), 1, 2, 1, day(2026, 1, 1), day(2026, 1, 31));
    };
    auto check = [&](bool succeeded, const std::string& label) {
        const std::vector<Row> now = Files(dir.path()).read(false);
        ASSERT_EQ(now.size(), expenses.size()) << label;
        for (size_t i = 0; i < now.size(); ++i) {
            Row expected = expenses[i];
            if (expected.acc == 1 && (succeeded || now[i].amount == 2 * expected.amount))
                expected.amount *= 2;
            EXPECT_EQ(now[i], expected) << label << ", record " << i + 1;
        }
    };
    testsupport::forEveryCutPoint("rate change", [&](Cut cut, long k, const std::string& label) {
        return runOnce(op, cut, k, label, check);
    });
}

}  // namespace
}  // namespace periodtest
