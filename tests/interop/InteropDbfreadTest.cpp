// Tables written by our engine, read by an independent reader: the dbfread
// module of the system's Python (Debian package python3-dbfread), through
// read_dbf.py, which prints the header, the fields and every value it reads.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "InteropSupport.h"
#include "support/TestSupport.h"
#include "xbase/CodeBase.h"

using interop::Engine;
using testsupport::fileExists;
using testsupport::readFile;
using testsupport::TempDir;

namespace {

// ---- Running the reader -----------------------------------------------------

struct DbfreadView {
    std::string problem;              // why the file could not be read; empty when it was
    std::vector<std::string> header;  // version, count, header length, record length, date
    std::vector<std::vector<std::string>> fields;   // name, type, length, decimals
    std::vector<std::vector<std::string>> live;     // values of the records not deleted
    std::vector<std::vector<std::string>> deleted;  // values of the deleted ones
};

// Wraps the text in single quotes so the shell passes it as one word, even with spaces. Each
// embedded single quote becomes '\'' (close the quote, an escaped quote, reopen), so it's becomes
// 'it'\''s'.
std::string shellQuote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Undoes the escaping on one tab-separated line of the reader's output. A backslash followed by t,
// n or r gives a tab, newline or carriage return; any other escaped character stands for itself,
// so a double backslash gives one backslash. A lone backslash at the end is kept as it is. The
// result always has at least one part, even for an empty line, which readWithDbfread relies on
// when it reads parts[0].
std::vector<std::string> splitTabs(const std::string& line) {
    std::vector<std::string> parts;
    std::string part;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '\t') {
            parts.push_back(part);
            part.clear();
        } else if (c == '\\' && i + 1 < line.size()) {
            const char e = line[++i];
            part += e == 't' ? '\t' : e == 'n' ? '\n' : e == 'r' ? '\r' : e;
        } else {
            part += c;
        }
    }
    parts.push_back(part);
    return parts;
}

// Runs read_dbf.py under the system Python and sorts its lines by their first column into the
// view. H gives the header, F a field, R a live record and X a deleted one. Any other line, or a
// nonzero exit status, puts the exit code and those lines into problem.
DbfreadView readWithDbfread(const std::string& dbfPath) {
    DbfreadView view;
    const std::string python = TALLYWICK_SYSTEM_PYTHON;
    if (!fileExists(python)) {
        view.problem =
            python + " is missing: the test command installs python3 and python3-dbfread";
        return view;
    }
    // -I runs Python in isolated mode. 2>&1 sends a traceback into the same stream, where its
    // lines are not H, F, R or X and so end up in the problem text.
    const std::string command = shellQuote(python) + " -I " +
                                shellQuote(TALLYWICK_READ_DBF_SCRIPT) + " " + shellQuote(dbfPath) +
                                " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        view.problem = "cannot run " + command;
        return view;
    }
    std::string out;
    char buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
    const int status = pclose(pipe);

    std::string unexpected;
    size_t start = 0;
    // A final newline adds no empty line, because start then moves past the end. An empty line in
    // the middle has an empty kind and counts as unexpected.
    while (start < out.size()) {
        size_t end = out.find('\n', start);
        if (end == std::string::npos) end = out.size();
        const std::string line = out.substr(start, end - start);
        start = end + 1;
        std::vector<std::string> parts = splitTabs(line);
        const std::string kind = parts[0];
        parts.erase(parts.begin());
        if (kind == "H") {
            view.header = parts;
        } else if (kind == "F") {
            view.fields.push_back(parts);
        } else if (kind == "R") {
            view.live.push_back(parts);
        } else if (kind == "X") {
            view.deleted.push_back(parts);
        } else {
            unexpected += line + "\n";
        }
    }
    if (status != 0 || !unexpected.empty()) {
        view.problem = "dbfread could not read " + dbfPath + " (exit status " +
                       std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + "):\n" +
                       unexpected;
    }
    return view;
}

