// The report document and its line writer: the page header, page breaks,
// the cell codes, the report period and the date format of report lines.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/conversions/DbUtil.h"
#include "core/reports/ReportLines.h"
#include "core/reports/ReportWriter.h"
#include "core/seams/AppLocale.h"
#include "core/seams/Clock.h"
#include "support/SeamGuards.h"

namespace {

// The summary report's shape: 76 wide, 6 cells, two titles and a two-row
// heading block.
void BeginSummary(ReportWriter& w) {
    w.begin(76, 6);
    w.setTitles(QStringList{"Expense Summary Report", "for 1/3/2025 through 31/3/2025"});
    w.setSubTitle("Deductible Expenses");
    w.headingRows().setRowCount(2);
    w.headingRows().setCell(2, 0, u"R50Period");
    w.headingRows().setCell(0, 1, u"R05Acnt.");
    w.headingRows().setCell(2, 1, u"R50Totals");
    w.headingRows().setCell(5, 1, u"U");
}

// Line i of n one-row lines, each bold, as a builder writes them.
void WriteLine(ReportWriter& w, int i, bool withHeadings) {
    w.newPageIfFull(w.pageLine() + 1, withHeadings);
    w.newRow();
    w.doc().setCell(0, w.curRow(), QString("L00line %1").arg(i));
    w.doc().setCell(w.rowCells() - 1, w.curRow(), u"B");
}

void WriteLines(ReportWriter& w, int n, bool withHeadings) {
    for (int i = 1; i <= n; ++i) WriteLine(w, i, withHeadings);
}

class WriterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        AppLocaleInfo l;
        l.shortDateFormat = "d/M/yyyy";
        SetAppLocale(l);
        SetFixedNow(EncodeDate(2025, 3, 14) + 0.5);
    }

    // The cells of a row, style last, as texts.
    std::vector<std::string> row(int r) const {
        std::vector<std::string> cells;
        for (int c = 0; c < w.rowCells(); ++c) cells.push_back(w.doc().cell(c, r).toStdString());
        return cells;
    }
    std::vector<std::string> cells(std::initializer_list<std::string> list) const {
        std::vector<std::string> v(list);
        v.resize(static_cast<std::size_t>(w.rowCells()));
        return v;
    }

    void beginSummary() { BeginSummary(w); }
    void writeLines(int n, bool withHeadings) { WriteLines(w, n, withHeadings); }

    testsupport::PageLinesGuard pageLines_{nullptr};
    testsupport::AppLocaleGuard locale_;
    testsupport::ClockGuard clock_;
    ReportWriter w;
};

TEST_F(WriterTest, FirstPageHeaderRowByRow) {
    beginSummary();
    EXPECT_EQ(w.linesPerPage(), 60);
    EXPECT_EQ(w.pageLine(), -1);
    EXPECT_EQ(w.curRow(), -1);
    ASSERT_TRUE(w.newPageIfFull(w.pageLine() + 1, true));
    EXPECT_EQ(w.pageNo(), 1);
    EXPECT_EQ(w.pageLine(), 9);
    ASSERT_EQ(w.doc().rowCount(), 9);
    EXPECT_EQ(row(0), cells({"L00Page 1", "R7614/3/2025"}));
    EXPECT_EQ(row(1), cells({}));
    EXPECT_EQ(row(2), cells({"C38Expense Summary Report", "", "", "", "", "B"}));
    EXPECT_EQ(row(3), cells({"C38for 1/3/2025 through 31/3/2025", "", "", "", "", "B"}));
    EXPECT_EQ(row(4), cells({}));
    EXPECT_EQ(row(5), cells({"L00Deductible Expenses", "", "", "", "", "B"}));
    EXPECT_EQ(row(6), cells({}));
    EXPECT_EQ(row(7), cells({"", "", "R50Period"}));
    EXPECT_EQ(row(8), cells({"R05Acnt.", "", "R50Totals", "", "", "U"}));
    // Nothing more is needed while the page has room.
    EXPECT_FALSE(w.newPageIfFull(60, true));
    EXPECT_EQ(w.doc().rowCount(), 9);
}

