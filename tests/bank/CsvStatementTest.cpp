// The CSV statement reader over files in the shapes banks export: each read
// end to end to its lines, the amount and date texts banks write, what is
// found on its own (encoding, delimiter, preamble, header), a file whose
// dates read both ways, and the refusals of malformed files.
#include <gtest/gtest.h>

#include <QFile>

#include "core/bank/CsvStatement.h"
#include "core/conversions/DbUtil.h"

namespace {

// Reads a fixture's raw bytes so each test starts from exactly what the bank wrote; a file that
// cannot be opened is reported by name, and the test carries on with whatever readAll returns.
QByteArray fixture(const char* name) {
    QFile f(QStringLiteral(TALLYWICK_FIXTURES_DIR "/bank/") + QLatin1String(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

// Runs the full path with no correction by a caller: bytes to table, table to a guessed mapping,
// mapping applied to lines. It suits files whose layout the guess alone must get right.
StatementRead readGuessed(const char* name) {
    const CsvTable table = ReadCsvTable(fixture(name));
    return ApplyCsvMapping(table, GuessCsvMapping(table));
}

// One line as the test expects it. lineNo counts file lines from 1, header and preamble included,
// and an empty balance means the line must carry none.
struct Expected {
    int lineNo;
    int y, m, d;
    long long cents;
    const char* description;
    std::optional<long long> balance;
};

// The ASSERTs on ok and on the count stop the test before the loop can index past the lines read.
// Every CSV line must come with an empty transactionId, since only the fixture's columns feed it.
void expectLines(const StatementRead& read, const std::vector<Expected>& expected) {
    ASSERT_TRUE(read.ok()) << read.failedLine << ": " << read.problem.toStdString();
    ASSERT_EQ(read.lines.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const StatementLine& l = read.lines[i];
        const Expected& e = expected[i];
        SCOPED_TRACE(e.description);
        EXPECT_EQ(l.lineNo, e.lineNo);
        EXPECT_EQ(l.date, EncodeDate(e.y, e.m, e.d));
        EXPECT_EQ(l.cents, e.cents);
        EXPECT_EQ(l.description, QString::fromUtf8(e.description));
        EXPECT_EQ(l.balanceCents, e.balance);
        EXPECT_TRUE(l.transactionId.isEmpty());
    }
}

// With no header row, columns are chosen from their contents alone, and the profile key falls back
// to the column count. The balances agree with the amounts: 198750 + 250000 = 448750, and 448750 -
// 121035 = 327715.
TEST(CsvStatement, AustralianFileWithoutHeaderRow) {
    const CsvTable table = ReadCsvTable(fixture("au-no-header.csv"));
    EXPECT_EQ(table.headerLine, 0);
    EXPECT_TRUE(table.header.isEmpty());
    const CsvMapping m = GuessCsvMapping(table);
    EXPECT_EQ(m.dateColumn, 0);
    EXPECT_EQ(m.amountColumn, 1);
    EXPECT_EQ(m.descriptionColumns, std::vector<int>{2});
    EXPECT_EQ(m.balanceColumn, 3);
    EXPECT_EQ(CsvProfileKey(table), QStringLiteral("(no header row, 4 columns)"));
    expectLines(ApplyCsvMapping(table, m),
                {{1, 2025, 4, 3, -1250, "TAP AND GO MERIDIAN COFFEE CARLTON", 198750},
                 {2, 2025, 4, 15, 250000, "SALARY WOMBAT LOGISTICS PTY", 448750},
                 {3, 2025, 4, 28, -121035, "BPAY ELECTRIC GREEN ENERGY, REF 88123", 327715}});
}

TEST(CsvStatement, BritishFileWithPaidOutAndPaidIn) {
    const CsvTable table = ReadCsvTable(fixture("uk-paid-out-in.csv"));
    const CsvMapping m = GuessCsvMapping(table);
    EXPECT_EQ(m.amountKind, CsvAmountKind::DebitCredit);
    EXPECT_EQ(table.header.value(m.debitColumn), QStringLiteral("Paid out"));
    EXPECT_EQ(table.header.value(m.creditColumn), QStringLiteral("Paid in"));
    // A quoted line break keeps the row on the line it starts on.
    expectLines(ApplyCsvMapping(table, m),
                {{2, 2025, 5, 2, -420, "LARKSPUR BAKERY", 124580},
                 {3, 2025, 5, 9, 1800, "HOLLOWAY & SONS \"REFUND\"", 126380},
                 {4, 2025, 5, 30, -12000, "THAMESIDE COUNCIL TAX", 114380}});
}

TEST(CsvStatement, GermanFileInWindows1252WithPreamble) {
    const CsvTable table = ReadCsvTable(fixture("de-semicolon-1252.csv"));
    EXPECT_EQ(table.encoding, CsvEncoding::Windows1252);
    EXPECT_EQ(table.delimiter, QLatin1Char(';'));
    EXPECT_EQ(table.headerLine, 6);
    const CsvMapping m = GuessCsvMapping(table);
    EXPECT_EQ(m.dateColumn, 0);  // the booking day, not the value date
    EXPECT_EQ(m.decimalMark, QLatin1Char(','));
    EXPECT_EQ(m.dateCandidates, std::vector<CsvDateOrder>{CsvDateOrder::DayFirst});
    EXPECT_EQ(CsvProfileKey(table),
              QString::fromUtf8("buchungstag;valuta;buchungstext;auftraggeber / empfänger;"
                                "verwendungszweck;betrag (eur);saldo (eur)"));
    expectLines(ApplyCsvMapping(table, m),
                {{7, 2025, 3, 3, -123456, "Lastschrift Stadtwerke Mühlental Abschlag März", 200000},
                 {8, 2025, 3, 14, 8500, "Gutschrift Jürgen Schönfeld Miete Garage", 208500},
                 {9, 2025, 3, 31, -490, "Entgelt Kontoführung", 208010}});
}

TEST(CsvStatement, AmericanFileWithMonthFirstDatesAndParentheses) {
    const CsvTable table = ReadCsvTable(fixture("us-month-first.csv"));
    EXPECT_EQ(table.encoding, CsvEncoding::Utf8WithBom);
    EXPECT_EQ(table.header.value(0), QStringLiteral("Date"));  // no BOM left in front
    const CsvMapping m = GuessCsvMapping(table);
    EXPECT_EQ(m.dateCandidates, std::vector<CsvDateOrder>{CsvDateOrder::MonthFirst});
    EXPECT_TRUE(m.dateWhy.isEmpty());
    expectLines(ApplyCsvMapping(table, m),
                {{2, 2025, 5, 3, -1250, "CHECKCARD 0503 PINEWOOD HARDWARE", 148750},
                 {3, 2025, 5, 14, 210000, "DIRECT DEP ACME WIDGETS", 358750},
                 {4, 2025, 5, 31, -100000, "CHECK 1042", 258750}});
}

// The sign comes from a separate debit or credit marker, not from the amount text. Here the
// balances give 98001 + 41 = 98042.
TEST(CsvStatement, AmountWithDebitCreditIndicatorAndIsoDates) {
    expectLines(readGuessed("indicator-dr-cr.csv"),
                {{2, 2025, 6, 2, -1999, "QUILLFEATHER STATIONERY", 98001},
                 {3, 2025, 6, 3, 41, "INTEREST", 98042}});
}

// When every date reads both ways, the guess lists both orders and gives its reason in dateWhy,
// but picks neither.
TEST(CsvStatement, DatesThatReadBothWaysAreLeftToTheCaller) {
    const CsvTable table = ReadCsvTable(fixture("ambiguous-dates.csv"));
    CsvMapping m = GuessCsvMapping(table);
    EXPECT_EQ(m.dateCandidates,
              (std::vector<CsvDateOrder>{CsvDateOrder::DayFirst, CsvDateOrder::MonthFirst}));
    EXPECT_EQ(m.dateWhy, QStringLiteral("every date in the file reads both ways: "
                                        "03/04/2025 is 3 April or March 4"));
    // Setting dateOrder is what settles the question; read month first, 03/04/2025 becomes 4
    // March.
    m.dateOrder = CsvDateOrder::MonthFirst;
    const StatementRead read = ApplyCsvMapping(table, m);
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read.lines[0].date, EncodeDate(2025, 3, 4));
    EXPECT_EQ(read.lines[2].date, EncodeDate(2025, 11, 12));
}

// Each refusal names the file line where it happened, or 0 when the file as a whole is at fault,
// and it returns no lines at all, not a partial statement.
TEST(CsvStatement, MalformedFilesAreRefusedAtTheirLine) {
    struct Case {
        const char* file;
        int line;
        const char* problem;
    };
    for (const Case& c : {
             Case{"bad-short-row.csv", 3, "the row has 2 fields where the statement has 4"},
             Case{"bad-amount.csv", 4, "\"twelve\" in the \"Amount\" column is not an amount"},
             Case{"bad-date.csv", 3, "\"31/02/2025\" in the date column is not a date"},
             Case{"not-a-statement.csv", 0,
                  "no column holds dates: the file does not look like a bank statement"},
         }) {
        SCOPED_TRACE(c.file);
        const StatementRead read = readGuessed(c.file);
        EXPECT_EQ(read.failedLine, c.line);
        EXPECT_EQ(read.problem, QString::fromUtf8(c.problem));
        EXPECT_TRUE(read.lines.empty());
    }
}

// These files are refused by ReadCsvTable itself, and ApplyCsvMapping must pass the same problem
// on unchanged even though the mapping was guessed from a failed table.
TEST(CsvStatement, FilesRefusedBeforeMapping) {
    struct Case {
        QByteArray bytes;
        int line;
        const char* problem;
    };
    // In the last case each row ",,,,,,,," holds 8 fields, so 1048576 rows reach exactly 8388608
    // fields, and the refusal names row 1048577, the first one past the cap.
    for (const Case& c : {
             Case{"", 0, "the file is empty"},
             Case{"\n \r\n", 0, "the file is empty"},
             Case{"Date,Amount\n01/01/2025,\"5.00\n02/01/2025,1.00\n", 2,
                  "a quoted field begins here and is never closed"},
             Case{"Date,Amount\n01/01/2025," + QByteArray(kMaxCsvRowChars, '9') + "\n", 2,
                  "the row is longer than 65536 characters"},
             Case{"\xEF\xBB\xBF"
                  "Date,Amount\n01/01/2025,\xE4\n",
                  0, "the file says it is UTF-8 but is not"},
             Case{QByteArray(",,,,,,,\n").repeated(1100000), 1048577,
                  "the file has more than 8388608 fields, more than any bank statement"},
         }) {
        SCOPED_TRACE(c.problem);
        const CsvTable table = ReadCsvTable(c.bytes);
        EXPECT_EQ(table.failedLine, c.line);
        EXPECT_EQ(table.problem, QString::fromUtf8(c.problem));
        EXPECT_EQ(ApplyCsvMapping(table, GuessCsvMapping(table)).problem, table.problem);
    }
}

TEST(CsvStatement, DelimiterEncodingAndHeaderAreFound) {
    struct Case {
        QByteArray bytes;
        CsvEncoding encoding;
        char delimiter;
        int headerLine;
        int firstDataLine;
    };
    // The byte 0xE9 on its own is not valid UTF-8, which marks the fourth file as Windows-1252.
    // The same letter written as two bytes in the CRLF file keeps it UTF-8.
    for (const Case& c : {
             Case{"Date\tAmount\tPayee\n01/02/2025\t1.00\tA, B; C\n", CsvEncoding::Utf8, '\t', 1,
                  2},
             // Decimal commas split the comma reading evenly; the semicolon one splits more rows.
             Case{"Datum;Betrag;Saldo\n01.02.2025;1,00;2,00\n02.02.2025;3,00;5,00\n",
                  CsvEncoding::Utf8, ';', 1, 2},
             Case{"Account,12345\nPeriod,Jan\n\nDate,Amount,Memo\n01/02/2025,1.00,x\n",
                  CsvEncoding::Utf8, ',', 4, 5},
             Case{"Konto;Caf\xe9\nDatum;Betrag;Text\n01.02.2025;1,00;x\n", CsvEncoding::Windows1252,
                  ';', 2, 3},
             Case{"Date,Amount,Text\r\n01/02/2025,1.00,\"Caf\xc3\xa9\"\r\n", CsvEncoding::Utf8, ',',
                  1, 2},
         }) {
        SCOPED_TRACE(c.bytes.toStdString());
        const CsvTable table = ReadCsvTable(c.bytes);
        ASSERT_TRUE(table.ok()) << table.problem.toStdString();
        EXPECT_EQ(table.encoding, c.encoding);
        EXPECT_EQ(table.delimiter, QLatin1Char(c.delimiter));
        EXPECT_EQ(table.headerLine, c.headerLine);
        ASSERT_FALSE(table.rows.empty());
        EXPECT_EQ(table.rows.front().lineNo, c.firstDataLine);
    }
}

// The mark chosen is the decimal separator, and other separators count only as grouping. Under
// '.', "1,234" is 1234.00, but under ',' it is refused because three decimals do not make whole
// cents. "1,230" reads as 1.23.
TEST(CsvStatement, AmountTexts) {
    struct Case {
        const char* text;
        char mark;
        bool reads;
        long long cents;
    };
    // A minus sign may come before or after the number, inside or outside a currency sign, as
    // U+2212 or as parentheses. Currency symbols and codes are skipped. A doubled sign, a second
    // decimal mark or a trailing mark are all refused.
    for (const Case& c : {
             Case{"12.50", '.', true, 1250},
             Case{"-12.50", '.', true, -1250},
             Case{"12.50-", '.', true, -1250},
             Case{"(12.50)", '.', true, -1250},
             Case{"($1,012.50)", '.', true, -101250},
             Case{"+7", '.', true, 700},
             Case{"1,234.56", '.', true, 123456},
             Case{"1.234,56", ',', true, 123456},
             Case{"-1.234,56", ',', true, -123456},
             Case{"1 234,56 €", ',', true, 123456},
             Case{"1\u00a0234,56", ',', true, 123456},
             Case{"1'234.56", '.', true, 123456},
             Case{"CHF 1'234.50", '.', true, 123450},
             Case{"£3.2", '.', true, 320},
             Case{"AUD 99.00", '.', true, 9900},
             Case{"12,50 EUR", ',', true, 1250},
             Case{"-$5.00", '.', true, -500},
             Case{"$-5.00", '.', true, -500},
             Case{"\u22125.00", '.', true, -500},
             Case{"1,234", '.', true, 123400},
             Case{"1,234", ',', false, 0},  // three decimals that are no whole cents
             Case{"1,230", ',', true, 123},
             Case{".75", '.', true, 75},
             Case{"1.234,56", '.', false, 0},  // the wrong mark does not give a wrong sum
             Case{"12,5", '.', false, 0},
             Case{"twelve", '.', false, 0},
             Case{"", '.', false, 0},
             Case{"-", '.', false, 0},
             Case{"1.2.3", '.', false, 0},
             Case{"12.50.", '.', false, 0},
             Case{"--5", '.', false, 0},
             Case{"9999999999999999", '.', false, 0},  // beyond what cents hold exactly
         }) {
        SCOPED_TRACE(c.text);
        long long cents = 0;
        const bool reads = ParseCsvAmount(QString::fromUtf8(c.text), QLatin1Char(c.mark), &cents);
        EXPECT_EQ(reads, c.reads);
        if (c.reads) EXPECT_EQ(cents, c.cents);
    }
}

// The mark is decided from the whole column. Two points in "1.234.567" can only be grouping, which
// makes the mark a comma. Where the values allow both readings, the delimiter decides. With no
// evidence at all, as in "100" and "-5", the result is a point.
TEST(CsvStatement, DecimalMarkOfAColumn) {
    struct Case {
        QStringList values;
        char delimiter;
        char mark;
    };
    for (const Case& c : {
             Case{{"1,234", "12.50"}, ',', '.'},
             Case{{"1,234", "12,50"}, ';', ','},
             Case{{"1.234", "0,99"}, ',', ','},
             Case{{"1,234", "2,000"}, ',', '.'},  // open: a comma file writes points
             Case{{"1,234", "2,000"}, ';', ','},  // open: a semicolon file writes commas
             Case{{"1.234.567", "5"}, ',', ','},
             Case{{"100", "-5"}, ',', '.'},
         }) {
        SCOPED_TRACE(c.values.join(QLatin1Char(' ')).toStdString());
        EXPECT_EQ(DetectCsvDecimalMark(c.values, QLatin1Char(c.delimiter)), QLatin1Char(c.mark));
    }
}

// The order is given to the parser, never guessed by it. Two-digit years go to 2069 for 69 and to
// 1970 for 70. Dates that do not exist, a day 0, mixed separators, month names and a three-digit
// or 0225 year are all refused.
TEST(CsvStatement, DateTexts) {
    struct Case {
        const char* text;
        CsvDateOrder order;
        int y, m, d;  // y 0: does not read
    };
    using O = CsvDateOrder;
    for (const Case& c : {
             Case{"03/04/2025", O::DayFirst, 2025, 4, 3},
             Case{"03/04/2025", O::MonthFirst, 2025, 3, 4},
             Case{"3.4.25", O::DayFirst, 2025, 4, 3},
             Case{"31-12-69", O::DayFirst, 2069, 12, 31},
             Case{"01-01-70", O::DayFirst, 1970, 1, 1},
             Case{"12/31/99", O::MonthFirst, 1999, 12, 31},
             Case{"2025-03-04", O::YearFirst, 2025, 3, 4},
             Case{"2025/3/4", O::YearFirst, 2025, 3, 4},
             Case{"2024-02-29", O::YearFirst, 2024, 2, 29},
             Case{"2025-02-29", O::YearFirst, 0, 0, 0},
             Case{"2025-03-04", O::DayFirst, 0, 0, 0},
             Case{"13/01/2025", O::MonthFirst, 0, 0, 0},
             Case{"03/04-2025", O::DayFirst, 0, 0, 0},
             Case{"03/04/025", O::DayFirst, 0, 0, 0},
             Case{"3 April 2025", O::DayFirst, 0, 0, 0},
             Case{"00/01/2025", O::DayFirst, 0, 0, 0},
             Case{"02/07/0225", O::DayFirst, 0, 0, 0},
         }) {
        SCOPED_TRACE(c.text);
        double date = 0;
        // The date is compared only when the text reads, since a refused text leaves its output
        // undefined for the test.
        EXPECT_EQ(ParseCsvDate(QString::fromUtf8(c.text), c.order, &date), c.y != 0);
        if (c.y != 0) EXPECT_EQ(date, EncodeDate(c.y, c.m, c.d));
    }
    // One day above 12 settles the order of the whole column.
    EXPECT_EQ(DetectCsvDateFormat({"01/02/2025", "", "02/13/2025"}).candidates,
              std::vector<CsvDateOrder>{CsvDateOrder::MonthFirst});
    // An ISO date can only be read year first, so a single one settles the column.
    EXPECT_EQ(DetectCsvDateFormat({"2025-01-02"}).candidates,
              std::vector<CsvDateOrder>{CsvDateOrder::YearFirst});
    // Dates that each read one way only, as many one way as the other.
    const CsvDateFormat tie = DetectCsvDateFormat({"13/01/2025", "01/30/2025"});
    // With the evidence split evenly, both orders are kept, day first listed first, and the reason
    // is given.
    EXPECT_EQ(tie.candidates,
              (std::vector<CsvDateOrder>{CsvDateOrder::DayFirst, CsvDateOrder::MonthFirst}));
    EXPECT_EQ(tie.why, QStringLiteral("as many dates in the file read one way as another"));
}

// The caller may rewrite a guessed mapping before applying it. Listing description columns 1 and 2
// joins their texts with a space, which yields "DEB LARKSPUR BAKERY", and a balance column of -1
// drops the balance.
TEST(CsvStatement, MappingTheCallerChangesIsApplied) {
    const CsvTable table = ReadCsvTable(fixture("uk-paid-out-in.csv"));
    CsvMapping m = GuessCsvMapping(table);
    m.descriptionColumns = {1, 2};  // the type joined in front of the description
    m.balanceColumn = -1;
    const StatementRead read = ApplyCsvMapping(table, m);
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read.lines[0].description, QStringLiteral("DEB LARKSPUR BAKERY"));
    EXPECT_FALSE(read.lines[0].balanceCents.has_value());
    // Clearing the debit column gets the mapping refused as having no amount column, even though
    // the credit column is still set.
    m.debitColumn = -1;
    EXPECT_EQ(
        ApplyCsvMapping(table, m).problem,
        QStringLiteral("no column holds amounts: the file does not look like a bank statement"));
}

// The profile key is built from the header alone. Cells are trimmed and case is ignored, so files
// with different data rows match, while renaming one column from Memo to Description gives a
// different key.
TEST(CsvStatement, ProfileKeyIgnoresCaseAndBlanks) {
    EXPECT_EQ(CsvProfileKey(ReadCsvTable(" Date , AMOUNT,Description\n01/02/2025,1.00,x\n")),
              CsvProfileKey(ReadCsvTable("date,Amount,description \n03/02/2025,-4.00,y\n")));
    EXPECT_NE(CsvProfileKey(ReadCsvTable("Date,Amount,Memo\n01/02/2025,1.00,x\n")),
              CsvProfileKey(ReadCsvTable("Date,Amount,Description\n01/02/2025,1.00,x\n")));
}

}  // namespace
