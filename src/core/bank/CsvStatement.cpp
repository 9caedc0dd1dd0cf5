/*
 * Turns the bytes of a bank's CSV file into statement lines in three steps. ReadCsvTable decodes
 * the bytes (UTF-8, else Windows-1252), picks the delimiter, skips any preamble and splits off a
 * header row. GuessCsvMapping uses the header names and the column values to choose the date,
 * amount, balance, indicator and description columns, the date order and the decimal mark.
 * ApplyCsvMapping then turns each row into a StatementLine and refuses the whole statement at the
 * first row it cannot read. ParseCsvDate and ParseCsvAmount are the single readers of dates and
 * amounts, shared by detection and mapping; CsvProfileKey names a header so a saved profile can be
 * found again.
 */
#include "core/bank/CsvStatement.h"

#include <QStringDecoder>
#include <algorithm>
#include <array>
#include <map>

#include "core/conversions/DbUtil.h"

namespace {

// ---- Decoding --------------------------------------------------------------

// Windows-1252 where it differs from Latin-1; the five bytes it leaves
// undefined keep their Latin-1 control characters.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// One character per byte: bytes from 0x80 to 0x9F are looked up in kCp1252High, and every other
// byte becomes the code point of the same value. Any input therefore decodes, and the text is as
// long as the byte array.
QString decodeCp1252(const QByteArray& bytes) {
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        auto b = static_cast<unsigned char>(bytes[i]);
        out[i] = (b >= 0x80 && b < 0xA0) ? QChar(kCp1252High[b - 0x80]) : QChar(b);
    }
    return text;
}

// ---- Splitting ---------------------------------------------------------------

// Fields in a whole statement: a 64 MiB file of nothing but delimiters would
// otherwise take gigabytes as empty fields; a real one has a tenth of this.
constexpr long long kMaxCsvFields = 8 * 1024 * 1024;

// What splitRows gives: the rows in full mode or the field-count tally in counts mode. On failure
// it gives the line where the failing row starts and the reason, with rows emptied.
struct Split {
    std::vector<CsvRow> rows;
    std::map<int, int> rowsPerCount;  // field count -> rows with it, rows of one field left out
    int failedLine = 0;
    QString problem;
};

bool isBlankRow(const QStringList& fields) {
    return std::all_of(fields.begin(), fields.end(),
                       [](const QString& f) { return f.trimmed().isEmpty(); });
}

// RFC 4180 with the leniencies banks need: a quote inside an unquoted field
// is kept as it is, text after a closing quote is added to the field, and a
// lone CR ends a line as LF and CRLF do. countsOnly keeps only how many rows
// have each field count, to compare delimiters without holding the text thrice.
Split splitRows(const QString& text, QChar delimiter, bool countsOnly) {
    Split s;
    QStringList fields;
    QString field;
    int line = 1, rowStart = 1, rowChars = 0;
    bool rowHasText = false, fieldHasText = false;
    int rowFields = 0;
    long long allFields = 0;
    bool inQuotes = false, quotedField = false;
    // Ends the current field; in counts mode only the tallies move, so no text is held.
    auto endField = [&] {
        if (!countsOnly) fields.append(field);
        ++rowFields;
        ++allFields;
        field.clear();
        quotedField = fieldHasText = false;
    };
    // Rows of a single field are not tallied and blank rows are not kept, so blank lines and
    // one-field preamble lines neither sway the delimiter choice nor reach the table.
    auto endRow = [&] {
        endField();
        if (countsOnly) {
            if (rowFields > 1) ++s.rowsPerCount[rowFields];
        } else if (!isBlankRow(fields)) {
            s.rows.push_back({rowStart, fields});
        }
        fields.clear();
        rowFields = 0;
        rowChars = 0;
        rowHasText = false;
    };
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        QChar c = text[i];
        // Set for every character, even a line end, and cleared after a row ends, so at the end it
        // tells whether text follows the last line end.
        rowHasText = true;
        // Checked before every character, so a file of nothing but delimiters is refused early
        // instead of building millions of empty fields.
        if (allFields > kMaxCsvFields) {
            s.failedLine = rowStart;
            s.problem =
                QStringLiteral("the file has more than %1 fields, more than any bank statement")
                    .arg(kMaxCsvFields);
            s.rows.clear();
            return s;
        }
        // Counts every character of the row, including those inside quotes and quoted line breaks.
        if (++rowChars > kMaxCsvRowChars) {
            s.failedLine = rowStart;
            s.problem = QStringLiteral("the row is longer than %1 characters").arg(kMaxCsvRowChars);
            s.rows.clear();
            return s;
        }
        if (inQuotes) {
            fieldHasText = true;
            if (c == QLatin1Char('"')) {
                // Inside quotes a doubled quote is one literal quote: "a""b" gives a"b.
                if (i + 1 < n && text[i + 1] == QLatin1Char('"')) {
                    if (!countsOnly) field += c;
                    ++i;
                } else {
                    // The closing quote. quotedField stays set, so later text and quotes in the
                    // same field are kept as they are: "ab"c gives abc.
                    inQuotes = false;
                }
                continue;
            }
            // Line breaks inside quotes still count as lines, so later rows report the line they
            // start on. A CRLF is counted once, at its LF.
            if (c == QLatin1Char('\n') ||
                (c == QLatin1Char('\r') && !(i + 1 < n && text[i + 1] == QLatin1Char('\n'))))
                ++line;
            if (!countsOnly) field += c;
            continue;
        }
        // A quote opens quoting only at the very start of a field, before any text or earlier
        // quoting.
        if (c == QLatin1Char('"') && !fieldHasText && !quotedField) {
            inQuotes = quotedField = true;
            continue;
        }
        if (c == delimiter) {
            endField();
            continue;
        }
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            // A CRLF pair is one line end, not a line end followed by an empty row.
            if (c == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n')) ++i;
            endRow();
            rowStart = ++line;
            rowHasText = false;
            continue;
        }
        fieldHasText = true;
        if (!countsOnly) field += c;
    }
    if (inQuotes) {
        s.failedLine = rowStart;
        s.problem = QStringLiteral("a quoted field begins here and is never closed");
        s.rows.clear();
        return s;
    }
    // A last row with no line end after it is still ended; a trailing line end adds no empty row.
    if (rowHasText) endRow();
    return s;
}

