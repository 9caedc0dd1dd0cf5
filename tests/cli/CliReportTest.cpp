// tallywick-cli report: a builder's document written as text, tab-delimited
// text or PDF, with the folders and period of the command line.
#include <QRegularExpression>
#include <QTextStream>

#include "cli/Cli.h"
#include "core/reports/ReportPresenter.h"
#include "core/seams/Prompts.h"
#include "reports/ReportFixture.h"
#include "support/CliRun.h"

namespace reporttest {
namespace {

// A small builder as the real ones are made: folders chosen, the period in
// the title, 50 lines a folder (three pages for three folders at 60 rows a
// page), shown, released.
ReportOutcome SampleReport(DataStore&, ReportWriter& w, const ReportRequest& request) {
    // With no folders chosen, the builder returns the default outcome before beginning the
    // document.
    const QList<int> folders = ChooseFolders();
    if (folders.isEmpty()) return {};
    w.begin(40, 3);
    w.setTitles(QStringList{"Sample Report", "for " + ShortDateText(request.from) + " through " +
                                                 ShortDateText(request.to)});
    for (int folder : folders) {
        for (int i = 1; i <= 50; ++i) {
            // Asked before each row with the line that row will take, so a full page is closed
            // before the row is placed.
            w.newPageIfFull(w.pageLine() + 1, false);
            w.newRow();
            w.doc().setCell(0, w.curRow(), QString("L00Folder %1").arg(folder));
            // The second cell holds the row's number within its folder, 1 to 50.
            w.doc().setCell(1, w.curRow(), "R30" + QString::number(i));
        }
    }
    ShowReport(w);
    return {ReportEnd::Shown, QString()};
}

// ChooseFolders is called and its result ignored. The command turns the Information prompt into
// "Report contains no data." on standard error with exit 1.
ReportOutcome EmptyReport(DataStore&, ReportWriter& w, const ReportRequest&) {
    ChooseFolders();
    w.begin(0, 2);
    ShowPrompt(PromptKind::Information, "Report contains no data.", BtnOk);
    return {};
}

// The books hold folders 7, 2 and 3, given in that order. Both builders are registered for each
// test and unregistered after it, so each test starts with the same registry.
class CliReportTest : public ReportWindowTest {
  protected:
    void SetUp() override {
        ReportWindowTest::SetUp();
        MakeBooks(dir.path(), {{7, "Seven"}, {2, "Two"}, {3, "Main"}});
        RegisterReport({"sample", {TableId::Folders}, QString(), SampleReport});
        RegisterReport({"empty", {TableId::Folders}, QString(), EmptyReport});
    }
    void TearDown() override {
        UnregisterReport("sample");
        UnregisterReport("empty");
        ReportWindowTest::TearDown();
    }
    // Every run reports on March 2025, and further options follow the period.
    QStringList args(const QString& name, const QStringList& more) {
        return QStringList{"report",     q(dir.path()), name,        "--from",
                           "2025-03-01", "--through",   "2025-03-31"} +
               more;
    }
};

TEST_F(CliReportTest, TextGoesToStandardOutput) {
    const CliRun r = cli(args("sample", {"--format", "txt"}));
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    // Lines end with "\r\n", so splitting on it leaves an empty string after the last line.
    const QStringList lines = r.out.split("\r\n");
    // 150 lines, three headers of six rows, two page breaks, and the end of the last line.
    ASSERT_EQ(lines.size(), 150 + 3 * 6 + 2 + 1);
    // ShortDateText writes day/month/year without leading zeros: 1/3/2025 for 2025-03-01 and
    // 31/3/2025 for 2025-03-31.
    EXPECT_EQ(lines[0], "Page 1" + QString(25, ' ') + "14/3/2025");
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], QString(14, ' ') + "Sample Report");
    EXPECT_EQ(lines[3], QString(5, ' ') + "for 1/3/2025 through 31/3/2025");
    // The folders come in the order 2, 3, 7, not in the order the books were given them.
    EXPECT_EQ(lines[6], "Folder 2" + QString(21, ' ') + "1");
    // 60 rows to a page: 54 lines after the header, then the break.
    EXPECT_EQ(lines[59], "Folder 3" + QString(21, ' ') + "4");
    EXPECT_EQ(lines[60], "");
    EXPECT_TRUE(lines[61].startsWith("Page 2"));
    // Page 3 holds the last 42 rows (54 + 54 + 42 = 150), ending with folder 7's row 50 at index
    // 169. Index 170 is the empty string after the final "\r\n".
    EXPECT_EQ(lines[169], "Folder 7" + QString(20, ' ') + "50");
    EXPECT_EQ(lines[170], "");
    // No newline appears without its carriage return.
    EXPECT_FALSE(r.out.contains(QRegularExpression("[^\r]\n")));
}

