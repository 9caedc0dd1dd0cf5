/*
 * Reads the report tables' fixed-width text fields as cents, whole numbers, YYYYMMDD integers and
 * UTF-8, and turns money and dates back into report text. Every record of a report passes through
 * these readers, so the usual shapes take eight-bytes-at-a-time shortcuts and fall back to a
 * byte-by-byte path. LineCells packs one row's cells into a single byte buffer before handing the
 * row to the writer. DateCells and MoneyFormat keep state for each report so that repeated values
 * cost little. The rest is shared by the builders: folder choice and lookup, fiscal-year starts,
 * account flags, the included-folders block, the status line, report outcomes, and the table that
 * RegisterReportBuilders passes to RegisterReport.
 */
#include "core/reports/ReportBuilders.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/conversions/DbUtil.h"
#include "core/reports/ReportLines.h"
#include "core/reports/ReportPresenter.h"
#include "core/reports/ReportWriter.h"
#include "core/seams/AppLocale.h"
#include "core/seams/StatusLine.h"
#include "core/store/Records.h"
#include "core/store/Settings.h"
#include "core/store/TableAccess.h"

const char kNoDataMessage[] = "Report contains no data.";
const char kNoFoldersMessage[] = "Create folders before running reports";

namespace rpt {

// ---- Fields ------------------------------------------------------------------------

namespace {

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
// The word shortcuts load eight bytes and expect the first character in the lowest byte, which
// only a little-endian machine gives; elsewhere the digit readers take their byte-by-byte paths.
constexpr bool kEightAtOnce = true;
#else
constexpr bool kEightAtOnce = false;
#endif

// Eight digit characters, the first the most significant, as their number;
// -1 when one of them is no digit. Every record of a report is read for its
// date and amounts: the digits are checked and combined at once.
long long eightDigits(std::uint64_t w) {
    constexpr std::uint64_t kHigh = 0xF0F0F0F0F0F0F0F0ULL, kZeros = 0x3030303030303030ULL;
    // A byte is a digit when its high nibble is 3 and adding 6 leaves it 3, that is, its low
    // nibble is at most 9; ':' (0x3A) becomes 0x40 and fails.
    if ((w & kHigh) != kZeros || ((w + 0x0606060606060606ULL) & kHigh) != kZeros) return -1;
    std::uint64_t x = w - kZeros;
    // Each step folds neighbours, the multiplier weighting the lower, earlier byte as the more
    // significant: for "12345678" the pairs become 12, 34, 56 and 78, then 1234 and 5678, then
    // 12345678.
    x = (x * 10 + (x >> 8)) & 0x00FF00FF00FF00FFULL;    // pairs of digits
    x = (x * 100 + (x >> 16)) & 0x0000FFFF0000FFFFULL;  // fours
    x = (x * 10000 + (x >> 32)) & 0xFFFFFFFFULL;        // all eight
    return static_cast<long long>(x);
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The usual amount: blanks, then up to eight digits, a point and two
// digits ("     2833.56"). Sets *cents and answers true for that shape only.
bool plainAmount(std::string_view s, long long* cents) {
    const size_t n = s.size();
    // Without the word reader, or for a sign, a shorter text or no ".dd" ending, false sends the
    // caller to the general parser.
    if (!kEightAtOnce || n < 11 || s[n - 3] != '.' || !isDigit(s[n - 2]) || !isDigit(s[n - 1]))
        return false;
    // Everything before the last eleven characters must be blank, so at most eight integer digits
    // remain, which fit one word.
    for (size_t j = 0; j < n - 11; ++j)
        if (s[j] != ' ') return false;
    std::uint64_t w;
    std::memcpy(&w, s.data() + n - 11, sizeof w);
    // The leading blanks of the eight bytes (the low bytes) become zeros.
    const std::uint64_t notBlank = w ^ 0x2020202020202020ULL;
    // Eight blanks before the point are no plain amount; the general parser reads that text
    // instead.
    if (notBlank == 0) return false;
    // Trailing zero bits over eight give the number of leading blank bytes, 1 to 7 here, and
    // adding 0x10 to each turns 0x20 into '0'. Example "     2833.56": the word is "    2833", its
    // four blanks become "00002833", whole is 2833 and cents 283356.
    const int blanks = __builtin_ctzll(notBlank) >> 3;
    if (blanks > 0) w += 0x1010101010101010ULL & (~0ULL >> (64 - 8 * blanks));
    const long long whole = eightDigits(w);
    // A blank or any other character among the digits fails here and leaves the text to the
    // general parser.
    if (whole < 0) return false;
    *cents = whole * 100 + (s[n - 2] - '0') * 10 + (s[n - 1] - '0');
    return true;
}

}  // namespace

// Reads leading blanks, an optional sign, whole digits and a fraction, stopping at the first other
// character. The third fraction digit rounds half up on the magnitude before the sign is applied,
// so "-1.005" gives -101 and "12.345" gives 1235. A short fraction is padded, "7.5" giving 750,
// and an empty or all-blank field gives 0.
long long FieldCents(const FIELD4* field) {
    const std::string_view s = f4view(field);
    long long plain;
    if (plainAmount(s, &plain)) return plain;
    size_t i = 0;
    const size_t n = s.size();
    while (i < n && s[i] == ' ') ++i;
    bool negative = false;
    if (i < n && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    long long whole = 0;
    while (i < n && s[i] >= '0' && s[i] <= '9') whole = whole * 10 + (s[i++] - '0');
    int frac = 0, digits = 0;
    bool roundUp = false;
    if (i < n && s[i] == '.') {
        ++i;
        while (i < n && s[i] >= '0' && s[i] <= '9') {
            if (digits < 2)
                frac = frac * 10 + (s[i] - '0');
            else if (digits == 2)
                roundUp = s[i] >= '5';
            ++digits;
            ++i;
        }
    }
    // Scales a fraction of one digit or none to hundredths.
    while (digits < 2) {
        frac *= 10;
        ++digits;
    }
    long long cents = whole * 100 + frac + (roundUp ? 1 : 0);
    return negative ? -cents : cents;
}

// Takes the same leading blanks and sign as FieldCents, but reading stops at the point: "12.9"
// gives 12.
long FieldInt(const FIELD4* field) {
    const std::string_view s = f4view(field);
    size_t i = 0;
    const size_t n = s.size();
    while (i < n && s[i] == ' ') ++i;
    bool negative = false;
    if (i < n && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    long v = 0;
    while (i < n && s[i] >= '0' && s[i] <= '9') v = v * 10 + (s[i++] - '0');
    return negative ? -v : v;
}

// Reads the first eight characters as a YYYYMMDD number; a shorter field or any non-digit among
// them gives 0 on either path.
int FieldYmd(const FIELD4* field) {
    const std::string_view s = f4view(field);
    if (s.size() < 8) return 0;
    if (kEightAtOnce) {
        std::uint64_t w;
        std::memcpy(&w, s.data(), sizeof w);
        const long long v = eightDigits(w);
        return v < 0 ? 0 : static_cast<int>(v);
    }
    int v = 0;
    for (int i = 0; i < 8; ++i) {
        const char c = s[static_cast<size_t>(i)];
        if (c < '0' || c > '9') return 0;
        v = v * 10 + (c - '0');
    }
    return v;
}

int DayYmd(double day) {
    // A day number's time of day is dropped. Zero or less gives 0, which YmdDay maps back to 0, so
    // an empty date survives the round trip.
    if (day <= 0) return 0;
    int y, m, d;
    DecodeDate(std::floor(day), &y, &m, &d);
    return y * 10000 + m * 100 + d;
}

double YmdDay(int ymd) {
    if (ymd <= 0) return 0;
    // Year, month and day are taken from the YYYYMMDD digits by / 10000, / 100 % 100 and % 100.
    return EncodeDate(ymd / 10000, ymd / 100 % 100, ymd % 100);
}

int KeyYmd(const QString& key) {
    bool ok = false;
    // Reads the key's first eight characters as a number, or gives 0 when they are not one.
    const int v = key.left(8).toInt(&ok);
    return ok ? v : 0;
}

namespace {

// Latin-1 bytes as UTF-8 at out, which has room for 2 * n bytes; returns
// the end of what was written.
char* latin1ToUtf8(const char* p, size_t n, char* out) {
    for (size_t i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(p[i]);
        // Bytes below 0x80 are kept as they are. Each other byte splits into a lead byte (0xC0
        // plus its top two bits) and a continuation byte (0x80 plus its low six bits), so 0xE9
        // becomes C3 A9.
        if (c < 0x80) {
            *out++ = static_cast<char>(c);
        } else {
            *out++ = static_cast<char>(0xC0 | (c >> 6));
            *out++ = static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Eight bytes of a text at once.
std::uint64_t word(const char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// A word of eight ASCII blanks, compared against whole words when trimming.
constexpr std::uint64_t kEightBlanks = 0x2020202020202020ULL;
// The top bit of each byte; any of them set in the OR of a text marks a byte above 0x7F.
constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

// The field's text, trimmed when trim is set, into *out, which grows as
// needed and never shrinks; returns its length.
size_t fieldUtf8Into(const FIELD4* field, bool trim, std::string* out) {
    // Latin-1 to UTF-8 at most doubles the length, so twice the raw width holds the result. The
    // buffer is never shrunk, so a reused one stops reallocating once it fits the widest field,
    // and only the returned length of it is meaningful.
    const size_t room = 2 * f4view(field).size();
    if (out->size() < room) out->resize(room);
    // An empty field returns 0 before out is indexed, since out may still be empty.
    return room == 0 ? 0 : FieldUtf8To(field, trim, &(*out)[0]);
}

}  // namespace

std::size_t FieldUtf8To(const FIELD4* field, bool trim, char* out) {
    const std::string_view s = f4view(field);
    const char* from = s.data();
    const char* to = from + s.size();
    // Character fields are blank-padded to their width: the blanks go eight
    // at a time.
    if (trim) {
        while (to - from >= 8 && word(to - 8) == kEightBlanks) to -= 8;
        while (to > from && to[-1] == ' ') --to;
        while (to - from >= 8 && word(from) == kEightBlanks) from += 8;
        while (from < to && *from == ' ') ++from;
    }
    const auto n = static_cast<size_t>(to - from);
    if (n == 0) return 0;
    // Most texts are plain ASCII, the same in UTF-8: checked and copied
    // eight bytes at a time.
    std::uint64_t high = 0;
    const char* p = from;
    char* q = out;
    // The text is copied unchanged while the OR of all its bytes is kept; for pure ASCII that copy
    // is the result.
    for (; to - p >= 8; p += 8, q += 8) {
        const std::uint64_t w = word(p);
        high |= w;
        std::memcpy(q, &w, sizeof w);
    }
    for (; p < to; ++p, ++q) {
        high |= static_cast<unsigned char>(*p);
        *q = *p;
    }
    // A byte with its top bit set makes the copy be redone from the field's own bytes at two bytes
    // for each such byte, so out needs room for 2 * n bytes, as fieldUtf8Into provides.
    if ((high & kHighBits) == 0) return n;
    return static_cast<size_t>(latin1ToUtf8(from, n, out) - out);
}

std::string FieldUtf8(const FIELD4* field, bool trim) {
    std::string out;
    // out starts empty, is grown to twice the field width, filled, then cut to the length actually
    // written.
    out.resize(fieldUtf8Into(field, trim, &out));
    return out;
}

std::string_view FieldBuffer::read(const FIELD4* field, bool trim) {
    // The view points into text_ and holds only until the next read on this buffer, which
    // overwrites text_ and may reallocate it.
    const size_t n = fieldUtf8Into(field, trim, &text_);
    return std::string_view(text_.data(), n);
}

std::string ToUtf8(const QString& text) {
    // Qt's toStdString encodes as UTF-8.
    return text.toStdString();
}

// ---- Money -------------------------------------------------------------------------

namespace {

// A separator character as UTF-8 (at most three bytes, a QChar being one
// UTF-16 unit).
void separatorBytes(QChar ch, char* out, int* n) {
    // One UTF-16 unit encodes to at most three UTF-8 bytes, so the cut to three keeps a whole
    // character.
    const std::string s = ToUtf8(QString(ch));
    *n = static_cast<int>(std::min<size_t>(s.size(), 3));
    std::memcpy(out, s.data(), static_cast<size_t>(*n));
}

}  // namespace

MoneyFormat::MoneyFormat() {
    // The locale's separators are read once, so a MoneyFormat keeps them for its whole lifetime.
    separatorBytes(AppLocale().thousandSeparator, thousands_, &thousandsSize_);
    separatorBytes(AppLocale().decimalSeparator, decimal_, &decimalSize_);
}

std::string_view MoneyFormat::view(long long cents) {
    const bool negative = cents < 0;
    // Negating through unsigned keeps the smallest long long from overflowing.
    const unsigned long long v = negative ? 0ULL - static_cast<unsigned long long>(cents)
                                          : static_cast<unsigned long long>(cents);
    // Written from the right end of the buffer leftwards; the separators
    // are a byte or three, copied byte by byte.
    char* const end = buffer_ + sizeof buffer_;
    char* p = end;
    // chars counts characters, not bytes: a separator of up to three bytes counts as one, so the
    // padding keeps columns aligned. Example: -1234567 cents with ',' and '.' is built as "67",
    // ".67", "345", ",", "12" and then "-", which makes ten characters, so three blanks go in
    // front: "   -12,345.67".
    int chars = 0;
    *--p = static_cast<char>('0' + v % 10);
    *--p = static_cast<char>('0' + v % 100 / 10);
    for (int i = decimalSize_; i-- > 0;) *--p = decimal_[i];
    chars += 3;
    unsigned long long whole = v / 100;
    int group = 0;
    // The do-while writes at least one whole digit, so zero cents reads "0.00".
    do {
        if (group == 3) {
            for (int i = thousandsSize_; i-- > 0;) *--p = thousands_[i];
            ++chars;
            group = 0;
        }
        *--p = static_cast<char>('0' + whole % 10);
        whole /= 10;
        ++chars;
        ++group;
    } while (whole != 0);
    if (negative) {
        *--p = '-';
        ++chars;
    }
    // Shorter amounts are padded on the left to thirteen characters; longer ones are not cut.
    while (chars < 13) {
        *--p = ' ';
        ++chars;
    }
    // The view lies in buffer_ and holds only until the next call.
    return std::string_view(p, static_cast<size_t>(end - p));
}

// ---- Rows --------------------------------------------------------------------------

FolderSet::FolderSet(const QList<int>& folders) {
    // Keeps one flag per folder number up to the largest given; negative numbers are skipped, and
    // a duplicate just sets its flag again.
    for (int f : folders) {
        if (f < 0) continue;
        if (f >= static_cast<int>(in_.size())) in_.resize(static_cast<size_t>(f) + 1, 0);
        in_[static_cast<size_t>(f)] = 1;
    }
}

// Cells lie back to back in bytes_, with their byte lengths in lengths_; count_ cells and used_
// bytes are in use. A cell past the last one is appended after empty cells, while an earlier cell
// is found by summing the lengths before it and is replaced in place. A negative cell number is
// ignored.
void LineCells::putElsewhere(int cellNo, std::string_view code, std::string_view text) {
    if (cellNo < 0) return;
    const auto cell = static_cast<std::size_t>(cellNo);
    const std::size_t n = code.size() + text.size();
    if (cell >= lengths_.size()) lengths_.resize(cell + 1);
    std::size_t at = 0;
    if (cellNo >= count_) {
        // After the last cell given, the ones between left empty.
        std::fill(lengths_.begin() + count_, lengths_.begin() + cellNo, 0u);
        lengths_[cell] = 0;
        count_ = cellNo + 1;
        at = used_;
    } else {
        // Example: with cells "ab" and "cde" (used_ 5) and cell 0 given four bytes, at is 0, old
        // is 2 and needed is 7, so "cde" moves from offset 2 to offset 4 before the new bytes go
        // in.
        for (int c = 0; c < cellNo; ++c) at += lengths_[static_cast<std::size_t>(c)];
    }
    // The bytes after the cell move to make room for its new length.
    const std::size_t old = lengths_[cell];
    const std::size_t needed = used_ - old + n;
    // Growth at least doubles the buffer, so repeated puts on one row do not reallocate each time.
    if (needed > bytes_.size()) bytes_.resize(std::max(needed, 2 * bytes_.size()));
    char* p = &bytes_[0];
    // For an appended cell at equals used_ and old is 0, so nothing moves.
    std::memmove(p + at + n, p + at + old, used_ - at - old);
    if (!code.empty()) std::memcpy(p + at, code.data(), code.size());
    if (!text.empty()) std::memcpy(p + at + code.size(), text.data(), text.size());
    used_ = needed;
    lengths_[cell] = static_cast<std::uint32_t>(n);
}

void LineCells::putNumber(int cellNo, std::string_view code, long long number) {
    char text[24];
    // Written in decimal, with a minus sign when negative; 24 characters hold any long long.
    const auto written = std::to_chars(text, text + sizeof text, number);
    put(cellNo, code, std::string_view(text, static_cast<std::size_t>(written.ptr - text)));
}

std::size_t LineCells::putField(int cellNo, std::string_view code, const FIELD4* field, bool trim) {
    // The code plus twice the raw width bounds what FieldUtf8To can write, so room is asked for
    // the worst case and done records the length actually written. The return value is the field's
    // length without the code.
    const std::size_t most = code.size() + 2 * f4view(field).size();
    if (char* p = room(cellNo, most)) {
        CopyShort(p, code.data(), code.size());
        const std::size_t n = FieldUtf8To(field, trim, p + code.size());
        done(cellNo, code.size() + n);
        return n;
    }
    // Out of order, or more than the buffer holds, which put deals with.
    std::string text(2 * f4view(field).size(), '\0');
    const std::size_t n = text.empty() ? 0 : FieldUtf8To(field, trim, &text[0]);
    put(cellNo, code, std::string_view(text.data(), n));
    return n;
}

void LineCells::newRow() {
    // As the writer's newRow, the row coming with its cells.
    writer_.appendRow(bytes_.data(), lengths_.data(), count_);
    clear();
}

DateCells::DateCells(const QString& reportFormat) : format_(reportFormat) {
    // The format as runs of one letter and the characters between; only
    // day, month and year as numbers are written here, anything else (month
    // names, quotes, other letters) by Qt.
    const QString& f = format_;
    for (qsizetype i = 0; i < f.size() && plain_;) {
        const QChar ch = f[i];
        qsizetype n = 1;
        while (i + n < f.size() && f[i + n] == ch) ++n;
        // Letter runs map to codes in either case: dd to 'D', MM to 'M', yyyy to 'Y' and yy to
        // 'y'. Other characters are stored with their top bit set so they cannot be mistaken for a
        // code; "dd/MM/yyyy" gives D, marked '/', M, marked '/', Y. Any other letter run, a quote
        // or a non-ASCII character clears plain_ and ends the scan.
        const char16_t c = ch.toUpper().unicode();
        if (c == u'D' && n == 2)
            parts_.push_back('D');
        else if (c == u'M' && n == 2)
            parts_.push_back('M');
        else if (c == u'Y' && n == 4)
            parts_.push_back('Y');
        else if (c == u'Y' && n == 2)
            parts_.push_back('y');
        else if (ch.isLetter() || ch == u'\'' || ch.unicode() >= 0x80)
            plain_ = false;
        else
            for (qsizetype k = 0; k < n; ++k)
                parts_.push_back(static_cast<char>(ch.unicode() | 0x80));
        i += n;
    }
}

const std::string& DateCells::text(int ymd) {
    // The last date and its text are cached, so a run of records on one day is formatted once; the
    // returned reference changes on the next call with another date.
    if (ymd == last_) return text_;
    last_ = ymd;
    const int y = ymd / 10000, m = ymd / 100 % 100, d = ymd % 100;
    // A non-plain format, or a year below 1000 (a ymd of 0 included), is formatted by Qt instead.
    if (!plain_ || y < 1000) {
        text_ = ToUtf8(ReportDateText(YmdDay(ymd), format_));
        return text_;
    }
    text_.clear();
    auto two = [this](int v) {
        text_ += static_cast<char>('0' + v / 10);
        text_ += static_cast<char>('0' + v % 10);
    };
    for (const char part : parts_) {
        if (part == 'D')
            two(d);
        else if (part == 'M')
            two(m);
        else if (part == 'Y') {
            two(y / 100);
            two(y % 100);
        } else if (part == 'y')
            two(y % 100);
        else
            text_ += static_cast<char>(part & 0x7F);
    }
    return text_;
}

QString TitleWithFolder(DataStore& books, const QList<int>& folders, const QString& title) {
    // Only a one-folder report names its folder in the title.
    if (folders.size() == 1) return FolderName(books, folders.first()) + " " + title;
    return title;
}

QString PeriodLine(double from, double to) {
    return "for " + ShortDateText(from) + " through " + ShortDateText(to);
}

// ---- Status line -------------------------------------------------------------------

void Progress::start(const QString& text) {
    ShowStatus(text);
    // Resetting to -1 makes the next at() always show its percent, even 0.
    last_ = -1;
}

void Progress::at(long long done, long long of) {
    // Only a change of whole percent reaches the status line: 37 of 200 shows 18, which stays
    // until 38 of 200 gives 19. A total of zero or less shows 0.
    const int percent = of > 0 ? static_cast<int>(done * 100 / of) : 0;
    if (percent == last_) return;
    last_ = percent;
    ShowProgress(percent);
}

void Progress::clear() {
    ShowStatus(QString());
    last_ = -1;
}

// ---- Endings -----------------------------------------------------------------------

ReportOutcome FailedOutcome(DataStore& books) {
    // The message is the engine's description of the failure, taken from books.
    return {ReportEnd::Failed, EngineFailure(books)};
}

ReportOutcome NoDataOutcome() {
    return {ReportEnd::NoData, kNoDataMessage};
}

ReportOutcome ShownOutcome() {
    return {ReportEnd::Shown, QString()};
}

long RecordCount(DATA4* data) {
    // A table that is not open counts as having no records.
    return data != nullptr ? d4recCountDo(data) : 0;
}

}  // namespace rpt

// ---- Shared helpers ----------------------------------------------------------------

ReportOutcome FoldersNotReady(ReportEnd prepared) {
    // Any end other than NoFolders, NotRun included, becomes NotRun with no message.
    if (prepared == ReportEnd::NoFolders) return {ReportEnd::NoFolders, kNoFoldersMessage};
    return {ReportEnd::NotRun, QString()};
}

ReportEnd PrepareFolders(DataStore& books, ReportRequest& request) {
    request.folders.clear();
    int count = 0;
    long first = 0;
    // Only none, one or more than one matters here: the callback answers false once two folders
    // are counted, and the first record number is kept.
    ForEachFolder(books, [&](long recNo) {
        if (count++ == 0) first = recNo;
        return count < 2;
    });
    if (count == 0) return ReportEnd::NoFolders;
    if (count == 1) {
        // With a single folder, its record is loaded to read its number, which leaves FOLDER
        // positioned on it.
        d4go(books.folders().data, first);
        LoadFolderRec(books);
        request.folders = {books.folderRec().FolNo};
        return ReportEnd::Shown;
    }
    request.folders = ChooseFolders();
    // An empty choice from the chooser means nothing is run.
    return request.folders.isEmpty() ? ReportEnd::NotRun : ReportEnd::Shown;
}

QString FolderName(DataStore& books, int number) {
    // With FOLDER not open the name is empty. The lookup selects FolTag, leaves it selected, and
    // seeks the number padded by PadNumber to width 4.
    if (books.folders().data == nullptr) return QString();
    d4tagSelect(books.folders().data, books.folders().FolTag);
    const int rc = d4seek(books.folders().data, PadNumber(number, 4).toLatin1().constData());
    if (rc == XB_EOF || rc < 0) return QString();
    return FieldText(books.folders().FolName).trimmed();
}

double FiscalYearStart(DataStore& books, double date) {
    int y, m, d;
    DecodeDate(std::floor(date), &y, &m, &d);
    // A month outside 1 to 12 falls back to 1, and a day below 1 falls back to 1.
    const int fyMonth = books.settings().FyMonth >= 1 && books.settings().FyMonth <= 12
                            ? books.settings().FyMonth
                            : 1;
    const int fyDay = books.settings().FyDay >= 1 ? books.settings().FyDay : 1;
    // A date before the start month and day belongs to the fiscal year that began in the previous
    // calendar year: with FyMonth 7 and FyDay 1, a date in month 3 of year y gives month 7, day 1
    // of year y - 1.
    const int year = (m == fyMonth && d < fyDay) || m < fyMonth ? y - 1 : y;
    // A start day past the month's end (29 February outside a leap year)
    // begins the year on the month's last day.
    return EncodeDate(year, fyMonth, std::min(fyDay, DaysInMonth(year, fyMonth)));
}

namespace {

// The selected tag is restored after the seek so the caller's order survives, though the record
// position moves to the account found. rec is the store's record that load fills, so it is read
// only after load. The account number is compared because a seek that finds no exact key can stop
// on the next one.
bool accountFlag(DataStore& books, AccountTable& table, int account, void (*load)(DataStore&),
                 const AccountRecord& rec) {
    if (table.data == nullptr) return false;
    TAG4* selected = d4tagSelected(table.data);
    d4tagSelect(table.data, table.tag);
    const int rc = d4seek(table.data, PadNumber(account, 4).toLatin1().constData());
    d4tagSelect(table.data, selected);
    if (rc == XB_EOF || rc < 0) return false;
    load(books);
    return rec.AccNo == account && rec.AcDed;
}

}  // namespace

bool IsDeductible(DataStore& books, int account) {
    return accountFlag(books, books.expenseAccounts(), account, LoadExpAccRec, books.expAccRec());
}

bool IsTaxable(DataStore& books, int account) {
    return accountFlag(books, books.incomeAccounts(), account, LoadIncAccRec, books.incAccRec());
}

void PutIncludedFolders(DataStore& books, ReportWriter& w, const QList<int>& folders) {
    // One folder or none adds nothing.
    if (folders.size() <= 1) return;
    QStringList names;
    // Two blank rows separate the block from the report above.
    w.newRow();
    w.newRow();
    bool first = true;
    for (int folder : folders) {
        // Before each folder's row the page is checked for room one line ahead; "Included
        // Folders:" stands only on the first row.
        w.newPageIfFull(w.pageLine() + 1, false);
        w.newRow();
        if (first) w.putCell(0, "L00", "Included Folders:");
        first = false;
        if (books.folders().data == nullptr) continue;
        d4tagSelect(books.folders().data, books.folders().FolTag);
        const int rc = d4seek(books.folders().data, PadNumber(folder, 4).toLatin1().constData());
        if (rc != XB_EOF && rc >= 0) {
            // The printed cell keeps the field's padding, while the data list takes the trimmed
            // name after the folder number; a folder that is not found leaves its row without a
            // name.
            w.putCell(1, "L18", rpt::FieldUtf8(books.folders().FolName, false));
            names << QString::number(folder) + " " +
                         QString::fromStdString(rpt::FieldUtf8(books.folders().FolName, true));
        }
    }
    // When the writer holds a ReportData, it gets the names for its lines about the report.
    if (ReportData* d = w.data()) d->setFolders(names);
}

// ---- By name -----------------------------------------------------------------------

const QList<ReportBuilder>& ReportBuilders() {
    using T = TableId;
    // The list is built on the first call and kept. The lambdas fit each builder to the shared run
    // signature by passing the detail or weekly flag, and the chart reports ignore the request.
    // Only the two one-account reports carry an account type.
    static const QList<ReportBuilder> list = {
        {"expense-summary",
         {T::Folders, T::Expenses, T::ExpenseAccounts},
         "",
         [](DataStore& books, ReportWriter& w, const ReportRequest& r) {
             return ExpenseSummaryReport(books, w, r);
         }},
        {"income-summary",
         {T::Folders, T::Income, T::IncomeAccounts},
         "",
         [](DataStore& books, ReportWriter& w, const ReportRequest& r) {
             return IncomeSummaryReport(books, w, r);
         }},
        {"expense-detail",
         {T::Folders, T::Expenses, T::ExpenseAccounts},
         "",
         [](DataStore& books, ReportWriter& w, const ReportRequest& r) {
             return ExpenseDetailReport(books, w, r, false);
         }},
        {"income-detail",
         {T::Folders, T::Income, T::IncomeAccounts},
         "",
         [](DataStore& books, ReportWriter& w, const ReportRequest& r) {
             return IncomeDetailReport(books, w, r, false);
         }},
        {"expense-account-detail",
         {T::Folders, T::Expenses, T::ExpenseAccounts},
         "E",
         [](DataStore& books, ReportWriter& w, const ReportRequest& r) {
             return ExpenseDetailReport(books, w, r, true);
         }},
        {"income-account-detail",
         {T::Folders, T::Income, T::IncomeAccounts},
         "I",
         [](DataStore& books, ReportWriter& w, const ReportRequest& r) {
             return IncomeDetailReport(books, w, r, true);
         }},
        {"expense-chart",
         {T::ExpenseAccounts},
         "",
         [](DataStore& books, ReportWriter& w, const ReportRequest&) {
             return ChartOfAccountsReport(books, w, false);
         }},
        {"income-chart",
         {T::IncomeAccounts},
         "",
         [](DataStore& books, ReportWriter& w, const ReportRequest&) {
             return ChartOfAccountsReport(books, w, true);
         }},
        {"weekly-profit",
         {T::Folders, T::Expenses, T::Income, T::ExpenseAccounts, T::IncomeAccounts},
         "",
         [](DataStore& books, ReportWriter& w, const ReportRequest& r) {
             return ProfitReport(books, w, r, true);
         }},
        {"monthly-profit",
         {T::Folders, T::Expenses, T::Income, T::ExpenseAccounts, T::IncomeAccounts},
         "",
         [](DataStore& books, ReportWriter& w, const ReportRequest& r) {
             return ProfitReport(books, w, r, false);
         }},
        {"general-ledger",
         {T::Folders, T::Expenses, T::Income},
         "",
         [](DataStore& books, ReportWriter& w, const ReportRequest& r) {
             return GeneralLedgerReport(books, w, r);
         }},
        {"tax-summary",
         {T::Folders, T::Expenses, T::ExpenseAccounts, T::Income, T::IncomeAccounts},
         "",
         [](DataStore& books, ReportWriter& w, const ReportRequest& r) {
             return TaxSummaryReport(books, w, r);
         }},
    };
    return list;
}

void RegisterReportBuilders() {
    for (const ReportBuilder& b : ReportBuilders()) {
        // Each entry's name, tables, account type and run go to RegisterReport in list order.
        RegisterReport({b.name, b.tables, b.accountType, b.run});
    }
}
