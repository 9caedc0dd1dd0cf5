// What the report builders share below their public face: reading the
// fields they sum, money in cents and its "%13.2n" text, the cells of the
// current row, the selected folders as a lookup, and the status line.
// Reports can run over a million records, so the per-record work here
// avoids Qt strings: cells are written as UTF-8 straight into ReportDoc.
#pragma once

#include <QString>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "reports/RptGen.h"
#include "reports/RptUtil.h"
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
    std::string thousands_;
    std::string decimal_;
    char buffer_[64];
};

// ---- Rows --------------------------------------------------------------------------

// The selected folders as a lookup by number.
class FolderSet {
  public:
    FolderSet();
    bool has(int folder) const {
        return folder >= 0 && folder < static_cast<int>(in_.size()) && in_[folder] != 0;
    }

  private:
    std::vector<char> in_;
};

// Cell cellNo of the current row: code followed by text.
void PutCell(int cellNo, std::string_view code, std::string_view text);

// The cells of the next row, assembled side by side in a buffer that serves
// every row and then appended to ReportDoc in one go: for the lines a report
// writes by the thousand.
class LineCells {
  public:
    // Cell cellNo: code followed by text, both copied. Cells usually come in
    // increasing order; one given again, or out of order, takes its place
    // all the same. A cell not given is empty.
    void put(int cellNo, std::string_view code, std::string_view text) {
        const std::size_t n = code.size() + text.size();
        if (cellNo != count_ || cellNo >= static_cast<int>(lengths_.size()) ||
            n > bytes_.size() - used_) {
            putElsewhere(cellNo, code, text);
            return;
        }
        char* p = &bytes_[used_];
        if (!code.empty()) std::memcpy(p, code.data(), code.size());
        if (!text.empty()) std::memcpy(p + code.size(), text.data(), text.size());
        used_ += n;
        lengths_[static_cast<std::size_t>(cellNo)] = static_cast<std::uint32_t>(n);
        ++count_;
    }
    // The same with a whole number as the text.
    void putNumber(int cellNo, std::string_view code, long long number);
    // NewRow with the cells given since the last row; then empty again.
    void newRow();

  private:
    // A cell that does not simply follow the last one, or a buffer too small.
    void putElsewhere(int cellNo, std::string_view code, std::string_view text);

    std::string bytes_;  // its first used_ bytes are the cells 0 to count_ - 1
    std::size_t used_ = 0;
    std::vector<std::uint32_t> lengths_;
    int count_ = 0;
};
void PutStyle(const char* style);
// The style of the last row written.
void StyleLastRow(const char* style);
bool DocHasRows();

// ReportDateText of a yyyymmdd date, remembered while the date repeats.
class DateCells {
  public:
    const std::string& text(int ymd);

  private:
    int last_ = -1;
    std::string text_;
};

// The first title line: the folder's name first when one folder is selected.
QString TitleWithFolder(const QString& title);
// "for " + ReportFrom + " through " + to, in the short date format.
QString PeriodLine(double from, double to);

// The new page check and header of a section that follows another on the
// same page: a blank row, the subtitle and the headings (six rows).
void SectionHeader();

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
ReportOutcome FailedOutcome();
ReportOutcome NoDataOutcome();

// The number of records of the table, deleted ones included.
long RecordCount(DATA4* data);

}  // namespace rpt