// The most common field count of more than one field, and how many rows have it.
std::pair<int, int> modalCount(const std::map<int, int>& counts) {
    // Ties go to the larger field count: {3: 10 rows, 5: 10 rows} gives (5, 10). An empty tally
    // gives (0, 0).
    std::pair<int, int> best{0, 0};
    for (auto [count, rowsWith] : counts)
        if (rowsWith > best.second || (rowsWith == best.second && count > best.first))
            best = {count, rowsWith};
    return best;
}

// True when the field reads as a date in any order or as an amount with either mark; a first row
// with none of these is taken as the header.
bool looksLikeValue(const QString& field) {
    const QString t = field.trimmed();
    if (t.isEmpty()) return false;
    double date;
    long long cents;
    for (CsvDateOrder o :
         {CsvDateOrder::DayFirst, CsvDateOrder::MonthFirst, CsvDateOrder::YearFirst})
        if (ParseCsvDate(t, o, &date)) return true;
    return ParseCsvAmount(t, QLatin1Char('.'), &cents) ||
           ParseCsvAmount(t, QLatin1Char(','), &cents);
}

// ---- Dates -----------------------------------------------------------------

struct DateParts {
    int a = 0, b = 0, c = 0;
    int aDigits = 0, cDigits = 0;
};

// Three runs of digits with the same separator between them, nothing else.
bool splitDate(const QString& text, DateParts* p) {
    // The text must be 5 to 10 characters long. Each run may have up to four ASCII digits, the
    // second separator must match the first, and the middle run may have at most two digits.
    // "2024-03-04" gives 2024 (4 digits), 3 and 4 (2 digits); "3/4-24" is refused.
    const QString t = text.trimmed();
    if (t.size() < 5 || t.size() > 10) return false;
    int parts[3] = {0, 0, 0}, digits[3] = {0, 0, 0}, k = 0;
    QChar sep;
    for (QChar c : t) {
        if (c.isDigit() && c.unicode() < 128) {
            if (++digits[k] > 4) return false;
            parts[k] = parts[k] * 10 + (c.unicode() - '0');
        } else if (c == QLatin1Char('/') || c == QLatin1Char('.') || c == QLatin1Char('-')) {
            if (k == 2 || digits[k] == 0 || (k == 1 && c != sep)) return false;
            sep = c;
            ++k;
        } else {
            return false;
        }
    }
    if (k != 2 || digits[2] == 0 || digits[1] > 2) return false;
    *p = {parts[0], parts[1], parts[2], digits[0], digits[2]};
    return true;
}

// Two-digit years: 00-69 are 2000-2069 and 70-99 are 1970-1999, the window
// banks and spreadsheets use; a statement reaches neither end of it.
int fullYear(int year, int digits) {
    // Years of one or three digits give -1, which ParseCsvDate then refuses as before 1900.
    if (digits == 4) return year;
    if (digits == 2) return year < 70 ? 2000 + year : 1900 + year;
    return -1;
}

const char* const kMonthNames[] = {"January",   "February", "March",    "April",
                                   "May",       "June",     "July",     "August",
                                   "September", "October",  "November", "December"};

// ---- Amounts -----------------------------------------------------------------

bool isSpace(QChar c) {
    // Adds the no-break, narrow no-break and thin spaces that banks put in amounts.
    return c.isSpace() || c == QChar(0x00A0) || c == QChar(0x202F) || c == QChar(0x2009);
}

