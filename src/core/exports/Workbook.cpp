/*
 * Writes tables handed over through the DataSink interface either into an .xlsx workbook built
 * with libxlsxwriter or into a CSV file through CsvSink, then puts the finished file in place
 * through SaveStreamed. WorkbookSink turns each cell into a typed cell (a number, a date or text)
 * by its column's type. It starts a numbered continuation sheet when a table outgrows a worksheet,
 * and it keeps track of column widths. The widths are applied to a table's sheets only when
 * fitColumns runs: when the next table or the About sheet begins, and once more after produce
 * returns.
 */
#include "core/exports/Workbook.h"

#include <xlsxwriter.h>

#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/reports/ReportExport.h"
#include "core/seams/StatusLine.h"
#include "xbase/FileSystem.h"

namespace {

// A worksheet holds at most this many rows; a longer table goes on in a
// sheet of the same name with " (2)", " (3)"... after it.
constexpr lxw_row_t kSheetRows = 1048576;
// The widest a data column is set, in characters; the About sheet's single column may take twice
// this.
constexpr double kMaxWidth = 60;

// Characters, not bytes, of a UTF-8 text: for the width of its column.
std::size_t characters(std::string_view utf8) {
    // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so "é" (two bytes)
    // counts as one.
    std::size_t n = 0;
    for (const char c : utf8)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

// The number a cell's text writes, its point and separators passed over:
// "-12.34" gives -1234 (cents), "-12" gives -12, "2026" gives 2026.
long long signedDigits(std::string_view text) {
    // Only a leading minus counts as a sign, and every other non-digit is skipped, so "1,234.50"
    // gives 123450.
    const bool negative = !text.empty() && text.front() == '-';
    if (negative) text.remove_prefix(1);
    long long cents = 0;
    for (const char c : text)
        if (c >= '0' && c <= '9') cents = cents * 10 + (c - '0');
    return negative ? -cents : cents;
}

class WorkbookSink : public DataSink {
  public:
    // The three formats are made once per workbook and shared by every sheet it holds.
    explicit WorkbookSink(lxw_workbook* book) : book_(book) {
        bold_ = workbook_add_format(book_);
        format_set_bold(bold_);
        money_ = workbook_add_format(book_);
        format_set_num_format(money_, "#,##0.00");
        // Excel's own short date: shown in the reader's locale.
        date_ = workbook_add_format(book_);
        format_set_num_format_index(date_, 14);
    }

    // Sets the widths of the previous table before its sheets are left behind.
    bool begin(const QString& name, const std::vector<DataColumn>& columns) override {
        fitColumns();
        name_ = name;
        part_ = 1;
        columns_ = columns;
        return newSheet(name);
    }

    bool row(const DataRow& cells) override {
        if (sheet_ == nullptr) return false;
        // row_ starts at 1 under the header, so a sheet fills its last row (index 1048575) before
        // this test splits the table. The first continuation sheet is named " (2)", because part_
        // is raised before it is used.
        if (row_ >= kSheetRows && !newSheet(name_ + QString(" (%1)").arg(++part_))) return false;
        for (std::size_t c = 0; c < columns_.size(); ++c) {
            const std::string_view cell = cells.cell(static_cast<int>(c));
            // An empty cell is left blank and does not widen its column.
            if (cell.empty()) continue;
            const auto col = static_cast<lxw_col_t>(c);
            lxw_error e = LXW_NO_ERROR;
            std::size_t width = characters(cell);
            switch (columns_[c].type) {
                case DataType::Money: {
                    // The Money case divides by 100, so its text is taken to carry two decimals:
                    // "-12.34" gives -12.34.
                    const long long cents = signedDigits(cell);
                    e = worksheet_write_number(sheet_, row_, col, static_cast<double>(cents) / 100,
                                               money_);
                    // For example, "1234567.89" is 10 characters and is counted as 13.
                    width += width / 3;  // the group separators it is shown with
                    break;
                }
                case DataType::Integer:
                    e = worksheet_write_number(sheet_, row_, col,
                                               static_cast<double>(signedDigits(cell)), nullptr);
                    break;
                case DataType::Date: {
                    lxw_datetime when{};
                    // The date is read at fixed positions: "2026-03-15" gives year 2026, month 3
                    // and day 15.
                    when.year = static_cast<decltype(when.year)>(signedDigits(cell.substr(0, 4)));
                    when.month = static_cast<decltype(when.month)>(signedDigits(cell.substr(5, 2)));
                    when.day = static_cast<decltype(when.day)>(signedDigits(cell.substr(8, 2)));
                    e = worksheet_write_datetime(sheet_, row_, col, &when, date_);
                    break;
                }
                case DataType::Text:
                    // The cell view is not NUL-terminated, so it is copied into a reused buffer
                    // first.
                    text_.assign(cell.data(), cell.size());
                    e = worksheet_write_string(sheet_, row_, col, text_.c_str(), nullptr);
                    break;
            }
            if (e != LXW_NO_ERROR) return false;
            widths_[c] = std::max(widths_[c], static_cast<double>(width));
        }
        ++row_;
        return true;
    }

    bool about(const QStringList& lines) override {
        fitColumns();
        // The first line is bold, and the column is as wide as the longest line plus 2, up to 2 ×
        // kMaxWidth.
        lxw_worksheet* sheet = workbook_add_worksheet(book_, "About");
        if (sheet == nullptr) return false;
        double width = 10;
        for (int i = 0; i < lines.size(); ++i) {
            const QByteArray line = lines[i].toUtf8();
            if (worksheet_write_string(sheet, static_cast<lxw_row_t>(i), 0, line.constData(),
                                       i == 0 ? bold_ : nullptr) != LXW_NO_ERROR)
                return false;
            // The width is counted in the QString's UTF-16 units.
            width = std::max(width, static_cast<double>(lines[i].size()));
        }
        worksheet_set_column(sheet, 0, 0, std::min(width + 2, 2 * kMaxWidth), nullptr);
        return true;
    }

    // Sets the widths of the sheet written last.
    void fitColumns() {
        if (sheet_ == nullptr) return;
        // The table's widths are applied to every sheet of the table, continuation sheets
        // included, with 2 added for padding.
        for (std::size_t c = 0; c < widths_.size(); ++c)
            for (lxw_worksheet* s : sheetsOfTable_)
                worksheet_set_column(s, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c),
                                     std::min(widths_[c] + 2, kMaxWidth), nullptr);
        // With no sheet open, a second call does nothing, and row() refuses until the next begin.
        sheet_ = nullptr;
        sheetsOfTable_.clear();
    }

  private:
    bool newSheet(const QString& name) {
        // Excel refuses these in a sheet's name, and names past 31 characters.
        QString clean = name;
        for (const QChar c : QStringLiteral("[]:*?/\\")) clean.replace(c, ' ');
        // The name is cut to 31 characters before trimming, so a trimmed name may be shorter than
        // 31.
        const QByteArray n = clean.left(31).trimmed().toUtf8();
        sheet_ = workbook_add_worksheet(book_, n.constData());
        if (sheet_ == nullptr) return false;
        sheetsOfTable_.push_back(sheet_);
        widths_.assign(columns_.size(), 0);
        for (std::size_t c = 0; c < columns_.size(); ++c) {
            const QByteArray h = columns_[c].name.toUtf8();
            if (worksheet_write_string(sheet_, 0, static_cast<lxw_col_t>(c), h.constData(),
                                       bold_) != LXW_NO_ERROR)
                return false;
            widths_[c] = std::max(widths_[c], static_cast<double>(columns_[c].name.size()));
            if (columns_[c].type == DataType::Date) widths_[c] = std::max(widths_[c], 10.0);
        }
        // The header row stays in view while scrolling.
        worksheet_freeze_panes(sheet_, 1, 0);
        row_ = 1;
        return true;
    }

    lxw_workbook* book_;
    lxw_format* bold_;
    lxw_format* money_;
    lxw_format* date_;
    lxw_worksheet* sheet_ = nullptr;
    // This lists every sheet of the current table: the first sheet and each continuation sheet.
    std::vector<lxw_worksheet*> sheetsOfTable_;
    std::vector<DataColumn> columns_;
    std::vector<double> widths_;
    QString name_;
    // Numbers the continuation sheets of the current table; begin resets it to 1.
    int part_ = 1;
    lxw_row_t row_ = 0;
    std::string text_;
};

}  // namespace

