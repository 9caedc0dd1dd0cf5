// The report as plain text and tab-delimited text, and the file it goes to.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <QDir>
#include <csignal>
#include <string>
#include <vector>

#include "core/reports/ReportExport.h"
#include "core/reports/ReportWriter.h"
#include "support/TestSupport.h"

namespace {

using testsupport::TempDir;

class ExportTest : public ::testing::Test {
  protected:
    // A document of one row a case, four column cells and the style.
    void document(const std::vector<std::vector<const char*>>& rows) {
        // Each case starts a fresh document, because the loop in LinesInBothModes reads row 0
        // after every call, so this relies on begin starting over.
        w.begin(40, 5);
        // Each inner vector becomes one row. newRow comes first so that curRow names the row just
        // added, and cell index c is the column index. An empty vector still adds a row that has
        // no cells.
        for (const auto& cells : rows) {
            w.newRow();
            for (std::size_t c = 0; c < cells.size(); ++c)
                w.doc().setCell(static_cast<int>(c), w.curRow(), QString::fromUtf8(cells[c]));
        }
    }

    // AppendExportLine appends to the string, so starting from an empty one yields exactly that
    // row's line, with no line ending.
    std::string line(int row, ExportMode mode) const {
        std::string s;
        AppendExportLine(w.doc(), row, mode, &s);
        return s;
    }

    // Shared by the helpers and the tests, which fill it directly when they need more rows or a
    // different begin.
    ReportWriter w;
};

TEST_F(ExportTest, LinesInBothModes) {
    struct Case {
        const char* what;
        std::vector<const char*> cells;
        const char* plain;
        const char* tab;
    };
    // Worked example: "R0512" right-aligns "12" to end at column 5, giving three blanks then 12.
    // "L07Rent" starts at column 7 after two blanks. "R209.00" ends at column 20, so the plain
    // line is 20 characters long. Tab mode keeps only the texts, split by tabs.
    const std::vector<Case> cases = {
        {"the worked example",
         {"R0512", "L07Rent", "R209.00"},
         "   12  Rent     9.00",
         "12\tRent\t9.00"},
        {"right-aligned text wider than its column follows the line, a blank apart",
         {"L00AB", "R03Wider", "R 9x"},
         "AB Wider x",
         "AB\tWider\tx"},
        {"right-aligned text wider than its column at the start", {"R02Wider"}, "Wider", "Wider"},
        {"centred on its column, odd and even",
         {"C10abcd", "C20abc"},
         "        abcd       abc",
         "abcd\tabc"},
        {"text is never cut by a later column, which follows a blank apart",
         {"L00A long description", "L05x", "R20y"},
         "A long description x y",
         "A long description\tx\ty"},
        {"a text that would start right where the one before ends",
         {"L0001/03/2024", "L10Landlord", "R23100.00", "R31-1,000.00"},
         "01/03/2024 Landlord 100.00 -1,000.00",
         "01/03/2024\tLandlord\t100.00\t-1,000.00"},
        {"a blank at either side keeps the texts as they are",
         {"L00Date ", "L05x", "R10 9.00"},
         "Date x 9.00",
         "Date\tx\t9.00"},
        {"only a text that runs into the line moves; the next keeps its column",
         {"L00Total", "L05Rent", "R20  9.00"},
         "Total Rent      9.00",
         "Total\tRent\t9.00"},
        {"an empty first cell is an empty field", {"", "L05Rent"}, "     Rent", "\tRent"},
        {"a code without text is an empty field",
         {"L00TOTAL", "R19", "R24x"},
         "TOTAL                  x",
         "TOTAL\t\tx"},
        {"a code without text first is an empty field too",
         {"R19", "L20x"},
         "                    x",
         "\tx"},
        {"fields go without the blanks that fill their columns",
         {"R05    1", "L07Sales   ", "R20     1,314.50"},
         "    1  Sales        1,314.50",
         "1\tSales\t1,314.50"},
        {"cells after the last text are no fields", {"L00x", "", "R05   "}, "x    ", "x"},
        {"the page break is an empty line", {"EJECT"}, "", ""},
        {"rules and pictures are left out, their places kept",
         {"H0010", "V05", "IL05logo.bmp", "L06x"},
         "      x",
         "\t\t\tx"},
        {"characters, not bytes, line up",
         {"L00Caf\xc3\xa9", "R10\xe2\x82\xac"},
         "Caf\xc3\xa9     \xe2\x82\xac",
         "Caf\xc3\xa9\t\xe2\x82\xac"},
        {"characters, not bytes, touch",
         {"L00Caf\xc3\xa9", "L04\xe2\x82\xac"},
         "Caf\xc3\xa9 \xe2\x82\xac",
         "Caf\xc3\xa9\t\xe2\x82\xac"},
    };
    // SCOPED_TRACE adds the case's description to any failure inside this iteration.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // The braces wrap one case's cells into a one-row document.
        document({k.cells});
        EXPECT_EQ(line(0, ExportMode::PlainText), k.plain);
        EXPECT_EQ(line(0, ExportMode::TabDelimited), k.tab);
    }
}