// Takes the currency signs and codes, blanks and signs off both ends; says
// whether the amount is negative. False when what is left has no digit.
bool stripAmount(const QString& text, QString* core, bool* negative) {
    *negative = false;
    if (text.size() > 64) return false;  // no amount is this long
    QString t = text;
    bool sign = false, parens = false;
    // Each pass removes one layer from either end, for at most eight passes, and stops when a pass
    // changes nothing. Only one sign is taken, by parentheses or a leading or trailing plus or
    // minus. "(AUD 1,234.50)" loses its parentheses and is marked negative, then loses "AUD", then
    // the blank, leaving "1,234.50".
    for (int pass = 0; pass < 8; ++pass) {
        const QString before = t;
        while (!t.isEmpty() && isSpace(t.front())) t.remove(0, 1);
        while (!t.isEmpty() && isSpace(t.back())) t.chop(1);
        if (t.isEmpty()) break;
        QChar f = t.front(), l = t.back();
        if (f == QLatin1Char('(') && l == QLatin1Char(')') && !parens && !sign) {
            parens = sign = *negative = true;
            t = t.mid(1, t.size() - 2);
        } else if ((f == QLatin1Char('-') || f == QChar(0x2212) || f == QLatin1Char('+')) &&
                   !sign) {
            sign = true;
            *negative = f != QLatin1Char('+');
            t.remove(0, 1);
        } else if ((l == QLatin1Char('-') || l == QChar(0x2212) || l == QLatin1Char('+')) &&
                   !sign) {
            sign = true;
            *negative = l != QLatin1Char('+');
            t.chop(1);
        } else if (f.category() == QChar::Symbol_Currency) {
            t.remove(0, 1);
        } else if (l.category() == QChar::Symbol_Currency) {
            t.chop(1);
        } else if (t.size() > 3 && t[0].isUpper() && t[1].isUpper() && t[2].isUpper() &&
                   t[0].unicode() < 128 && t[1].unicode() < 128 && t[2].unicode() < 128) {
            t.remove(0, 3);  // a currency code: "AUD 12.50"
        } else if (t.size() > 3 && t[t.size() - 1].isUpper() && t[t.size() - 2].isUpper() &&
                   t[t.size() - 3].isUpper() && t[t.size() - 1].unicode() < 128 &&
                   t[t.size() - 2].unicode() < 128 && t[t.size() - 3].unicode() < 128) {
            t.chop(3);  // "12,50 EUR"
        } else if (t.size() > 2 &&
                   (t.startsWith(QLatin1String("A$")) || t.startsWith(QLatin1String("C$")) ||
                    t.startsWith(QLatin1String("R$")))) {
            t.remove(0, 2);  // "A$12.50"
        }
        if (t == before) break;
    }
    *core = t;
    // Any Unicode digit passes here, but ParseCsvAmount accepts only ASCII digits.
    return std::any_of(t.begin(), t.end(), [](QChar c) { return c.isDigit(); });
}

bool isGroupSeparator(QChar c, QChar decimalMark) {
    // The apostrophe and the right single quotation mark are included for amounts grouped as
    // 1'234.
    return (c == QLatin1Char(',') || c == QLatin1Char('.') || c == QLatin1Char('\'') ||
            c == QChar(0x2019) || isSpace(c)) &&
           c != decimalMark;
}

// What one value says about the decimal mark: '.' or ',' when it decides, a
// null QChar when it leaves it open ("1,234", "12", "1.234").
QChar markOf(const QString& text) {
    // "1.234,56" gives ',' because the last separator is the mark. "1.234.567" gives ',' because
    // only groups repeat. "12,50" gives ','. "1,234" and "12" leave the mark open.
    QString core;
    bool negative;
    if (!stripAmount(text, &core, &negative)) return QChar();
    const qsizetype lastPoint = core.lastIndexOf(QLatin1Char('.'));
    const qsizetype lastComma = core.lastIndexOf(QLatin1Char(','));
    if (lastPoint >= 0 && lastComma >= 0)
        return lastPoint > lastComma ? QLatin1Char('.') : QLatin1Char(',');
    if (lastPoint < 0 && lastComma < 0) return QChar();
    const QChar mark = lastPoint >= 0 ? QLatin1Char('.') : QLatin1Char(',');
    const QChar other = mark == QLatin1Char('.') ? QLatin1Char(',') : QLatin1Char('.');
    if (core.count(mark) > 1) return other;  // only group separators repeat
    const qsizetype after = core.size() - 1 - core.lastIndexOf(mark);
    if (after == 3) return QChar();  // "1,234": a thousand or one and a bit
    return mark;
}

// ---- Mapping -----------------------------------------------------------------

QString folded(const QString& name) {
    return name.trimmed().toCaseFolded();
}

bool nameIsOneOf(const QString& name, std::initializer_list<const char*> names) {
    const QString n = folded(name);
    return std::any_of(names.begin(), names.end(),
                       [&](const char* x) { return n == QString::fromUtf8(x); });
}