TEST_F(WriterTest, PagesBreakWhenTheNextRowsWouldNotFit) {
    struct Case {
        bool withHeadings;
        int headerRows;
        int linesPerPage;
    };
    for (const Case& k : {Case{true, 9, 51}, Case{false, 6, 54}}) {
        SCOPED_TRACE(k.withHeadings ? "with headings" : "without headings");
        beginSummary();
        const int lines = 2 * k.linesPerPage + 5;
        writeLines(lines, k.withHeadings);
        EXPECT_EQ(w.pageNo(), 3);
        // Two full pages, each ended by its "EJECT" row, and five lines.
        const int page = k.headerRows + k.linesPerPage;
        ASSERT_EQ(w.doc().rowCount(), 3 * k.headerRows + lines + 2);
        for (int p = 1; p <= 2; ++p) {
            const int eject = p * page + (p - 1);
            SCOPED_TRACE("page " + std::to_string(p));
            EXPECT_EQ(row(eject), cells({"EJECT"}));
            EXPECT_EQ(w.doc().cell(0, eject - 1), QString("L00line %1").arg(p * k.linesPerPage));
            // The table on a page with headings ends with a rule, in place of bold.
            EXPECT_EQ(w.doc().cell(w.rowCells() - 1, eject - 1), k.withHeadings ? "U" : "B");
            EXPECT_EQ(w.doc().cell(0, eject + 1), QString("L00Page %1").arg(p + 1));
            EXPECT_EQ(w.doc().cell(0, eject + k.headerRows + 1),
                      QString("L00line %1").arg(p * k.linesPerPage + 1));
        }
        EXPECT_EQ(w.pageLine(), k.headerRows + 5);
        w.end();
    }
}

TEST_F(WriterTest, AReportOnOnePageHasOneHeaderAndNoBreak) {
    beginSummary();
    writeLines(51, true);
    EXPECT_EQ(w.pageNo(), 1);
    EXPECT_EQ(w.doc().rowCount(), 60);
    for (int r = 0; r < w.doc().rowCount(); ++r) EXPECT_NE(w.doc().cell(0, r), "EJECT");
}

TEST_F(WriterTest, LinesThatMustStayTogetherMoveToTheNextPage) {
    beginSummary();
    writeLines(50, true);  // w.pageLine() 59: one row left
    EXPECT_TRUE(w.newPageIfFull(w.pageLine() + 2, true));
    EXPECT_EQ(w.pageLine(), 9);
}

TEST_F(WriterTest, TitleAndPageRowCodesFollowTheWidth) {
    struct Case {
        int width;
        const char* title;
        const char* date;
    };
    for (const Case& k : {Case{75, "C37", "R75"}, Case{76, "C38", "R76"}, Case{80, "C40", "R80"},
                          Case{9, "C 4", "R 9"}, Case{99, "C49", "R99"}}) {
        SCOPED_TRACE(k.width);
        w.begin(k.width, 3);
        w.setTitles(QStringList{"T"});
        w.newPageIfFull(w.pageLine() + 1, false);
        EXPECT_EQ(w.doc().cell(1, 0), QString(k.date) + "14/3/2025");
        EXPECT_EQ(w.doc().cell(0, 2), QString(k.title) + "T");
        w.end();
    }
}

TEST_F(WriterTest, PageLengthComesFromThePrinterWhenOneIsSelected) {
    struct Case {
        PageLinesSource source;
        int lines;
    };
    for (const Case& k :
         {Case{nullptr, 60}, Case{[] { return 0; }, 60}, Case{[] { return 45; }, 45}}) {
        SetPageLinesSource(k.source);
        w.begin(0, 2);
        EXPECT_EQ(w.linesPerPage(), k.lines);
    }
}

TEST_F(WriterTest, DefaultPeriodIsTheCurrentMonth) {
    struct Case {
        int y, m, d;
        int lastDay;
    };
    for (const Case& k : {Case{2024, 2, 1, 29}, Case{2024, 2, 15, 29}, Case{2024, 2, 29, 29},
                          Case{2025, 12, 1, 31}, Case{2025, 12, 31, 31}, Case{2025, 2, 28, 28}}) {
        SCOPED_TRACE(std::to_string(k.y) + "-" + std::to_string(k.m) + "-" + std::to_string(k.d));
        SetFixedNow(EncodeDate(k.y, k.m, k.d) + 0.75);
        const ReportRequest period = DefaultPeriod();
        EXPECT_EQ(period.from, EncodeDate(k.y, k.m, 1));
        EXPECT_EQ(period.to, EncodeDate(k.y, k.m, k.lastDay));
        EXPECT_EQ(MonthOf(period.to), k.m);
    }
}

// The rows of a document, each its cells as texts.
std::vector<std::vector<std::string>> Rows(const ReportTable& doc) {
    std::vector<std::vector<std::string>> rows;
    for (int r = 0; r < doc.rowCount(); ++r) {
        rows.emplace_back();
        for (int c = 0; c < doc.rowCells(); ++c)
            rows.back().push_back(std::string(doc.cellUtf8(c, r)));
    }
    return rows;
}