// The fifth cell carries the style. Neither mode writes it, and the empty cells between it and the
// text add no fields.
TEST_F(ExportTest, StylesAreNotWritten) {
    document({{"L00Total", "", "", "", "BU"}});
    EXPECT_EQ(line(0, ExportMode::PlainText), "Total");
    EXPECT_EQ(line(0, ExportMode::TabDelimited), "Total");
}

TEST_F(ExportTest, FileHasEveryRowEndedByCarriageReturnAndLineFeed) {
    TempDir dir;
    // The empty second row and the EJECT row each come out as an empty line, and every line, the
    // last included, ends in CRLF.
    document({{"L00Page 1", "R40today"}, {}, {"R0512", "L07Rent", "R209.00"}, {"EJECT"}});
    const QString file = QString::fromStdString(dir.file("report.txt"));
    ASSERT_TRUE(SaveExport(w.doc(), ExportMode::PlainText, file));
    EXPECT_EQ(testsupport::readFile(dir.file("report.txt")),
              "Page 1                             today\r\n\r\n   12  Rent     9.00\r\n\r\n");
    // Saving again to the same path replaces the plain-text content rather than adding to it.
    ASSERT_TRUE(SaveExport(w.doc(), ExportMode::TabDelimited, file));
    EXPECT_EQ(testsupport::readFile(dir.file("report.txt")),
              "Page 1\ttoday\r\n\r\n12\tRent\t9.00\r\n\r\n");
    // Nothing but the file itself is left in the folder.
    EXPECT_EQ(QDir(QString::fromStdString(dir.path())).entryList(QDir::Files | QDir::Hidden).size(),
              1);
}

TEST_F(ExportTest, AFolderThatDoesNotExistIsNamed) {
    TempDir dir;
    document({{"L00x"}});
    const QString file = QString::fromStdString(dir.file("missing/report.txt"));
    // Result tests false on failure, and its message names the full target path.
    Result r = SaveExport(w.doc(), ExportMode::PlainText, file);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.message(), "Unable to save to: " + file);
    // The save does not create the missing subfolder.
    EXPECT_FALSE(testsupport::fileExists(dir.file("missing")));
}

// A disk that fills up during the export: the file's size limit stops the
// writes part of the way.
TEST_F(ExportTest, AFullDiskKeepsTheOldFile) {
    TempDir dir;
    const std::string old = "the report of last month\r\n";
    ASSERT_TRUE(testsupport::writeFile(dir.file("report.txt"), old));
    w.begin(80, 3);
    for (int i = 0; i < 100000; ++i) {
        w.newRow();
        w.doc().setCell(0, w.curRow(), QString("L00line %1 of a long report").arg(i));
    }
    const QString file = QString::fromStdString(dir.file("report.txt"));

    struct rlimit saved;
    // The current limits are kept so they can be restored after the save.
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Under POSIX, writing past RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process.
    // With the signal ignored, the write fails with EFBIG instead.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Only the soft limit is lowered, so the process can raise it back later without privilege.
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    Result r = SaveExport(w.doc(), ExportMode::PlainText, file);
    // Both are restored before any ASSERT, since a failing ASSERT returns early and would leave
    // the limit in force for the tests that follow.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    ASSERT_FALSE(r);
    EXPECT_EQ(r.message(), "Unable to save to: " + file);
    // The old content survives whole, and the single-entry count below shows that no side file is
    // left behind either.
    EXPECT_EQ(testsupport::readFile(dir.file("report.txt")), old);
    EXPECT_EQ(QDir(QString::fromStdString(dir.path())).entryList(QDir::Files | QDir::Hidden).size(),
              1);
    // With room again the same export replaces it.
    ASSERT_TRUE(SaveExport(w.doc(), ExportMode::PlainText, file));
    EXPECT_EQ(testsupport::readFile(dir.file("report.txt")).substr(0, 34),
              "line 0 of a long report\r\nline 1 of");
}

}  // namespace