bool nameContains(const QString& name, std::initializer_list<const char*> words) {
    const QString n = folded(name);
    return std::any_of(words.begin(), words.end(),
                       [&](const char* x) { return n.contains(QString::fromUtf8(x)); });
}

QStringList column(const CsvTable& table, int col) {
    // Rows too short for col add nothing, so the list can be shorter than the table.
    QStringList values;
    for (const CsvRow& r : table.rows)
        if (col < r.fields.size()) values.append(r.fields[col]);
    return values;
}

bool nonBlank(const QStringList& values) {
    return std::any_of(values.begin(), values.end(),
                       [](const QString& v) { return !v.trimmed().isEmpty(); });
}

// Most non-blank values read as amounts with one mark or the other; the
// rest are for the mapping to refuse on their own lines.
bool allAmounts(const QStringList& values) {
    // Blank values are left out. Three amounts among five filled values passes, while two among
    // four does not.
    int filled = 0, amounts = 0;
    for (const QString& v : values) {
        if (v.trimmed().isEmpty()) continue;
        ++filled;
        long long cents;
        if (ParseCsvAmount(v, QLatin1Char('.'), &cents) ||
            ParseCsvAmount(v, QLatin1Char(','), &cents))
            ++amounts;
    }
    return amounts > 0 && amounts * 2 > filled;
}

enum class Indication { None, Debit, Credit };

Indication indication(const QString& value) {
    // Compared after trimming and case folding. A blank value is none, so any blank makes
    // allIndications false for its column.
    if (nameIsOneOf(value, {"dr", "d", "s", "debit", "soll"})) return Indication::Debit;
    if (nameIsOneOf(value, {"cr", "c", "h", "credit", "haben"})) return Indication::Credit;
    return Indication::None;
}

bool allIndications(const QStringList& values) {
    return !values.isEmpty() && std::all_of(values.begin(), values.end(), [](const QString& v) {
        return indication(v) != Indication::None;
    });
}

QString field(const CsvRow& row, int col) {
    // An out-of-range or negative column reads as an empty field, never as an error.
    return col >= 0 && col < row.fields.size() ? row.fields[col] : QString();
}

}  // namespace

// ---- Reading the file ----------------------------------------------------------

CsvTable ReadCsvTable(const QByteArray& bytes) {
    CsvTable table;
    // Every refusal clears rows and header, so a refused table never carries half a file.
    auto refuse = [&](int line, const QString& problem) {
        table.failedLine = line;
        table.problem = problem;
        table.rows.clear();
        table.header.clear();
        return table;
    };
    // The size is checked before any copy or decoding.
    if (bytes.size() > kMaxStatementBytes)
        return refuse(0,
                      QStringLiteral("the file is larger than %1 MiB, more than any bank statement")
                          .arg(kMaxStatementBytes / (1024 * 1024)));

    QByteArray body = bytes;
    table.encoding = CsvEncoding::Utf8;
    // The UTF-8 byte order mark is removed and remembered, so that a file claiming UTF-8 cannot
    // fall back to another encoding.
    if (body.startsWith("\xEF\xBB\xBF")) {
        body.remove(0, 3);
        table.encoding = CsvEncoding::Utf8WithBom;
    }
    QString text;
    {
        // The whole body is decoded at once. Any invalid sequence sends the whole file, not just
        // the bad bytes, to the single-byte decoding.
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        text = utf8.decode(body);
        if (utf8.hasError()) {
            // Not UTF-8: the single-byte code page of Western banks, which
            // reads any byte at all.
            if (table.encoding == CsvEncoding::Utf8WithBom)
                return refuse(0, QStringLiteral("the file says it is UTF-8 but is not"));
            table.encoding = CsvEncoding::Windows1252;
            text = decodeCp1252(body);
        }
    }
    // Text of only whitespace counts as empty.
    if (text.trimmed().isEmpty()) return refuse(0, QStringLiteral("the file is empty"));

    // The delimiter that gives the most rows of one field count.
    // Ties go to the one that gives more fields: a semicolon file's decimal
    // commas can split its rows evenly too.
    std::pair<int, int> best{-1, -1};
    // Each delimiter gets a counts-only split. The one whose most common field count covers the
    // most rows wins, ties going to more fields, and a full tie keeps the earlier one, so comma
    // beats semicolon beats tab. Example: "01.02.2024;Coffee;-3,50" gives 2 fields by comma and 3
    // by semicolon, so semicolon wins.
    for (QChar d : {QLatin1Char(','), QLatin1Char(';'), QLatin1Char('\t')}) {
        Split counts = splitRows(text, d, true);
        // A split failure under any of the three delimiters refuses the file.
        if (!counts.problem.isEmpty()) return refuse(counts.failedLine, counts.problem);
        const auto [count, rows] = modalCount(counts.rowsPerCount);
        if (rows > best.second || (rows == best.second && count > best.first)) {
            best = {count, rows};
            table.delimiter = d;
        }
    }
    Split split = splitRows(text, table.delimiter, false);
    if (!split.problem.isEmpty()) return refuse(split.failedLine, split.problem);
    std::vector<CsvRow>& rows = split.rows;
    if (rows.empty()) return refuse(0, QStringLiteral("the file is empty"));

    // The table starts at the first row of the common field count that the
    // next row agrees with; what comes before is the bank's preamble.
    std::map<int, int> rowsPerCount;
    // Counted again on the kept rows, because the full split has dropped blank rows.
    for (const CsvRow& r : rows)
        if (r.fields.size() > 1) ++rowsPerCount[int(r.fields.size())];
    // At least 1, for files whose rows each have one field.
    const int width = std::max(1, modalCount(rowsPerCount).first);
    size_t start = 0;
    // Skips preamble rows such as "Account,12345" above a five-column table. When no row
    // qualifies, the table starts at the first row.
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].fields.size() != width) continue;
        if (i + 1 == rows.size() || rows[i + 1].fields.size() == width) {
            start = i;
            break;
        }
    }
    table.columnCount = width;
    const QStringList& first = rows[start].fields;
    // A header needs some non-blank field and no field that reads as a date or an amount; its
    // names are kept trimmed.
    const bool isHeader =
        std::none_of(first.begin(), first.end(), looksLikeValue) && nonBlank(first);
    if (isHeader) {
        table.headerLine = rows[start].lineNo;
        for (const QString& f : first) table.header.append(f.trimmed());
        ++start;
    }
    table.rows.assign(std::make_move_iterator(rows.begin() + qsizetype(start)),
                      std::make_move_iterator(rows.end()));
    return table;
}

