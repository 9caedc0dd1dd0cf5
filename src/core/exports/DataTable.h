// Reports and the journal as data for a spreadsheet: one header row, then
// one row per line, every cell typed. What a spreadsheet must not guess is
// written plainly: dates as YYYY-MM-DD, amounts with a point and no group
// separators, numbers as numbers.
//
// A sink takes the rows as they come (a journal of a million records is
// never held whole): begin with the columns, rows, then end. Cells reach a
// sink as text in the forms below, which DataRow makes:
//   Text     UTF-8 as stored
//   Integer  "-12"
//   Money    "-12.34": whole cents, always two decimals, never "-0.00"
//   Date     "2026-12-14"
// An empty cell has no value, whatever its column's type.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

enum class DataType { Text, Integer, Money, Date };

struct DataColumn {
    QString name;
    DataType type = DataType::Text;
};

// One row's cells in the forms above, assembled in a buffer that serves
// every row.
class DataRow {
  public:
    void clear();
    DataRow& text(std::string_view utf8);
    DataRow& integer(long long number);
    DataRow& money(long long cents);
    // A yyyymmdd date; 0 (no date) leaves the cell empty.
    DataRow& date(int ymd);
    DataRow& empty() { return text({}); }

    int count() const { return static_cast<int>(ends_.size()); }
    std::string_view cell(int c) const;

  private:
    std::string bytes_;
    std::vector<std::uint32_t> ends_;
};

class DataSink {
  public:
    virtual ~DataSink() = default;
    // A sheet (or file) of its own for what follows; a sink that writes one
    // table may take only the first. name: "Journal", "Accounts".
    virtual bool begin(const QString& name, const std::vector<DataColumn>& columns) = 0;
    // A row of cells, as many as the columns (fewer: the rest are empty).
    virtual bool row(const DataRow& cells) = 0;
    // Lines about the table (title, period, included folders), kept apart
    // from it: a workbook puts them on a sheet of their own, plain CSV has
    // no place for them.
    virtual bool about(const QStringList& lines) = 0;
};

// RFC 4180: UTF-8 without a byte order mark, commas, CR LF after every
// row, a field in double quotes (its quotes doubled) when it holds a comma,
// a quote, a CR or a LF. A text that a spreadsheet would take for a formula
// (starting with =, +, -, @, a tab or a CR) is written with a ' before it.
class CsvSink : public DataSink {
  public:
    // write takes the text in large pieces; false stops the export.
    explicit CsvSink(std::function<bool(std::string_view)> write);
    ~CsvSink() override;
    bool begin(const QString& name, const std::vector<DataColumn>& columns) override;
    bool row(const DataRow& cells) override;
    bool about(const QStringList&) override { return true; }
    // Hands on what is still buffered.
    bool finish();

  private:
    bool put(std::string_view field, bool text);
    bool endRow();

    std::function<bool(std::string_view)> write_;
    std::vector<DataType> types_;
    std::string piece_;
    bool began_ = false;
};

// text without the blanks a table's field is padded with.
inline std::string_view TrimmedEnd(std::string_view text) {
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

// The text of a yyyymmdd date as YYYY-MM-DD, and of cents as "-12.34".
std::string IsoDate(int ymd);
std::string PlainMoney(long long cents);