// Two reports of other widths, titles, headings and page lengths written
// row about row, each into its own writer, hold what each holds when
// written alone.
TEST_F(WriterTest, TwoReportsWrittenAtOnceEqualEachWrittenAlone) {
    auto beginChart = [](ReportWriter& chart) {
        SetPageLinesSource([] { return 45; });
        chart.begin(40, 3);
        SetPageLinesSource(nullptr);
        chart.setTitles(QStringList{"Expense Accounts"});
        chart.setSubTitle("Deductible Accounts");
        chart.headingRows().setCell(0, 0, u"R05Acnt.");
    };
    ReportWriter summaryAlone, chartAlone;
    BeginSummary(summaryAlone);
    WriteLines(summaryAlone, 130, true);
    beginChart(chartAlone);
    WriteLines(chartAlone, 100, false);

    ReportWriter summary, chart;
    BeginSummary(summary);
    beginChart(chart);
    for (int i = 1; i <= 130; ++i) {
        WriteLine(summary, i, true);
        if (i <= 100) WriteLine(chart, i, false);
    }
    EXPECT_EQ(summary.linesPerPage(), 60);
    EXPECT_EQ(chart.linesPerPage(), 45);
    EXPECT_EQ(summary.pageNo(), 3);
    EXPECT_EQ(chart.pageNo(), 3);
    EXPECT_EQ(Rows(summary.doc()), Rows(summaryAlone.doc()));
    EXPECT_EQ(Rows(chart.doc()), Rows(chartAlone.doc()));
    EXPECT_EQ(summary.pageLine(), summaryAlone.pageLine());
    EXPECT_EQ(chart.pageLine(), chartAlone.pageLine());
    EXPECT_EQ(summary.doc().cell(0, 2), "C38Expense Summary Report");
    EXPECT_EQ(chart.doc().cell(0, 2), "C20Expense Accounts");
}

// The builders' own date cells (DateCells) write what ReportDateText does,
// numbers-only formats by themselves and the others through Qt.
TEST_F(WriterTest, ReportDateFormatDoublesSingleLetters) {
    struct Case {
        const char* shortFormat;
        const char* reportFormat;
        const char* march5;  // 5 March 2024 in report lines
        const char* dec31;   // 31 December 1999
    };
    for (const Case& k : {Case{"d/M/yyyy", "DD/MM/YYYY", "05/03/2024", "31/12/1999"},
                          Case{"M/d/yy", "MM/DD/YY", "03/05/24", "12/31/99"},
                          Case{"dd-MMM-yyyy", "DD-MMM-YYYY", "05-Mar-2024", "31-Dec-1999"},
                          Case{"yyyy-MM-dd", "YYYY-MM-DD", "2024-03-05", "1999-12-31"},
                          Case{"d.M.yy", "DD.MM.YY", "05.03.24", "31.12.99"},
                          Case{"dddd d MMMM yyyy", "DDDD D MMMM YYYY", "Tuesday 5 March 2024",
                               "Friday 31 December 1999"}}) {
        SCOPED_TRACE(k.shortFormat);
        AppLocaleInfo l;
        l.shortDateFormat = k.shortFormat;
        SetAppLocale(l);
        w.begin(0, 2);
        EXPECT_EQ(w.dateFormat(), k.reportFormat);
        EXPECT_EQ(ReportDateText(EncodeDate(2024, 3, 5), w.dateFormat()), k.march5);
        rpt::DateCells dates(w.dateFormat());
        EXPECT_EQ(dates.text(20240305), k.march5);
        EXPECT_EQ(dates.text(20240305), k.march5);
        EXPECT_EQ(dates.text(19991231), k.dec31);
        EXPECT_EQ(ReportDateText(EncodeDate(1999, 12, 31), w.dateFormat()), k.dec31);
    }
}