// ---- Dates -----------------------------------------------------------------

bool ParseCsvDate(const QString& text, CsvDateOrder order, double* date) {
    DateParts p;
    if (!splitDate(text, &p)) return false;
    int year, month, day;
    switch (order) {
        case CsvDateOrder::YearFirst:
            // Year first needs a four-digit first run and at most two digits in the last run.
            if (p.aDigits != 4 || p.cDigits > 2) return false;
            year = p.a, month = p.b, day = p.c;
            break;
        case CsvDateOrder::DayFirst:
        case CsvDateOrder::MonthFirst:
            // Day or month first needs at most two digits in the first run; the year comes from
            // the third run through fullYear.
            if (p.aDigits > 2) return false;
            year = fullYear(p.c, p.cDigits);
            day = order == CsvDateOrder::DayFirst ? p.a : p.b;
            month = order == CsvDateOrder::DayFirst ? p.b : p.a;
            break;
        default:
            return false;
    }
    // Day numbers start at the end of 1899; no bank's statement goes back that far.
    if (year < 1900 || month < 1 || month > 12 || day < 1) return false;
    // The upper bounds of the day are not checked here; TryEncodeDate decides whether a date like
    // 31/02/2024 exists.
    return TryEncodeDate(year, month, day, date);
}

CsvDateFormat DetectCsvDateFormat(const QStringList& values) {
    CsvDateFormat format;
    QString firstValue;
    constexpr CsvDateOrder kOrders[] = {CsvDateOrder::DayFirst, CsvDateOrder::MonthFirst,
                                        CsvDateOrder::YearFirst};
    int reads[3] = {0, 0, 0};
    for (const QString& v : values) {
        // Blank values count nowhere; readable counts values that read in at least one order.
        const QString t = v.trimmed();
        if (t.isEmpty()) continue;
        ++format.values;
        bool any = false;
        for (int o = 0; o < 3; ++o) {
            double d;
            if (ParseCsvDate(t, kOrders[o], &d)) {
                ++reads[o];
                any = true;
            }
        }
        if (any) ++format.readable;
        double d;
        // The first value that reads both day-first and month-first, kept to explain the
        // ambiguity.
        if (firstValue.isEmpty() && ParseCsvDate(t, CsvDateOrder::DayFirst, &d) &&
            ParseCsvDate(t, CsvDateOrder::MonthFirst, &d))
            firstValue = t;
    }
    // The orders that read the most values: a date that reads in no order at
    // all is left for the mapping to refuse on its own line.
    const int most = *std::max_element(std::begin(reads), std::end(reads));
    // Candidates keep the order day, month, year first; none are kept when nothing reads.
    for (int o = 0; o < 3 && most > 0; ++o)
        if (reads[o] == most) format.candidates.push_back(kOrders[o]);
    // Example: "13/02/24" reads only day-first and "02/13/24" only month-first. Each order reads
    // one value, and 1 is less than the 2 readable values, so the tie is explained this way.
    if (format.candidates.size() > 1 && most < format.readable) {
        // A tie of dates that each read one way only.
        format.why = QStringLiteral("as many dates in the file read one way as another");
    } else if (DateParts p; format.candidates.size() > 1 && splitDate(firstValue, &p) && p.a >= 1 &&
                            p.a <= 12 && p.b >= 1 && p.b <= 12) {
        format.why = QStringLiteral("every date in the file reads both ways: %1 is %2 %3 or %4 %5")
                         .arg(firstValue)
                         .arg(p.a)
                         .arg(QLatin1String(kMonthNames[p.b - 1]))
                         .arg(QLatin1String(kMonthNames[p.a - 1]))
                         .arg(p.b);
    }
    return format;
}