TEST_F(CliReportTest, FoldersComeInListOrderWhateverTheOrderGiven) {
    // The tab format puts one tab between cells. Folder 2's 50 rows run from index 6 to 55, and
    // folder 7 follows at 56, still on page 1.
    const CliRun r = cli(args("sample", {"--format", "tab", "--folders", "7,2"}));
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    const QStringList lines = r.out.split("\r\n");
    EXPECT_EQ(lines[0], "Page 1\t14/3/2025");
    EXPECT_EQ(lines[6], "Folder 2\t1");
    EXPECT_EQ(lines[55], "Folder 2\t50");
    EXPECT_EQ(lines[56], "Folder 7\t1");
    EXPECT_FALSE(r.out.contains("Folder 3"));
}

TEST_F(CliReportTest, FilesAreWrittenWhereOutSays) {
    // The run to standard output is the reference that the file must match byte for byte; with
    // --out, nothing goes to standard output.
    const CliRun toStdout = cli(args("sample", {"--format", "txt"}));
    const QString txt = q(dir.file("out.txt"));
    const CliRun toFile = cli(args("sample", {"--format", "txt", "--out", txt}));
    ASSERT_EQ(toFile.rc, 0) << toFile.err.toStdString();
    EXPECT_TRUE(toFile.out.isEmpty());
    EXPECT_EQ(QString::fromStdString(testsupport::readFile(dir.file("out.txt"))), toStdout.out);

    const QString pdf = q(dir.file("out.pdf"));
    const CliRun r = cli(args("sample", {"--format", "pdf", "--out", pdf}));
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    // Three pages, as in the text, each starting with its page line.
    ASSERT_EQ(PdfPages(pdf), 3);
    for (int p = 1; p <= 3; ++p)
        EXPECT_TRUE(PdfPageStart(pdf, p).startsWith(QString("Page %1 14/3/2025").arg(p)));
}

TEST_F(CliReportTest, WhatCannotBeRunIsSaid) {
    struct Case {
        QStringList args;
        int rc;
        const char* message;
    };
    // Usage faults exit 2 and failures of the work exit 1, and every failure must leave standard
    // output empty.
    const std::vector<Case> cases = {
        {args("nothing", {"--format", "txt"}), 2, "There is no report nothing."},
        {{"report", q(dir.path()), "sample", "--from", "2025-3-1", "--through", "2025-03-31",
          "--format", "txt"},
         2,
         "--from must be a date written YYYY-MM-DD, not 2025-3-1."},
        {{"report", q(dir.path()), "sample", "--from", "2025-03-31", "--through", "2025-03-01",
          "--format", "txt"},
         2,
         "The period ends before it starts: --through 2025-03-01 is before --from 2025-03-31."},
        {args("sample", {"--format", "pdf"}), 2, "A PDF report needs --out FILE."},
        {args("sample", {"--format", "doc"}), 2,
         "--format must be txt, tab, pdf, csv or xlsx, not doc."},
        {args("sample", {"--format", "txt", "--folders", "2,x"}), 2,
         "--folders takes all or folder numbers: 2,x"},
        {args("sample", {"--format", "txt", "--folders", "2,4"}), 2, "There is no folder 4."},
        {args("sample", {"--format", "txt", "--out", q(dir.file("gone/out.txt"))}), 1,
         "Unable to save to: "},
        {args("empty", {"--format", "txt"}), 1, "Report contains no data."},
        {{"report", q(dir.file("nowhere")), "sample", "--from", "2025-03-01", "--through",
          "2025-03-31", "--format", "txt"},
         1,
         "does not exist"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.args.join(' ').toStdString());
        const CliRun r = cli(k.args);
        EXPECT_EQ(r.rc, k.rc);
        EXPECT_TRUE(r.err.contains(k.message)) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
    // The failed save to gone/out.txt did not create the folder gone.
    EXPECT_FALSE(testsupport::fileExists(dir.file("gone")));
}

}  // namespace
}  // namespace reporttest