// The compact storage against a plain table of strings, through appends,
// writes to the last row and to earlier rows, and texts long enough to fill
// the storage's blocks.
TEST(ReportTableTest, HoldsWhatAPlainTableWould) {
    std::mt19937 rng(7);
    ReportTable table;
    table.reset(5);
    std::vector<std::vector<std::string>> model;
    auto text = [&rng](std::size_t n) {
        std::string s;
        for (std::size_t i = 0; i < n; ++i) s += static_cast<char>('a' + rng() % 26);
        return s;
    };
    for (int step = 0; step < 40000; ++step) {
        const auto op = rng() % 10;
        if (op < 2 || model.empty()) {
            table.appendRow();
            model.emplace_back(5);
        } else {
            const int r = op < 8 ? static_cast<int>(model.size()) - 1
                                 : static_cast<int>(rng() % model.size());
            const int c = static_cast<int>(rng() % 5);
            const std::size_t n = rng() % 50 == 0 ? 300000 : rng() % 20;
            const std::string s = text(n);
            table.setCellUtf8(c, r, s);
            model[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = s;
        }
    }
    ASSERT_EQ(table.rowCount(), static_cast<int>(model.size()));
    std::size_t bytes = 0;
    for (int r = 0; r < table.rowCount(); ++r)
        for (int c = 0; c < 5; ++c) {
            const std::string& want =
                model[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
            ASSERT_EQ(std::string(table.cellUtf8(c, r)), want) << "row " << r << " cell " << c;
            bytes += want.size();
        }
    EXPECT_EQ(table.textBytes(), bytes);
    // Outside the table reads as empty and writes nothing.
    table.setCell(5, 0, u"x");
    table.setCell(0, table.rowCount(), u"x");
    EXPECT_TRUE(table.cellEmpty(5, 0));
    EXPECT_TRUE(table.cellEmpty(0, -1));
    EXPECT_EQ(table.textBytes(), bytes);
}

TEST(ReportTableTest, TextsKeepTheirCharacters) {
    ReportTable table;
    table.reset(3);
    table.appendRow();
    const QString name = QString::fromUtf8("Caf\xc3\xa9 M\xc3\xbcller \xe2\x82\xac");
    table.setCell(1, 0, QString("L07") + name);
    EXPECT_EQ(table.cell(1, 0), "L07" + name);
    table.setRowCount(3);
    EXPECT_EQ(table.rowCount(), 3);
    EXPECT_TRUE(table.cellEmpty(1, 2));
    table.setRowCount(1);
    EXPECT_EQ(table.cell(1, 0), "L07" + name);
}

// A row appended whole holds what the same row written cell by cell holds:
// empty cells, fewer cells than the row has, more than it has, texts that
// are not ASCII, rows placed at the start of a new block, and a row copied
// from the table itself.
TEST(ReportTableTest, AppendedRowEqualsRowWrittenCellByCell) {
    const std::string nearlyBlock(1048576 - 10, 'x');  // leaves 10 bytes of a block
    const std::string euro = "\xe2\x82\xac 12,50 Caf\xc3\xa9";
    struct Case {
        const char* what;
        std::vector<std::string> cells;
    };
    const std::vector<Case> cases = {
        {"all cells", {"L00a", "R19 42", "L26pay", "B"}},
        {"empty cells between", {"", "R1912", "", "U"}},
        {"only the first", {"L00first"}},
        {"no cells", {}},
        {"every cell empty", {"", "", "", ""}},
        {"not ASCII", {"L26" + euro, "", euro, ""}},
        {"too many cells", {"a", "b", "c", "d", "dropped", "dropped too"}},
        {"fills a block", {nearlyBlock}},
        {"crosses into a new block", {"L00twelve by", "tes and more", "", "U"}},
        {"a whole block of its own", {nearlyBlock + "0123456789ABCDEF", "x"}},
        {"after it", {"L00next", "", "", "B"}},
    };
    ReportTable whole, byCell;
    whole.reset(4);
    byCell.reset(4);
    for (const Case& k : cases) {
        std::string bytes;
        std::vector<std::uint32_t> lengths;
        for (const std::string& c : k.cells) {
            bytes += c;
            lengths.push_back(static_cast<std::uint32_t>(c.size()));
        }
        whole.appendRow(bytes.data(), lengths.data(), static_cast<int>(lengths.size()));
        byCell.appendRow();
        for (std::size_t c = 0; c < k.cells.size(); ++c)
            byCell.setCellUtf8(static_cast<int>(c), byCell.rowCount() - 1, k.cells[c]);
    }
    // A copy of an earlier row, from the table's own storage.
    const ReportTable::RowView own = whole.rowView(5);
    whole.appendRow(own.bytes, own.lengths, own.cells);
    byCell.appendRow();
    for (int c = 0; c < 4; ++c)
        byCell.setCellUtf8(c, byCell.rowCount() - 1, std::string(byCell.cellUtf8(c, 5)));

    ASSERT_EQ(whole.rowCount(), byCell.rowCount());
    for (int r = 0; r < whole.rowCount(); ++r) {
        const char* what = r < static_cast<int>(cases.size()) ? cases[r].what : "own row";
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(std::string(whole.cellUtf8(c, r)), std::string(byCell.cellUtf8(c, r)))
                << what << ", cell " << c;
        const ReportTable::RowView a = whole.rowView(r), b = byCell.rowView(r);
        std::size_t n = 0;
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(a.lengths[c], b.lengths[c]) << what << ", cell " << c;
            n += a.lengths[c];
        }
        EXPECT_EQ(std::string(a.bytes, n), std::string(b.bytes, n)) << what;
    }
    EXPECT_EQ(whole.cell(0, 5), QString::fromUtf8("L26" + euro));
    EXPECT_EQ(whole.textBytes(), byCell.textBytes());
    // The row after the one that filled its block starts a new block, and
    // writing a cell of the last row later still works.
    whole.setCellUtf8(3, whole.rowCount() - 1, "U");
    EXPECT_EQ(whole.cellUtf8(3, whole.rowCount() - 1), "U");
    EXPECT_EQ(whole.cellUtf8(0, whole.rowCount() - 1), "L26" + euro);
}

// The line writer's rows against the same rows written with newRow and a
// cell at a time: cells in order, with gaps, given twice, out of order,
// and longer than any row before.
TEST_F(WriterTest, LineCellsWriteWhatPutCellWrites) {
    using Cells = std::vector<std::pair<int, std::pair<std::string, std::string>>>;
    const std::string longText(5000, 'y');
    const std::vector<Cells> lines = {
        {{0, {"L00", "1/7/2024"}},
         {1, {"R19", "1001"}},
         {2, {"R24", "17"}},
         {5, {"R80", "  1.50"}}},
        {{3, {"L26", "memo only"}}},
        {},
        {{0, {"L00", "first"}}, {0, {"L00", "again"}}, {2, {"R24", ""}}},
        {{4, {"R67", "four"}}, {1, {"R19", "one"}}, {2, {"", ""}}, {0, {"L00", "zero"}}},
        {{1, {"L10", longText}}, {3, {"R61", "caf\xc3\xa9"}}, {6, {"", "U"}}},
        {{-1, {"L00", "nowhere"}}, {7, {"L00", "past the row"}}, {2, {"R24", "2"}}},
    };
    w.begin(0, 7);
    rpt::LineCells line(w);
    for (const Cells& cells : lines) {
        for (const auto& [cellNo, text] : cells) line.put(cellNo, text.first, text.second);
        line.newRow();
    }
    ReportTable expected;
    expected.reset(7);
    for (const Cells& cells : lines) {
        expected.appendRow();
        for (const auto& [cellNo, text] : cells)
            expected.setCellUtf8(cellNo, expected.rowCount() - 1, text.first + text.second);
    }
    ASSERT_EQ(w.curRow(), static_cast<int>(lines.size()) - 1);
    ASSERT_EQ(w.doc().rowCount(), expected.rowCount());
    for (int r = 0; r < expected.rowCount(); ++r)
        for (int c = 0; c < 7; ++c)
            EXPECT_EQ(std::string(w.doc().cellUtf8(c, r)), std::string(expected.cellUtf8(c, r)))
                << "row " << r << " cell " << c;
}

// The money cells ("%13.2n") under separators of one and of two UTF-8
// bytes: right-aligned in 13 characters, never cut, the minus in front.
TEST_F(WriterTest, MoneyCellsTakeTheLocaleSeparators) {
    struct Case {
        QChar thousands, decimal;
        long long cents;
        const char* text;
    };
    const QChar nbsp(0x00A0);
    for (const Case& k :
         {Case{',', '.', 0, "         0.00"}, Case{',', '.', -1, "        -0.01"},
          Case{',', '.', 123456789, " 1,234,567.89"}, Case{',', '.', -100000, "    -1,000.00"},
          Case{'.', ',', 99999999999, "999.999.999,99"},
          Case{nbsp, ',', -123456789,
               "-1\xc2\xa0"
               "234\xc2\xa0"
               "567,89"},
          Case{nbsp, ',', 100050,
               "     1\xc2\xa0"
               "000,50"}}) {
        SCOPED_TRACE(k.text);
        AppLocaleInfo l;
        l.thousandSeparator = k.thousands;
        l.decimalSeparator = k.decimal;
        SetAppLocale(l);
        rpt::MoneyFormat money;
        EXPECT_EQ(std::string(money.view(k.cents)), k.text);
    }
}

}  // namespace
