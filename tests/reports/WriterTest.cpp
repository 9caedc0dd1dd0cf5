// The report document and its line writer: the page header, page breaks,
// the cell codes, the report period and the date format of report lines.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "data/AppLocale.h"
#include "data/Clock.h"
#include "data/DbUtil.h"
#include "reports/RptUtil.h"

namespace {

class WriterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetReportState();
        AppLocaleInfo l;
        l.shortDateFormat = "d/M/yyyy";
        SetAppLocale(l);
        SetFixedNow(EncodeDate(2025, 3, 14) + 0.5);
    }
    void TearDown() override { ResetReportState(); }

    // The cells of a row, style last, as texts.
    static std::vector<std::string> row(int r) {
        std::vector<std::string> cells;
        for (int c = 0; c < RowCells; ++c) cells.push_back(ReportDoc.cell(c, r).toStdString());
        return cells;
    }
    static std::vector<std::string> cells(std::initializer_list<std::string> list) {
        std::vector<std::string> v(list);
        v.resize(static_cast<std::size_t>(RowCells));
        return v;
    }

    // The summary report's shape: 76 wide, 6 cells, two titles and a
    // two-row heading block.
    void beginSummary() {
        ReportWidth = 76;
        RowCells = 6;
        BeginReport();
        ReportTitles = QStringList{"Expense Summary Report", "for 1/3/2025 through 31/3/2025"};
        SubTitle = "Deductible Expenses";
        HeadingRows.setRowCount(2);
        HeadingRows.setCell(2, 0, u"R50Period");
        HeadingRows.setCell(0, 1, u"R05Acnt.");
        HeadingRows.setCell(2, 1, u"R50Totals");
        HeadingRows.setCell(5, 1, u"U");
    }
    // n one-row lines, each bold, as a builder writes them.
    static void writeLines(int n, bool withHeadings) {
        for (int i = 1; i <= n; ++i) {
            NewPageIfFull(PageLine + 1, withHeadings);
            NewRow();
            ReportDoc.setCell(0, CurRow, QString("L00line %1").arg(i));
            ReportDoc.setCell(RowCells - 1, CurRow, u"B");
        }
    }
};

TEST_F(WriterTest, FirstPageHeaderRowByRow) {
    beginSummary();
    EXPECT_EQ(LinesPerPage, 60);
    EXPECT_EQ(PageLine, -1);
    EXPECT_EQ(CurRow, -1);
    ASSERT_TRUE(NewPageIfFull(PageLine + 1, true));
    EXPECT_EQ(PageNo, 1);
    EXPECT_EQ(PageLine, 9);
    ASSERT_EQ(ReportDoc.rowCount(), 9);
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
    EXPECT_FALSE(NewPageIfFull(60, true));
    EXPECT_EQ(ReportDoc.rowCount(), 9);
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
        EXPECT_EQ(PageNo, 3);
        // Two full pages, each ended by its "EJECT" row, and five lines.
        const int page = k.headerRows + k.linesPerPage;
        ASSERT_EQ(ReportDoc.rowCount(), 3 * k.headerRows + lines + 2);
        for (int p = 1; p <= 2; ++p) {
            const int eject = p * page + (p - 1);
            SCOPED_TRACE("page " + std::to_string(p));
            EXPECT_EQ(row(eject), cells({"EJECT"}));
            EXPECT_EQ(ReportDoc.cell(0, eject - 1), QString("L00line %1").arg(p * k.linesPerPage));
            // The table on a page with headings ends with a rule, in place of bold.
            EXPECT_EQ(ReportDoc.cell(RowCells - 1, eject - 1), k.withHeadings ? "U" : "B");
            EXPECT_EQ(ReportDoc.cell(0, eject + 1), QString("L00Page %1").arg(p + 1));
            EXPECT_EQ(ReportDoc.cell(0, eject + k.headerRows + 1),
                      QString("L00line %1").arg(p * k.linesPerPage + 1));
        }
        EXPECT_EQ(PageLine, k.headerRows + 5);
        EndReport();
    }
}

TEST_F(WriterTest, AReportOnOnePageHasOneHeaderAndNoBreak) {
    beginSummary();
    writeLines(51, true);
    EXPECT_EQ(PageNo, 1);
    EXPECT_EQ(ReportDoc.rowCount(), 60);
    for (int r = 0; r < ReportDoc.rowCount(); ++r) EXPECT_NE(ReportDoc.cell(0, r), "EJECT");
}

TEST_F(WriterTest, LinesThatMustStayTogetherMoveToTheNextPage) {
    beginSummary();
    writeLines(50, true);  // PageLine 59: one row left
    EXPECT_TRUE(NewPageIfFull(PageLine + 2, true));
    EXPECT_EQ(PageLine, 9);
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
        ReportWidth = k.width;
        RowCells = 3;
        BeginReport();
        ReportTitles = QStringList{"T"};
        NewPageIfFull(PageLine + 1, false);
        EXPECT_EQ(ReportDoc.cell(1, 0), QString(k.date) + "14/3/2025");
        EXPECT_EQ(ReportDoc.cell(0, 2), QString(k.title) + "T");
        EndReport();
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
        RowCells = 2;
        BeginReport();
        EXPECT_EQ(LinesPerPage, k.lines);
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
        SetDefaultPeriod();
        EXPECT_EQ(ReportFrom, EncodeDate(k.y, k.m, 1));
        EXPECT_EQ(ReportTo, EncodeDate(k.y, k.m, k.lastDay));
        EXPECT_EQ(MonthOf(ReportTo), k.m);
    }
}

TEST_F(WriterTest, ReportDateFormatDoublesSingleLetters) {
    struct Case {
        const char* shortFormat;
        const char* reportFormat;
        const char* march5;  // 5 March 2024 in report lines
    };
    for (const Case& k :
         {Case{"d/M/yyyy", "DD/MM/YYYY", "05/03/2024"}, Case{"M/d/yy", "MM/DD/YY", "03/05/24"},
          Case{"dd-MMM-yyyy", "DD-MMM-YYYY", "05-Mar-2024"},
          Case{"yyyy-MM-dd", "YYYY-MM-DD", "2024-03-05"}, Case{"d.M.yy", "DD.MM.YY", "05.03.24"}}) {
        SCOPED_TRACE(k.shortFormat);
        AppLocaleInfo l;
        l.shortDateFormat = k.shortFormat;
        SetAppLocale(l);
        RowCells = 2;
        BeginReport();
        EXPECT_EQ(ReportDateFormat, k.reportFormat);
        EXPECT_EQ(ReportDateText(EncodeDate(2024, 3, 5)), k.march5);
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

}  // namespace