// ---- Amounts -----------------------------------------------------------------

bool ParseCsvAmount(const QString& text, QChar decimalMark, long long* cents) {
    QString core;
    bool negative;
    if (!stripAmount(text, &core, &negative)) return false;
    long long whole = 0;
    int fraction = 0, fractionDigits = 0, wholeDigits = 0;
    bool afterMark = false;
    QChar lastSeparator;
    int digitsSinceSeparator = 0;
    for (QChar c : core) {
        if (c.isDigit() && c.unicode() < 128) {
            const int d = c.unicode() - '0';
            if (afterMark) {
                // Cents only: further digits must be zeros.
                if (++fractionDigits > 2) {
                    if (d != 0) return false;
                } else {
                    fraction = fraction * 10 + d;
                }
            } else {
                // A cap of 15 whole digits keeps whole * 100 within a long long.
                if (++wholeDigits > 15) return false;
                whole = whole * 10 + d;
                ++digitsSinceSeparator;
            }
        } else if (c == decimalMark && !afterMark) {
            // A mark after a group needs that group to have three digits: "1,23.45" is refused.
            if (!lastSeparator.isNull() && digitsSinceSeparator != 3) return false;
            afterMark = true;
        } else if (isGroupSeparator(c, decimalMark) && !afterMark && wholeDigits > 0) {
            // Groups after the first hold three digits: "1.234,56" read with
            // the wrong mark fails here instead of giving a wrong sum.
            if (!lastSeparator.isNull() && digitsSinceSeparator != 3) return false;
            lastSeparator = c;
            digitsSinceSeparator = 0;
        } else {
            return false;
        }
    }
    // Without a mark the last group must have three digits: with '.' as the mark, "1,23" is
    // refused and "1,234" gives 123400.
    if (!lastSeparator.isNull() && !afterMark && digitsSinceSeparator != 3) return false;
    if (wholeDigits == 0 && fractionDigits == 0) return false;
    // A single fraction digit is tenths: "12.5" gives 1250. "1.234,56" read with ',' gives 123456
    // but fails with '.' at its third fraction digit.
    if (fractionDigits == 1) fraction *= 10;
    const long long value = whole * 100 + fraction;
    *cents = negative ? -value : value;
    return true;
}

QChar DetectCsvDecimalMark(const QStringList& values, QChar delimiter) {
    int points = 0, commas = 0;
    for (const QString& v : values) {
        const QChar m = markOf(v);
        if (m == QLatin1Char('.')) ++points;
        if (m == QLatin1Char(',')) ++commas;
    }
    if (points != commas) return points > commas ? QLatin1Char('.') : QLatin1Char(',');
    // Used when the votes are equal, including when no value decides. Semicolon files then take
    // the decimal comma and all others the decimal point.
    return delimiter == QLatin1Char(';') ? QLatin1Char(',') : QLatin1Char('.');
}

// ---- Mapping -----------------------------------------------------------------

