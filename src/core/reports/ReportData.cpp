/*
 * Collects a report's rows as typed cells behind a fixed "Line" column and saves them as CSV or a
 * workbook. setColumns starts a fresh table, next fills the shared row and add copies it in.
 * writeTo then replays every row to a sink, with progress and stop checks.
 */
#include "core/reports/ReportData.h"

#include "core/exports/Workbook.h"
#include "core/seams/StatusLine.h"

void ReportData::setColumns(const std::vector<DataColumn>& columns) {
    columns_.clear();
    // Column 0 always holds the line's kind, so every builder's columns are shifted by one.
    columns_.push_back({"Line", DataType::Text});
    columns_.insert(columns_.end(), columns.begin(), columns.end());
    table_.reset(static_cast<int>(columns_.size()));
    // Setting new columns also forgets the previous report's folders.
    folders_.clear();
}

int ReportData::column(const QString& name) const {
    for (std::size_t c = 0; c < columns_.size(); ++c)
        if (columns_[c].name == name) return static_cast<int>(c);
    return -1;
}

void ReportData::add() {
    const int n = row_.count();
    lengths_.resize(static_cast<std::size_t>(n));
    std::string_view first = row_.cell(0);
    for (int c = 0; c < n; ++c)
        lengths_[static_cast<std::size_t>(c)] = static_cast<std::uint32_t>(row_.cell(c).size());
    // The table is given the start of cell 0 and each cell's length, so the row's cells are read
    // as one run of bytes.
    table_.appendRow(first.data(), lengths_.data(), n);
}

bool ReportData::writeTo(DataSink& sink, const QString& name, const QStringList& titles) const {
    if (!sink.begin(name, columns_)) return false;
    DataRow row;
    const int rows = table_.rowCount();
    int shown = 0;
    for (int r = 0; r < rows; ++r) {
        // Progress is shown only when the whole percent changes; a stop request ends the write
        // with false.
        if (const int percent = static_cast<int>(100LL * r / rows); percent != shown) {
            shown = percent;
            ShowProgress(percent);
            if (StopAsked()) return false;
        }
        row.clear();
        for (int c = 0; c < table_.rowCells(); ++c) row.text(table_.cellUtf8(c, r));
        if (!sink.row(row)) return false;
    }
    // The titles, then a blank line, the heading and the folder names become the sink's lines
    // about the table.
    QStringList about = titles;
    if (!folders_.isEmpty()) {
        about << QString() << "Included Folders:";
        about << folders_;
    }
    return sink.about(about);
}

Result SaveReportData(const ReportData& data, const QStringList& titles, DataFormat format,
                      const QString& fileName) {
    // The table is named after the first title, or "Report" when there are no titles.
    const QString name = titles.isEmpty() ? QString("Report") : titles.first();
    const auto produce = [&](DataSink& sink, QString*) { return data.writeTo(sink, name, titles); };
    return format == DataFormat::Csv ? SaveCsv(fileName, produce) : SaveWorkbook(fileName, produce);
}