// The local dates around now, as dbfread shows the header's date of last update.
std::vector<std::string> datesAroundToday() {
    // Yesterday, today and tomorrow in local time, with today at index 1. The header date is
    // accepted if it falls on any of them, so a run that crosses midnight still passes.
    std::vector<std::string> dates;
    const std::time_t now = std::time(nullptr);
    for (int d = -1; d <= 1; ++d) {
        const std::time_t t = now + d * 86400;
        std::tm tm{};
        localtime_r(&t, &tm);
        char text[16];
        std::strftime(text, sizeof text, "%Y-%m-%d", &tm);
        dates.push_back(text);
    }
    return dates;
}

// ---- What we write ----------------------------------------------------------

const FIELD4INFO kFields[] = {
    {"NAME", 'C', 20, 0},   {"CODE", 'C', 1, 0}, {"ACCNO", 'N', 4, 0},
    {"AMOUNT", 'N', 12, 2}, {"RATE", 'N', 7, 4}, {"BIG", 'N', 11, 0},
    {"Due", 'D', 8, 0},     {"PAID", 'L', 1, 0}, {nullptr, 0, 0, 0},
};
// The names as the file must store them. They are kFields' names except the date field, which the
// test expects back as DUE even though it was created as "Due".
const char* const kStoredNames[] = {"NAME", "CODE", "ACCNO", "AMOUNT",
                                    "RATE", "BIG",  "DUE",   "PAID"};
// Must equal the number of non-null entries in kFields and the length of kStoredNames; the field
// check loops this many times over both.
constexpr int kNumFields = 8;
// A 32-byte file header, one 32-byte descriptor per field, and the 0x0D terminator byte: 32 + 256
// + 1 = 289.
constexpr long kHeaderLength = 32 + 32 * kNumFields + 1;
// One deletion-flag byte plus the field widths: 1 + 64 = 65.
constexpr long kRecordLength = 1 + 20 + 1 + 4 + 12 + 7 + 11 + 8 + 1;

void assignText(DATA4* d4, const char* field, const char* value) {
    EXPECT_EQ(f4assign(d4field(d4, field), value), 0) << field << " = \"" << value << "\"";
}

// Each expected value carries a prefix for the kind of value read back: s text, i integer, f
// decimal, d date, b logical. A bare "-" marks a field dbfread reads as no value.
struct Row {
    std::function<void(DATA4*)> assign;  // sets the record's fields through the engine
    std::vector<std::string> dbfread;    // what dbfread must read, field by field
};

// Row 3 is the one marked deleted.
const std::vector<Row>& rows() {
    // Each row is assigned by appending a blank record, so the fields a row leaves out stay blank.
    // A blank numeric, date or logical field reads as "-", and a blank character field reads as an
    // empty string.
    static const std::vector<Row> kRows = {
        {[](DATA4* d4) {
             assignText(d4, "NAME", "Payee 001");
             assignText(d4, "CODE", "A");
             EXPECT_EQ(f4assignInt(d4field(d4, "ACCNO"), 7), 0);
             EXPECT_EQ(f4assignDouble(d4field(d4, "AMOUNT"), 1234.5), 0);
             assignText(d4, "RATE", "0.125");
             // With its sign, -1234567890 takes all 11 places of BIG.
             EXPECT_EQ(f4assignLong(d4field(d4, "BIG"), -1234567890L), 0);
             assignText(d4, "DUE", "20230715");
             assignText(d4, "PAID", "T");
         },
         {"s:Payee 001", "s:A", "i:7", "f:1234.5", "f:0.125", "i:-1234567890", "d:2023-07-15",
          "b:T"}},
        // A fresh record is all blanks: no number, no date, no logical value.
        {[](DATA4* d4) { assignText(d4, "NAME", "Blank fields"); },
         {"s:Blank fields", "s:", "-", "-", "-", "-", "-", "-"}},
        {[](DATA4* d4) {
             // The text is longer than the 20-wide NAME, so only its first 20 characters, "A name
             // much longer t", are expected back.
             assignText(d4, "NAME", "A name much longer than twenty");
             assignText(d4, "CODE", "Z");
             assignText(d4, "ACCNO", "-12");
             EXPECT_EQ(f4assignDouble(d4field(d4, "AMOUNT"), -0.5), 0);
             assignText(d4, "RATE", "-1.2345");
             EXPECT_EQ(f4assignInt(d4field(d4, "BIG"), 0), 0);
             // An empty date reads back as no date, not as text.
             assignText(d4, "DUE", "");
             assignText(d4, "PAID", "F");
         },
         {"s:A name much longer t", "s:Z", "i:-12", "f:-0.5", "f:-1.2345", "i:0", "-", "b:F"}},
        {[](DATA4* d4) {
             assignText(d4, "NAME", "Deleted one");
             EXPECT_EQ(f4assignInt(d4field(d4, "ACCNO"), 33), 0);
             assignText(d4, "AMOUNT", "0.01");
             // 2000 is a leap year, so this date exists.
             assignText(d4, "DUE", "20000229");
             assignText(d4, "PAID", "T");
         },
         {"s:Deleted one", "s:", "i:33", "f:0.01", "-", "-", "d:2000-02-29", "b:T"}},
        {[](DATA4* d4) {
             assignText(d4, "NAME", "Max widths");
             assignText(d4, "CODE", "9");
             EXPECT_EQ(f4assignInt(d4field(d4, "ACCNO"), 9999), 0);
             // Each value here fills its field exactly: 12 characters for AMOUNT, 7 for RATE, 11
             // for BIG and 4 for ACCNO.
             assignText(d4, "AMOUNT", "999999999.99");
             EXPECT_EQ(f4assignDouble(d4field(d4, "RATE"), 99.9999), 0);
             assignText(d4, "BIG", "99999999999");
             assignText(d4, "DUE", "19991231");
             assignText(d4, "PAID", "T");
         },
         {"s:Max widths", "s:9", "i:9999", "f:999999999.99", "f:99.9999", "i:99999999999",
          "d:1999-12-31", "b:T"}},
    };
    return kRows;
}

