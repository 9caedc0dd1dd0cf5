// What the report builders share below their public face: reading the
// fields they sum, money in cents and its "%13.2n" text, the cells of the
// current row, the selected folders as a lookup, and the status line.
// Reports can run over a million records, so the per-record work here
// avoids Qt strings: cells are written as UTF-8 straight into the writer's
// document.
#pragma once

#include <QList>
#include <QString>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/reports/ReportBuilders.h"
#include "core/reports/ReportWriter.h"
#include "xbase/CodeBase.h"

namespace rpt {

// ---- Fields ------------------------------------------------------------------------

// A numeric field in whole cents, rounded half away from zero; blank is 0.
long long FieldCents(const FIELD4* field);
// A numeric field's whole number (digits after a point are dropped); blank is 0.
long FieldInt(const FIELD4* field);
// A date field as yyyymmdd; 0 for a blank or unreadable date.
int FieldYmd(const FIELD4* field);
// A day number as yyyymmdd (its time of day dropped); 0 for 0 or less.
int DayYmd(double day);
double YmdDay(int ymd);
// A "yyyymmdd" key text as yyyymmdd; 0 for a blank one.
int KeyYmd(const QString& key);
// A character field, Latin-1 as stored, as UTF-8; trimmed of blanks at both
// ends when trim is set.
std::string FieldUtf8(const FIELD4* field, bool trim);
// The same into a buffer that is used again for every record.
class FieldBuffer {
  public:
    std::string_view read(const FIELD4* field, bool trim);

  private:
    std::string text_;
};
std::string ToUtf8(const QString& text);

// ---- Money -------------------------------------------------------------------------

// cents as "%13.2n" shows the amount: the locale's separators, right-aligned
// in 13 characters. Locale separators are taken when the object is made.
class MoneyFormat {
  public:
    MoneyFormat();
    // The text in a buffer of the object: valid until the next call.
    std::string_view view(long long cents);

  private:
    char thousands_[3];
    char decimal_[3];
    int thousandsSize_ = 0;
    int decimalSize_ = 0;
    char buffer_[64];
};

// ---- Rows --------------------------------------------------------------------------

// The selected folders as a lookup by number.
class FolderSet {
  public:
    explicit FolderSet(const QList<int>& folders);
    bool has(int folder) const {
        return folder >= 0 && folder < static_cast<int>(in_.size()) && in_[folder] != 0;
    }

  private:
    std::vector<char> in_;
};

// n bytes from one place to another, for the short texts of cells: a
// plain memcpy of a length known only at run time is a library call, which
// costs more than copying a cell's dozen bytes.
inline void CopyShort(char* to, const char* from, std::size_t n) {
    if (n >= 8 && n <= 16) {
        std::memcpy(to, from, 8);
        std::memcpy(to + n - 8, from + n - 8, 8);
    } else if (n >= 4 && n < 8) {
        std::memcpy(to, from, 4);
        std::memcpy(to + n - 4, from + n - 4, 4);
    } else if (n < 4) {
        for (std::size_t i = 0; i < n; ++i) to[i] = from[i];
    } else {
        std::memcpy(to, from, n);
    }
}

// A character field, Latin-1 as stored, written as UTF-8 at out, which has
// room for twice the field's width; trimmed of blanks at both ends when trim
// is set. Returns the bytes written.
std::size_t FieldUtf8To(const FIELD4* field, bool trim, char* out);

// The cells of the next row, assembled side by side in a buffer that serves
// every row and then appended to the writer's document in one go: for the
// lines a report writes by the thousand.
class LineCells {
  public:
    explicit LineCells(ReportWriter& writer) : writer_(writer) {}
    // Cell cellNo: code followed by text, both copied. Cells usually come in
    // increasing order, perhaps with empty ones between; one given again,
    // or before one given already, takes its place all the same. A cell not
    // given is empty.
    void put(int cellNo, std::string_view code, std::string_view text) {
        char* p = room(cellNo, code.size() + text.size());
        if (p == nullptr) {
            putElsewhere(cellNo, code, text);
            return;
        }
        CopyShort(p, code.data(), code.size());
        CopyShort(p + code.size(), text.data(), text.size());
        done(cellNo, code.size() + text.size());
    }
    // The same with a whole number as the text.
    void putNumber(int cellNo, std::string_view code, long long number);
    // The same with a character field as the text (FieldUtf8To); returns
    // the bytes of the text.
    std::size_t putField(int cellNo, std::string_view code, const FIELD4* field, bool trim);
    // The writer's newRow with the cells given since the last row; then
    // empty again.
    void newRow();
    // Drops the cells given since the last row.
    void clear() {
        used_ = 0;
        count_ = 0;
    }

  private:
    // Where cell cellNo of n bytes goes when it comes after the cells given
    // so far and fits the buffer; null when it does not.
    char* room(int cellNo, std::size_t n) {
        if (cellNo < count_ || cellNo >= static_cast<int>(lengths_.size()) ||
            n > bytes_.size() - used_)
            return nullptr;
        return &bytes_[used_];
    }
    // The cell written at room(cellNo, ...) is n bytes long.
    void done(int cellNo, std::size_t n) {
        for (int c = count_; c < cellNo; ++c) lengths_[static_cast<std::size_t>(c)] = 0;
        lengths_[static_cast<std::size_t>(cellNo)] = static_cast<std::uint32_t>(n);
        used_ += n;
        count_ = cellNo + 1;
    }
    // A cell that does not come after the last one, or a buffer too small.
    void putElsewhere(int cellNo, std::string_view code, std::string_view text);

    ReportWriter& writer_;
    std::string bytes_ =
        std::string(512, '\0');  // its first used_ bytes are the cells 0 to count_ - 1
    std::size_t used_ = 0;
    std::vector<std::uint32_t> lengths_ = std::vector<std::uint32_t>(16);
    int count_ = 0;
};
// ReportDateText of a yyyymmdd date, remembered while the date repeats.
class DateCells {
  public:
    // reportFormat: the writer's dateFormat().
    explicit DateCells(const QString& reportFormat);
    const std::string& text(int ymd);

  private:
    // The format when it is numbers and separators only: 'D', 'M', 'Y'
    // (four digits), 'y' (two) and separators with their top bit set.
    std::vector<char> parts_;
    bool plain_ = true;
    int last_ = -1;
    std::string text_;
    QString format_;
};

// The first title line: the folder's name first when one folder is selected.
QString TitleWithFolder(DataStore& books, const QList<int>& folders, const QString& title);
// "for " + from + " through " + to, in the short date format.
QString PeriodLine(double from, double to);

// ---- Status line -------------------------------------------------------------------

// ShowProgress only when the percentage changes.
class Progress {
  public:
    void start(const QString& text);
    void at(long long done, long long of);
    void clear();

  private:
    int last_ = -1;
};

// ---- Endings -----------------------------------------------------------------------

// A read of a table that failed: the report stops with the engine's
// description.
inline bool ReadFailed(int rc) {
    return rc < 0;
}
ReportOutcome FailedOutcome(DataStore& books);
ReportOutcome NoDataOutcome();
ReportOutcome ShownOutcome();

// The number of records of the table, deleted ones included.
long RecordCount(DATA4* data);

}  // namespace rpt