CsvMapping GuessCsvMapping(const CsvTable& table) {
    CsvMapping m;
    const int width = table.columnCount;
    const QStringList& header = table.header;
    // A column with no header name, or a file with no header row, gives an empty name, which no
    // name search matches.
    auto name = [&](int col) { return col < header.size() ? header[col] : QString(); };
    // Marks columns already given a role, so later searches and the description fallback skip
    // them.
    std::vector<bool> taken(size_t(std::max(width, 0)), false);
    auto take = [&](int col) {
        if (col >= 0) taken[size_t(col)] = true;
        return col;
    };

    // The date: a column named as one whose values are dates, else the first
    // column of dates.
    auto isDates = [&](int col) {
        const CsvDateFormat f = DetectCsvDateFormat(column(table, col));
        // More than half of the non-blank values must read as dates.
        return f.readable > 0 && f.readable * 2 > f.values;
    };
    // A column named as a date needs only one value that reads.
    for (int c = 0; c < width && m.dateColumn < 0; ++c)
        if (nameContains(name(c), {"date", "datum", "buchungstag"}) &&
            DetectCsvDateFormat(column(table, c)).readable > 0)
            m.dateColumn = c;
    for (int c = 0; c < width && m.dateColumn < 0; ++c)
        if (isDates(c)) m.dateColumn = c;
    take(m.dateColumn);
    // Value dates and other date columns are no description.
    for (int c = 0; c < width; ++c)
        if (isDates(c)) take(c);
    if (m.dateColumn >= 0) {
        const CsvDateFormat f = DetectCsvDateFormat(column(table, m.dateColumn));
        m.dateCandidates = f.candidates;
        m.dateWhy = f.why;
        // A date column always has a readable value, so there is at least one candidate. Day-first
        // is preferred, then month-first, then year-first.
        m.dateOrder = f.candidates.front();
    }

    auto amountsIn = [&](int col) { return allAmounts(column(table, col)); };
    auto findNamed = [&](std::initializer_list<const char*> exact,
                         std::initializer_list<const char*> part) {
        for (int c = 0; c < width; ++c)
            if (!taken[size_t(c)] && nameIsOneOf(name(c), exact)) return c;
        for (int c = 0; c < width; ++c)
            if (!taken[size_t(c)] && part.size() > 0 && nameContains(name(c), part)) return c;
        return -1;
    };

    // The balance is found and taken first, so a "Balance" column is never taken as the amount.
    m.balanceColumn = take(findNamed({"balance", "saldo", "kontostand", "running balance", "bal."},
                                     {"balance", "saldo", " bal."}));
    // Debit and credit are only looked up here; they are taken only if both are found.
    m.debitColumn = findNamed({"paid out", "debit", "debits", "soll", "withdrawal", "withdrawals",
                               "money out", "debit amount", "ausgang", "ausgaben"},
                              {"paid out", "money out", "withdrawal"});
    m.creditColumn = findNamed({"paid in", "credit", "credits", "haben", "deposit", "deposits",
                                "money in", "credit amount", "eingang", "einnahmen"},
                               {"paid in", "money in", "deposit"});
    // Both columns must be found and different; otherwise the single-amount search below runs.
    if (m.debitColumn >= 0 && m.creditColumn >= 0 && m.debitColumn != m.creditColumn) {
        m.amountKind = CsvAmountKind::DebitCredit;
        take(m.debitColumn);
        take(m.creditColumn);
    } else {
        m.debitColumn = m.creditColumn = -1;
        m.amountColumn = findNamed({"amount", "betrag", "umsatz", "value", "transaction amount"},
                                   {"amount", "betrag", "umsatz"});
        // A column named as the amount is dropped when most of its values are not amounts.
        if (m.amountColumn >= 0 && !amountsIn(m.amountColumn)) m.amountColumn = -1;
        if (m.amountColumn < 0) {
            // By the values: the first column of amounts, and a later one the
            // balance when none is named.
            std::vector<int> numeric;
            for (int c = 0; c < width; ++c)
                if (!taken[size_t(c)] && amountsIn(c)) numeric.push_back(c);
            if (!numeric.empty()) m.amountColumn = numeric.front();
            // A later column of amounts becomes the balance only in files with no header row.
            if (numeric.size() >= 2 && m.balanceColumn < 0 && header.isEmpty())
                m.balanceColumn = take(numeric.back());
        }
        take(m.amountColumn);
        // Searched only when an amount was found: the first free column whose every value is a
        // debit or credit word, such as "DR" and "CR", gives the amount its sign.
        for (int c = 0; c < width && m.amountColumn >= 0; ++c)
            if (!taken[size_t(c)] && allIndications(column(table, c))) {
                m.amountKind = CsvAmountKind::Indicator;
                m.indicatorColumn = take(c);
                break;
            }
    }

    // The description: the columns named as one; else every column of text left.
    for (int c = 0; c < width; ++c)
        if (!taken[size_t(c)] &&
            nameContains(name(c), {"description", "details", "payee", "memo", "narrative",
                                   "reference", "verwendungszweck", "beschreibung", "buchungstext",
                                   "empfänger", "auftraggeber", "zahlungspflichtiger", "name"}))
            m.descriptionColumns.push_back(c);
    // Otherwise every free column that has text and is not mostly amounts joins the description,
    // in column order.
    if (m.descriptionColumns.empty())
        for (int c = 0; c < width; ++c)
            if (!taken[size_t(c)] && !amountsIn(c) && nonBlank(column(table, c)))
                m.descriptionColumns.push_back(c);

    // One decimal mark for the whole statement: its amount columns together.
    QStringList amounts;
    // All the amount columns vote together, so a column whose values all leave the mark open still
    // gets the statement's mark.
    for (int c : {m.amountColumn, m.debitColumn, m.creditColumn, m.balanceColumn})
        if (c >= 0) amounts += column(table, c);
    m.decimalMark = DetectCsvDecimalMark(amounts, table.delimiter);
    return m;
}