struct Scenario {
    const char* label;
    // Runs after the five rows are written and row 3 is marked; returns the
    // table handle to close (it may close and reopen the table).
    std::function<DATA4*(CODE4*, DATA4*)> change;
    // Indexes into rows(), one per record the reader must list.
    std::vector<int> live;     // rows dbfread must list, in file order
    std::vector<int> deleted;  // rows it must list as deleted
};

std::ostream& operator<<(std::ostream& os, const Scenario& s) {
    return os << s.label;
}

const Scenario kScenarios[] = {
    {"Written", [](CODE4*, DATA4* d4) { return d4; }, {0, 1, 2, 4}, {3}},
    {"Packed",
     [](CODE4*, DATA4* d4) {
         // Pack removes the deleted row 3, leaving four records and none marked.
         EXPECT_EQ(d4pack(d4), 0);
         return d4;
     },
     {0, 1, 2, 4},
     {}},
    {"Zapped",
     [](CODE4*, DATA4* d4) {
         // Zaps from record 1 through the record count, leaving a file with a header and no
         // records.
         EXPECT_EQ(d4zap(d4, 1, d4recCountDo(d4)), 0);
         return d4;
     },
     {},
     {}},
    {"ZappedInTheMiddle",
     [](CODE4*, DATA4* d4) {
         // The expected lists leave out rows 1 and 2 (records 2 and 3) and keep row 3 still marked
         // deleted.
         EXPECT_EQ(d4zap(d4, 2, 2), 0);
         return d4;
     },
     {0, 4},
     {3}},
    {"ReopenedAndChanged",  // record 2 takes row 4's values, 4 is recalled, row 0 appended
     [](CODE4* c4, DATA4* d4) {
         EXPECT_EQ(d4close(d4), 0);
         d4 = d4open(c4, "TYPES");
         EXPECT_NE(d4, nullptr);
         if (d4 == nullptr) return d4;
         EXPECT_EQ(d4go(d4, 2), 0);
         // Row 4 assigns every field, so record 2 reads entirely as row 4, with none of row 1's
         // blanks left.
         rows()[4].assign(d4);
         EXPECT_EQ(d4go(d4, 4), 0);
         // Recalling record 4 unmarks row 3, so it is expected among the live records.
         d4recall(d4);
         EXPECT_EQ(d4appendBlank(d4), 0);
         rows()[0].assign(d4);
         return d4;
     },
     {0, 4, 2, 3, 4, 0},
     {}},
};

class InteropDbfread : public ::testing::TestWithParam<Scenario> {};

