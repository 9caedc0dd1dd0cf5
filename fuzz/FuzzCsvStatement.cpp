// Fuzz target: the input is a bank's CSV statement. Reading it, guessing its
// mapping and applying that mapping (and a few others a user might choose)
// must end in lines or a refusal that names a line, never in a crash, a hang
// or memory beyond a small multiple of the input.
#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "core/bank/CsvStatement.h"

namespace {

void require(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

void checkRead(const CsvTable& table, const StatementRead& read) {
    if (!read.ok()) {
        require(read.lines.empty(), "a refused statement gives no lines");
        require(read.failedLine >= 0, "a refusal names a line or the whole file");
        return;
    }
    require(read.lines.size() == table.rows.size(), "every row gives one line");
    for (size_t i = 0; i < read.lines.size(); ++i) {
        require(read.lines[i].lineNo == table.rows[i].lineNo, "a line keeps its row's line number");
        require(read.lines[i].date > 0, "a line has a date");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const CsvTable table = ReadCsvTable(bytes);
    if (!table.ok()) {
        require(!table.problem.isEmpty() && table.rows.empty(), "a refused file gives no rows");
    } else {
        int last = table.headerLine;
        for (const CsvRow& row : table.rows) {
            require(row.lineNo > last, "rows come in the file's order, below the header");
            require(!row.fields.isEmpty(), "a row has a field");
            last = row.lineNo;
            for (const QString& f : row.fields) {
                long long cents;
                for (char mark : {'.', ','})
                    if (ParseCsvAmount(f, QLatin1Char(mark), &cents))
                        require(cents < 100000000000000000LL && cents > -100000000000000000LL,
                                "an amount stays within what cents hold exactly");
            }
        }
        (void)CsvProfileKey(table);
    }

    CsvMapping guess = GuessCsvMapping(table);
    require(guess.dateColumn < 0 || !guess.dateCandidates.empty(),
            "a date column has a date order");
    checkRead(table, ApplyCsvMapping(table, guess));

    // What a user may pick instead: another date order, the amount columns
    // read as debit and credit or with an indicator, columns out of range.
    const int width = table.columnCount;
    for (CsvDateOrder order :
         {CsvDateOrder::DayFirst, CsvDateOrder::MonthFirst, CsvDateOrder::YearFirst}) {
        CsvMapping m = guess;
        m.dateOrder = order;
        m.decimalMark = m.decimalMark == QLatin1Char('.') ? QLatin1Char(',') : QLatin1Char('.');
        checkRead(table, ApplyCsvMapping(table, m));
    }
    CsvMapping m;
    m.dateColumn = 0;
    m.amountKind = CsvAmountKind::DebitCredit;
    m.debitColumn = width > 1 ? 1 : 0;
    m.creditColumn = width + 3;
    m.descriptionColumns = {width - 1, 0, width};
    checkRead(table, ApplyCsvMapping(table, m));
    m.amountKind = CsvAmountKind::Indicator;
    m.amountColumn = width - 1;
    m.indicatorColumn = width > 2 ? 2 : 0;
    m.balanceColumn = width > 1 ? 1 : 0;
    checkRead(table, ApplyCsvMapping(table, m));
    return 0;
}