Result SaveWorkbook(const QString& fileName,
                    const std::function<bool(DataSink&, QString* why)>& produce) {
    const Result unable = Result::failure("Unable to save to: " + fileName);
    // The library writes only by name: into a folder of this run's own,
    // made private, whose workbook is then copied into place.
    QTemporaryDir work(QDir::tempPath() + "/tallywick-XXXXXX");
    // QTemporaryDir removes the folder, and the built workbook with it, when this function
    // returns.
    if (!work.isValid()) return unable;
    const QByteArray dir = QFile::encodeName(work.path());
    const std::string built = dir.toStdString() + "/workbook.xlsx";
    lxw_workbook_options options{};
    // Constant-memory mode flushes rows to the temporary folder as they are written instead of
    // holding them in memory.
    options.constant_memory = LXW_TRUE;
    options.tmpdir = const_cast<char*>(dir.constData());
    lxw_workbook* book = workbook_new_opt(built.c_str(), &options);
    if (book == nullptr) return unable;
    QString why;
    bool made;
    {
        WorkbookSink sink(book);
        made = produce(sink, &why);
        // Runs after produce as well, so that the last table written gets its widths.
        sink.fitColumns();
    }
    if (made) ShowStatus("Compressing the workbook");
    // The workbook is closed even when produce failed, so that its handle is released.
    const lxw_error closed = workbook_close(book);
    ShowStatus(QString());
    // The failure of produce is reported before any error from closing the workbook.
    if (!made) return why.isEmpty() ? unable : Result::failure(why);
    if (closed != LXW_NO_ERROR) return unable;

    xbase::FileSystem* fs = xbase::defaultFileSystem();
    std::unique_ptr<xbase::File> in;
    if (!fs->open(built, xbase::OpenMode::Read, &in).isOk()) return unable;
    return SaveStreamed(fileName, [&](const std::function<bool(std::string_view)>& write) {
        // The workbook is copied in 1 MiB chunks, and the read offset advances by the bytes
        // actually read; a read of zero bytes ends the copy.
        std::vector<char> buffer(1 << 20);
        for (uint64_t at = 0;;) {
            size_t got = 0;
            if (!in->read(at, buffer.data(), buffer.size(), &got).isOk()) return false;
            if (got == 0) return true;
            if (!write(std::string_view(buffer.data(), got))) return false;
            at += got;
        }
    });
}

Result SaveCsv(const QString& fileName,
               const std::function<bool(DataSink&, QString* why)>& produce) {
    QString why;
    const Result saved =
        SaveStreamed(fileName, [&](const std::function<bool(std::string_view)>& write) {
            CsvSink sink(write);
            // finish runs only when produce succeeded.
            return produce(sink, &why) && sink.finish();
        });
    // The reason from produce replaces the save's result only when the save failed and produce
    // gave a reason.
    return saved.isOk() || why.isEmpty() ? saved : Result::failure(why);
}
