// Archive and de-archive through the main window's pictures and the real
// window: the range it offers, the marks it sets and clears on both record
// tables, the browsers' lists, and what a refused write leaves.
#include <QTimer>

#include <cstdio>

#include "PeriodFixture.h"
#include "core/records/RecordOps.h"
#include "core/store/DataStore.h"
#include "support/Controls.h"

using testsupport::Control;

namespace periodtest {
namespace {

// Fixture that drives the archive window from the main window's tool buttons and reads back what
// the archive left in both record tables.
class ArchiveTest : public PeriodTest {
  protected:
    // Picks the Archive or De-Archive button and hands the opened window to step. The bool is
    // whatever press reports: the tests read true after OK and false after Cancel.
    bool run(bool archive, std::function<void(TArchive*)> step) {
        return press<TArchive>(archive ? Control<QToolButton>(*main, "BtnArchive")
                                       : Control<QToolButton>(*main, "BtnDeArchive"),
                               std::move(step));
    }
    // The dates are captured by value because the lambda runs later, inside press. Both ends of
    // the range are taken as inclusive by the tests below.
    bool runRange(bool archive, QDate from, QDate through) {
        return run(archive, [=](TArchive* w) {
            w->DateTimePicker1->setDate(from);
            w->DateTimePicker2->setDate(through);
            w->BtnOK->click();
        });
    }
    // The records a browser lists: those of every folder that are not archived.
    long listed(bool income) {
        // The table is opened only for this scan and closed by code4close below, so listed leaves
        // no table handle behind for the next step.
        EXPECT_TRUE(income ? OpenGSTINC1(books()) : OpenGSTEXP1(books()));
        DATA4* d = income ? books().income().data : books().expenses().data;
        RecNoList list;
        ScanRecordNumbers(d, income ? books().income().FolNo : books().expenses().FolNo,
                          income ? books().income().Archive : books().expenses().Archive, -1, 0,
                          &list);
        // Closes what the engine opened here, so the next write in the test does not meet an open
        // handle.
        code4close(books().engine());
        return static_cast<long>(list.size());
    }
    // Keeps only the archived flag of each row, in stored order, so a comparison ignores every
    // other field.
    static std::vector<bool> marks(const std::vector<Row>& rows) {
        std::vector<bool> out;
        for (const Row& r : rows) out.push_back(r.archived);
        return out;
    }
};

// The last complete fiscal year before today's, whatever day of it today is.
TEST_F(ArchiveTest, OffersTheLastCompleteFiscalYear) {
    // One day of the clock, the fiscal year's first month and day, and the range the window must
    // offer.
    struct Case {
        QDate today;
        int fyMonth, fyDay;
        QDate from, through;
    };
    // Worked cases. 15 Mar 2026 with a year from 1 July is inside the year begun 1 Jul 2025, so
    // 2024-07-01..2025-06-30 is offered. On 1 Jul 2026 the new year has just begun, so the year
    // ending 30 Jun 2026 is complete. On 30 Jun 2026 it is not yet complete. For a year from 6
    // April, 5 Apr 2026 still lies in the year begun 6 Apr 2025. For a year from 1 March, the
    // range ends 28 Feb 2025.
    const Case cases[] = {
        {{2026, 3, 15}, 7, 1, {2024, 7, 1}, {2025, 6, 30}},
        {{2026, 7, 1}, 7, 1, {2025, 7, 1}, {2026, 6, 30}},
        {{2026, 6, 30}, 7, 1, {2024, 7, 1}, {2025, 6, 30}},
        {{2026, 1, 1}, 1, 1, {2025, 1, 1}, {2025, 12, 31}},
        {{2026, 4, 5}, 4, 6, {2024, 4, 6}, {2025, 4, 5}},
        {{2025, 3, 1}, 3, 1, {2024, 3, 1}, {2025, 2, 28}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.today.toString().toStdString());
        // The fraction puts the clock part way through the day, so the offered range must come
        // from the date alone.
        SetFixedNow(QDateToDay(c.today) + 0.7);
        // The fiscal year start is set before the window opens, and the window must pick it up
        // when it opens.
        books().settings().FyMonth = c.fyMonth;
        books().settings().FyDay = c.fyDay;
        // Archive and de-archive must offer the same range; only their wording differs.
        for (bool archive : {true, false}) {
            run(archive, [&](TArchive* w) {
                EXPECT_EQ(w->windowTitle(),
                          archive ? "Archive Income & Expenses" : "De-Archive Income & Expenses");
                EXPECT_EQ(w->Label1->text(),
                          archive ? "Archive Data From:" : "De-Archive Data From:");
                EXPECT_EQ(w->Label2->text(), "Through:");
                EXPECT_EQ(w->DateTimePicker1->date(), c.from);
                EXPECT_EQ(w->DateTimePicker2->date(), c.through);
                // Cancel closes the window without writing, so the next case starts from the same
                // books.
                w->BtnCancel->click();
            });
        }
    }
}

TEST_F(ArchiveTest, MarksTheRangeOnBothTablesAndTheBrowsersLeaveItOut) {
    basics();
    // The offered range, 1 Jul 2024 to 30 Jun 2025, holds First, Middle and Last. Before and After
    // fall just outside it. The row with no date must never be marked.
    const std::vector<Row> expenses = {
        row("20240630", 1, "Before", 1), row("20240701", 1, "First", 2),
        row("20250115", 2, "Middle", 3), row("20250630", 1, "Last", 4),
        row("20250701", 1, "After", 5),  row("", 1, "No date", 6)};
    // Income is added out of date order, so the marks must follow each record's date rather than
    // its position.
    const std::vector<Row> income = {row("20250701", 1, "After", 7), row("20240701", 1, "First", 8),
                                     row("20250630", 2, "Last", 9, true)};
    add(false, expenses);
    add(true, income);
    // With the books' default fiscal year, this day makes the window offer 1 Jul 2024 to 30 Jun
    // 2025; the runRange call below repeats that same range.
    SetFixedNow(day(2026, 3, 15) + 0.3);
    // Records every status and progress call as "kind:text", in order.
    StatusSpy spy(main.get());
    // The range offered as it stands.
    EXPECT_TRUE(run(true, [](TArchive* w) { w->BtnOK->click(); }));
    EXPECT_EQ(marks(stored(false)), (std::vector<bool>{false, true, true, true, false, false}));
    EXPECT_EQ(marks(stored(true)), (std::vector<bool>{false, true, true}));
    EXPECT_EQ(spy.calls.first(), "status:Archiving Data");
    EXPECT_EQ(spy.calls.last(), "status:");
    EXPECT_TRUE(spy.calls.contains("progress:100"));
    // The archive must close every table it opened.
    EXPECT_TRUE(NoTableHandles(books()));
    // Expenses: six records minus three archived leaves three listed. Income: three minus two
    // leaves one.
    EXPECT_EQ(listed(false), 3);
    EXPECT_EQ(listed(true), 1);

    // Again: the same marks. Every other field stays as it was.
    EXPECT_TRUE(runRange(true, {2024, 7, 1}, {2025, 6, 30}));
    // Whole rows are compared here, so archiving again must not touch any field but the mark.
    std::vector<Row> wanted = expenses;
    for (int i : {1, 2, 3}) wanted[i].archived = true;
    EXPECT_EQ(stored(false), wanted);

    // De-archiving a part of it clears the marks of that part only.
    EXPECT_TRUE(runRange(false, {2025, 1, 1}, {2025, 6, 30}));
    EXPECT_EQ(marks(stored(false)), (std::vector<bool>{false, true, false, false, false, false}));
    EXPECT_EQ(marks(stored(true)), (std::vector<bool>{false, true, false}));
    // Only First stays archived, so five of the six expenses are listed.
    EXPECT_EQ(listed(false), 5);
    expectTagsConsistent();
}

TEST_F(ArchiveTest, CancelAndAnEmptyRangeChangeNothing) {
    basics();
    add(false, {row("20250115", 1, "Trip", 1)});
    // A snapshot of the whole folder: the steps below must not even rewrite a file with the same
    // bytes.
    const testsupport::FolderSnapshot before = testsupport::folderSnapshot(dir.path());
    // The help button is pressed first, then Cancel; run then reports false.
    EXPECT_FALSE(run(true, [](TArchive* w) {
        w->BitBtn1->click();
        w->BtnCancel->click();
    }));
    // The help button asks the platform for exactly one topic.
    EXPECT_EQ(platform.helpTopics, std::vector<int>{430});
    // A range whose start lies after its end, and then a year with no records. Each still ends
    // with true, yet neither may write.
    EXPECT_TRUE(runRange(true, {2025, 2, 1}, {2025, 1, 1}));
    EXPECT_TRUE(runRange(true, {2023, 1, 1}, {2023, 12, 31}));
    EXPECT_TRUE(testsupport::folderSnapshot(dir.path()) == before);
    EXPECT_FALSE(stored(false)[0].archived);
}

// Shown for real (not through the test's platform): the window keeps its
// modal showing while it is out of sight, and OK ends it.
TEST_F(ArchiveTest, OutOfSightWhileItRunsAndClosedAfter) {
    basics();
    add(false, {row("20250115", 1, "Trip", 1)});
    SetFixedNow(day(2026, 3, 15) + 0.3);
    // The window is taken directly rather than through press, so exec below runs a real modal
    // loop.
    TArchive* w = archiveWindow();
    w->setArchiveMode(true);
    // Stays -1 if no non-empty status arrives, which would fail the check below.
    double opacityWhileRunning = -1;
    // Installs itself as the status sink for its lifetime and puts the earlier sink back when
    // destroyed. A non-empty status only arrives while the archive runs, so the opacity is read at
    // that moment.
    class Watch : public StatusSink {
      public:
        Watch(TArchive* w, double* seen) : w_(w), seen_(seen), replaced_(CurrentStatusSink()) {
            SetStatusSink(this);
        }
        ~Watch() override { SetStatusSink(replaced_); }
        void showStatus(const QString& text) override {
            if (!text.isEmpty()) *seen_ = w_->windowOpacity();
        }
        void showProgress(int) override {}

      private:
        TArchive* w_;
        double* seen_;
        StatusSink* replaced_;
    } watch(w, &opacityWhileRunning);
    // Queued with zero delay so the click happens once exec's event loop is running; clicking
    // before exec would happen outside the modal showing.
    QTimer::singleShot(0, w, [w] { w->BtnOK->click(); });
    EXPECT_EQ(w->exec(), QDialog::Accepted);
    EXPECT_FALSE(w->isVisible());
    // Opacity 0 while running keeps the window out of sight; afterwards it is back to 1 even
    // though hidden.
    EXPECT_EQ(opacityWhileRunning, 0.0);
    EXPECT_EQ(w->windowOpacity(), 1.0);
    EXPECT_TRUE(stored(false)[0].archived);
}

TEST_F(ArchiveTest, ATableThatDoesNotOpenEndsTheProgramAndChangesNothing) {
    basics();
    add(false, {row("20250115", 1, "Trip", 1)});
    testsupport::FaultyFileSystem faulty;
    faulty.refuseOpening("GSTINC1.dbf");
    // Refusals start here, and the default file system is restored before stored() reads the table
    // below.
    code4fileSystem(books().engine(), &faulty);
    prompts.expect(PromptKind::Information,
                   "Unable to open file GSTINC1.DBF\nProgram will now terminate.", BtnOk, BtnOk);
    prompts.allowAny();  // what the engine said of it follows
    runRange(true, {2025, 1, 1}, {2025, 12, 31});
    code4fileSystem(books().engine(), nullptr);
    // The refused open ends the program with code 1, recorded by the fixture rather than ended for
    // real.
    EXPECT_EQ(exits(), std::vector<int>{1});
    exits().clear();
    EXPECT_TRUE(NoTableHandles(books()));
    // The expense table could be opened, yet nothing was written to it before the income table
    // failed.
    EXPECT_FALSE(stored(false)[0].archived);
}

TEST_F(ArchiveTest, EmptyTablesLeaveTheBarAtZero) {
    StatusSpy spy(main.get());
    EXPECT_TRUE(runRange(true, {2024, 7, 1}, {2025, 6, 30}));
    // With no records there are no progress calls at all, only the status set and cleared.
    EXPECT_EQ(spy.calls, (QStringList{"status:Archiving Data", "status:"}));
}

// A write the disk refuses, at every write: the archive is taken back whole
// and the user is told so, or it went through whole; every record keeps its
// other fields.
TEST_F(ArchiveTest, ARefusedWriteLeavesTheMarksAllOldOrAllNew) {
    // Expenses with odd i fall in 2025 (20 of 40). Income with i not a multiple of 3 does (26 of
    // 40, since 14 multiples of 3 lie in 0..39).
    std::vector<Row> expenses, income;
    for (int i = 0; i < 40; ++i) {
        expenses.push_back(
            row(i % 2 ? "20250110" : "20260110", 1, qPrintable(QString("E%1").arg(i)), i));
        income.push_back(
            row(i % 3 ? "20250210" : "20260210", 1, qPrintable(QString("I%1").arg(i)), i));
    }
    // Matches the archived range of 1 Jan to 31 Dec 2025 by the date's year.
    auto inRange = [](const Row& r) { return r.date.startsWith("2025"); };
    // The prompt count before the run, so the message about the refused write is the first one
    // seen after it.
    size_t told = 0;
    bool done = false;
    int undone = 0, whole = 0;
    failEveryWrite(
        true,
        [&] {
            basics();
            add(false, expenses);
            add(true, income);
        },
        [&] {
            told = prompts.seen().size();
            done = runRange(true, {2025, 1, 1}, {2025, 12, 31});
        },
        [&](bool) {
            // Built expenses first, then income, the same order in which now is assembled below.
            std::vector<Row> allOld, allNew;
            for (bool inc : {false, true})
                for (Row r : inc ? income : expenses) {
                    allOld.push_back(r);
                    r.archived = inRange(r);
                    allNew.push_back(r);
                }
            std::vector<Row> now = stored(false);
            for (const Row& r : stored(true)) now.push_back(r);
            // A result equal to neither allOld nor allNew fails EXPECT_EQ in the other branch, so
            // a mixed outcome cannot pass.
            if (now == allOld) {
                ++undone;
                ASSERT_GT(prompts.seen().size(), told);
                const QString text = prompts.seen()[told].text;
                EXPECT_TRUE(text.startsWith("The archive marks could not be written.\n"))
                    << text.toStdString();
                EXPECT_TRUE(text.contains("\nThe books are as they were.")) << text.toStdString();
            } else {
                ++whole;
                EXPECT_EQ(now, allNew);
                EXPECT_TRUE(done);
            }
            expectTagsConsistent();
        });
    // At least one refused write must have been taken back, and at least one run must have gone
    // through whole.
    EXPECT_GT(undone, 0);
    EXPECT_GE(whole, 1);
    std::printf("archive, a refused write at every write: %d undone, %d whole, 0 mixed\n", undone,
                whole);
}

}  // namespace
}  // namespace periodtest
