/*
 * Builds typed rows and writes them as CSV. DataRow keeps a row's cells as text in one byte
 * buffer, with each cell's end offset recorded in a second array, so the same row object can be
 * cleared and refilled for every record. The number, money and date helpers produce the forms that
 * the exports promise. CsvSink takes the column types once in begin. It then quotes each field as
 * needed and gathers rows into a piece that is handed to the write callback whenever it grows past
 * kPieceBytes; finish must be called to hand on the rest.
 */
#include "core/exports/DataTable.h"

#include <cstdio>
#include <cstdlib>

namespace {

// 64 KiB: a piece is written once a row takes it to this size or more.
constexpr std::size_t kPieceBytes = 1 << 16;

// Appends the digits of a number (no sign) to out.
void appendDigits(unsigned long long n, std::string* out) {
    char digits[24];
    int i = 0;
    // A do-while loop, so 0 still gives one digit; 24 places is enough for the 20 digits of the
    // largest unsigned long long.
    do {
        digits[i++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n != 0);
    while (i > 0) out->push_back(digits[--i]);
}

void appendMoney(long long cents, std::string* out) {
    if (cents < 0) out->push_back('-');
    // The value is negated in unsigned arithmetic, so the lowest long long does not overflow. For
    // example, -1234 gives "-12.34" and -5 gives "-0.05"; 0 is not negative and gives "0.00".
    const unsigned long long c = cents < 0 ? 0ULL - static_cast<unsigned long long>(cents)
                                           : static_cast<unsigned long long>(cents);
    appendDigits(c / 100, out);
    out->push_back('.');
    out->push_back(static_cast<char>('0' + c % 100 / 10));
    out->push_back(static_cast<char>('0' + c % 10));
}

void appendDate(int ymd, std::string* out) {
    char text[16];
    const int n =
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", ymd / 10000, ymd / 100 % 100, ymd % 100);
    out->append(text, static_cast<std::size_t>(n));
}

// Whether a spreadsheet opening the file would read text as a formula.
bool looksLikeFormula(std::string_view text) {
    if (text.empty()) return false;
    const char c = text.front();
    return c == '=' || c == '+' || c == '-' || c == '@' || c == '\t' || c == '\r';
}

}  // namespace

// ---- DataRow -----------------------------------------------------------------------

void DataRow::clear() {
    bytes_.clear();
    ends_.clear();
}

DataRow& DataRow::text(std::string_view utf8) {
    bytes_.append(utf8.data(), utf8.size());
    // ends_ holds cumulative offsets: after text("ab") and integer(-7) the bytes are "ab-7" and
    // ends_ holds {2, 4}.
    ends_.push_back(static_cast<std::uint32_t>(bytes_.size()));
    return *this;
}

DataRow& DataRow::integer(long long number) {
    if (number < 0) bytes_.push_back('-');
    appendDigits(number < 0 ? 0ULL - static_cast<unsigned long long>(number)
                            : static_cast<unsigned long long>(number),
                 &bytes_);
    ends_.push_back(static_cast<std::uint32_t>(bytes_.size()));
    return *this;
}

DataRow& DataRow::money(long long cents) {
    appendMoney(cents, &bytes_);
    ends_.push_back(static_cast<std::uint32_t>(bytes_.size()));
    return *this;
}

DataRow& DataRow::date(int ymd) {
    // A date of 0 or below still adds a cell, but an empty one, so the later columns keep their
    // places.
    if (ymd > 0) appendDate(ymd, &bytes_);
    ends_.push_back(static_cast<std::uint32_t>(bytes_.size()));
    return *this;
}

std::string_view DataRow::cell(int c) const {
    // An index past the last cell gives an empty view, so a row with fewer cells than columns ends
    // in empty fields.
    if (c < 0 || c >= count()) return {};
    // A cell runs from the end of the one before it (0 for the first) to its own end: in the
    // "ab-7" example, cell 1 is "-7".
    const std::uint32_t from = c == 0 ? 0 : ends_[static_cast<std::size_t>(c - 1)];
    return std::string_view(bytes_.data() + from, ends_[static_cast<std::size_t>(c)] - from);
}

std::string IsoDate(int ymd) {
    std::string out;
    if (ymd > 0) appendDate(ymd, &out);
    return out;
}

std::string PlainMoney(long long cents) {
    std::string out;
    appendMoney(cents, &out);
    return out;
}

// ---- CSV ---------------------------------------------------------------------------

CsvSink::CsvSink(std::function<bool(std::string_view)> write) : write_(std::move(write)) {
    // Extra room beyond the threshold, because a row is added in full before the size is checked.
    piece_.reserve(kPieceBytes + 4096);
}

CsvSink::~CsvSink() = default;

bool CsvSink::begin(const QString&, const std::vector<DataColumn>& columns) {
    // Only one table per sink: a second begin fails, and the name is not written anywhere.
    if (began_) return false;
    began_ = true;
    types_.clear();
    for (std::size_t c = 0; c < columns.size(); ++c) {
        types_.push_back(columns[c].type);
        if (c > 0) piece_.push_back(',');
        const QByteArray name = columns[c].name.toUtf8();
        // Header names are checked as text, so a name beginning with = is also prefixed.
        if (!put(std::string_view(name.constData(), static_cast<std::size_t>(name.size())), true))
            return false;
    }
    return endRow();
}

bool CsvSink::row(const DataRow& cells) {
    for (std::size_t c = 0; c < types_.size(); ++c) {
        if (c > 0) piece_.push_back(',');
        // Only Text columns are checked for formulas, so a Money cell such as "-12.34" is written
        // without a quote mark.
        if (!put(cells.cell(static_cast<int>(c)), types_[c] == DataType::Text)) return false;
    }
    return endRow();
}

bool CsvSink::put(std::string_view field, bool text) {
    const bool formula = text && looksLikeFormula(field);
    if (field.find_first_of(",\"\r\n") == std::string_view::npos && !formula) {
        piece_.append(field.data(), field.size());
        return true;
    }
    piece_.push_back('"');
    // The mark goes inside the quotes: =SUM(A1) is written as "'=SUM(A1)".
    if (formula) piece_.push_back('\'');
    for (const char c : field) {
        if (c == '"') piece_.push_back('"');
        piece_.push_back(c);
    }
    piece_.push_back('"');
    return true;
}

bool CsvSink::endRow() {
    piece_.append("\r\n", 2);
    if (piece_.size() < kPieceBytes) return true;
    const bool ok = write_(piece_);
    // The piece is emptied even when the write fails; the false result stops the export.
    piece_.clear();
    return ok;
}

bool CsvSink::finish() {
    // Writes whatever is left below the threshold; an empty piece makes no call.
    if (piece_.empty()) return true;
    const bool ok = write_(piece_);
    piece_.clear();
    return ok;
}