StatementRead ApplyCsvMapping(const CsvTable& table, const CsvMapping& m) {
    StatementRead read;
    // Any refusal empties the lines, so a statement is read whole or not at all.
    auto refuse = [&](int line, const QString& problem) {
        read.lines.clear();
        read.failedLine = line;
        read.problem = problem;
        return read;
    };
    if (!table.ok()) return refuse(table.failedLine, table.problem);
    if (m.dateColumn < 0)
        return refuse(
            0,
            QStringLiteral("no column holds dates: the file does not look like a bank statement"));
    // Debit and credit need both columns; the other kinds need an amount column, and the indicator
    // kind also needs its indicator column.
    const bool hasAmount = m.amountKind == CsvAmountKind::DebitCredit
                               ? m.debitColumn >= 0 && m.creditColumn >= 0
                               : m.amountColumn >= 0 && (m.amountKind != CsvAmountKind::Indicator ||
                                                         m.indicatorColumn >= 0);
    if (!hasAmount)
        return refuse(0,
                      QStringLiteral(
                          "no column holds amounts: the file does not look like a bank statement"));
    if (table.rows.empty()) return refuse(0, QStringLiteral("the statement has no lines"));

    // The highest column any role uses; every row must reach it.
    int needed = m.dateColumn;
    for (int c :
         {m.amountColumn, m.debitColumn, m.creditColumn, m.indicatorColumn, m.balanceColumn})
        needed = std::max(needed, c);
    for (int c : m.descriptionColumns) needed = std::max(needed, c);

    read.lines.reserve(table.rows.size());
    for (const CsvRow& row : table.rows) {
        // Rows shorter than the table or than the highest used column are refused; longer rows are
        // read.
        if (row.fields.size() <= needed || row.fields.size() < table.columnCount)
            return refuse(row.lineNo,
                          QStringLiteral("the row has %1 fields where the statement has %2")
                              .arg(row.fields.size())
                              .arg(std::max(table.columnCount, needed + 1)));
        StatementLine line;
        line.lineNo = row.lineNo;
        const QString dateText = field(row, m.dateColumn).trimmed();
        if (!ParseCsvDate(dateText, m.dateOrder, &line.date))
            return refuse(row.lineNo,
                          QStringLiteral("\"%1\" in the date column is not a date").arg(dateText));

        // Returns a message naming the header or the 1-based column number, or empty on success. A
        // blank value is zero only where blankIsZero says so.
        auto amount = [&](int col, bool blankIsZero, long long* cents) {
            const QString t = field(row, col).trimmed();
            if (t.isEmpty() && blankIsZero) {
                *cents = 0;
                return QString();
            }
            if (ParseCsvAmount(t, m.decimalMark, cents)) return QString();
            const QString where = col < table.header.size() && !table.header[col].isEmpty()
                                      ? QStringLiteral("the \"%1\" column").arg(table.header[col])
                                      : QStringLiteral("column %1").arg(col + 1);
            return QStringLiteral("\"%1\" in %2 is not an amount").arg(t, where);
        };
        QString why;
        if (m.amountKind == CsvAmountKind::DebitCredit) {
            long long out = 0, in = 0;
            if (!(why = amount(m.debitColumn, true, &out)).isEmpty() ||
                !(why = amount(m.creditColumn, true, &in)).isEmpty())
                return refuse(row.lineNo, why);
            // One blank column counts as zero, but both blank is refused.
            if (field(row, m.debitColumn).trimmed().isEmpty() &&
                field(row, m.creditColumn).trimmed().isEmpty())
                return refuse(row.lineNo, QStringLiteral("the row has no amount paid out or in"));
            // Signs written in the columns are ignored: paid out "12.50" with paid in blank gives
            // -1250.
            line.cents = std::llabs(in) - std::llabs(out);
        } else {
            if (!(why = amount(m.amountColumn, false, &line.cents)).isEmpty())
                return refuse(row.lineNo, why);
            // The sign comes from the indicator alone: "-12.50" marked "CR" gives 1250.
            if (m.amountKind == CsvAmountKind::Indicator) {
                const QString mark = field(row, m.indicatorColumn).trimmed();
                const Indication i = indication(mark);
                if (i == Indication::None)
                    return refuse(row.lineNo,
                                  QStringLiteral("\"%1\" says neither debit nor credit").arg(mark));
                line.cents =
                    i == Indication::Debit ? -std::llabs(line.cents) : std::llabs(line.cents);
            }
        }
        // A blank balance is not an error; the line's balance is then left as it was.
        if (m.balanceColumn >= 0 && !field(row, m.balanceColumn).trimmed().isEmpty()) {
            long long balance;
            if (!(why = amount(m.balanceColumn, false, &balance)).isEmpty())
                return refuse(row.lineNo, why);
            line.balanceCents = balance;
        }
        // Each description column is simplified and blanks are skipped, so two columns "Coffee"
        // and "  Shop " join as "Coffee Shop".
        QStringList parts;
        for (int c : m.descriptionColumns) {
            const QString t = field(row, c).simplified();
            if (!t.isEmpty()) parts.append(t);
        }
        line.description = parts.join(QLatin1Char(' '));
        read.lines.push_back(std::move(line));
    }
    return read;
}

QString CsvProfileKey(const CsvTable& table) {
    // Without a header, only the column count tells one file's layout from another's.
    if (table.header.isEmpty())
        return QStringLiteral("(no header row, %1 columns)").arg(table.columnCount);
    QStringList names;
    // Names are folded, so headers "Date,Amount" and "DATE,amount" with a comma delimiter both
    // give "date,amount".
    for (const QString& h : table.header) names.append(folded(h));
    return names.join(table.delimiter);
}