TEST_P(InteropDbfread, ReadsWhatWeWrote) {
    const Scenario& s = GetParam();
    TempDir tmp;
    std::string path;
    {
        Engine e(tmp.path());
        // The engine's braces close it, and with it the table, before the reader opens the file.
        DATA4* d4 = d4create(e.c4(), "TYPES", kFields);
        ASSERT_NE(d4, nullptr) << e.takeError();
        // Taken now, because the handle may be closed and replaced by change.
        path = d4fileName(d4);
        for (size_t r = 0; r < rows().size(); ++r) {
            ASSERT_EQ(d4appendBlank(d4), 0) << e.takeError();
            rows()[r].assign(d4);
            // Marks the record just appended, the one holding row 3.
            if (r == 3) d4delete(d4);
        }
        // May return a reopened handle, or null if the reopen failed, which the next assert
        // catches.
        d4 = s.change(e.c4(), d4);
        ASSERT_NE(d4, nullptr) << e.takeError();
        ASSERT_EQ(d4close(d4), 0) << e.takeError();
    }

    const DbfreadView view = readWithDbfread(path);
    ASSERT_TRUE(view.problem.empty()) << view.problem;

    // The header's count includes the deleted records.
    const size_t count = s.live.size() + s.deleted.size();
    ASSERT_EQ(view.header.size(), 5u);
    // 3 is the plain dBASE III version byte, used because kFields has no memo field.
    EXPECT_EQ(view.header[0], "3") << "version byte";
    EXPECT_EQ(view.header[1], std::to_string(count)) << "record count";
    EXPECT_EQ(view.header[2], std::to_string(kHeaderLength)) << "header length";
    EXPECT_EQ(view.header[3], std::to_string(kRecordLength)) << "record length";
    {
        const std::vector<std::string> dates = datesAroundToday();
        EXPECT_NE(std::find(dates.begin(), dates.end(), view.header[4]), dates.end())
            << "date of last update " << view.header[4] << ", today is " << dates[1];
    }

    ASSERT_EQ(view.fields.size(), static_cast<size_t>(kNumFields));
    for (int j = 0; j < kNumFields; ++j) {
        const FIELD4INFO& f = kFields[j];
        const std::vector<std::string> want = {kStoredNames[j], std::string(1, f.type),
                                               std::to_string(f.len), std::to_string(f.dec)};
        EXPECT_EQ(view.fields[static_cast<size_t>(j)], want) << "field " << j + 1;
    }

    // An ASSERT inside the lambda only leaves the lambda, so the deleted records are still checked
    // after a failure among the live ones.
    auto expectRows = [](const std::vector<std::vector<std::string>>& got,
                         const std::vector<int>& want, const char* what) {
        ASSERT_EQ(got.size(), want.size()) << what;
        for (size_t i = 0; i < want.size(); ++i) {
            EXPECT_EQ(got[i], rows()[static_cast<size_t>(want[i])].dbfread)
                << what << " record " << i + 1 << " (row " << want[i] << ")";
        }
    };
    expectRows(view.live, s.live, "live");
    expectRows(view.deleted, s.deleted, "deleted");

    // The count is what the file holds, and the end mark follows the last record.
    const std::string bytes = readFile(path);
    // For Written this is 289 + 5 × 65 + 1 = 615. For Zapped it is 289 + 1 = 290; the final byte
    // is the 0x1A end mark.
    EXPECT_EQ(bytes.size(),
              static_cast<size_t>(kHeaderLength + static_cast<long>(count) * kRecordLength + 1));
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.back(), '\x1A');
    // Makes sure index 288, the last header byte, exists before reading it.
    ASSERT_GT(bytes.size(), static_cast<size_t>(kHeaderLength));
    EXPECT_EQ(bytes[static_cast<size_t>(kHeaderLength - 1)], '\x0D') << "header terminator";
}

// Each instance is named after its label, for example
// Tables/InteropDbfread.ReadsWhatWeWrote/Packed, so labels must stay free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Tables, InteropDbfread, ::testing::ValuesIn(kScenarios),
                         [](const ::testing::TestParamInfo<Scenario>& p) {
                             return std::string(p.param.label);
                         });

}  // namespace
