// A report as data, beside its printed lines: one row per report line with
// a first cell saying what the line is, typed cells after it (DataTable.h),
// no page headers and no blank rows. A writer collects it only when asked
// (ReportWriter::collectData): the viewer and the text exports never pay
// for it.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "core/Result.h"
#include "core/exports/DataTable.h"
#include "core/reports/ReportDoc.h"

// What a line is, as the first cell says it.
namespace line_kind {
inline constexpr char kRecord[] = "record";
inline constexpr char kSubtotal[] = "subtotal";
inline constexpr char kTotal[] = "total";
inline constexpr char kHeading[] = "heading";
// The sums carried into a period from before it (the general ledger's
// prior years and fiscal year to date).
inline constexpr char kOpening[] = "opening";
// A tax return box's figure as the form takes it, rounded as the form says,
// under the records behind it.
inline constexpr char kReturnFigure[] = "return figure";
}  // namespace line_kind

class ReportData {
  public:
    // The columns after the first ("Line"), which every table has.
    void setColumns(const std::vector<DataColumn>& columns);
    const std::vector<DataColumn>& columns() const { return columns_; }

    // The next row, its kind already in place; add() keeps it.
    DataRow& next(const char* kind) {
        row_.clear();
        row_.text(kind);
        return row_;
    }
    void add();
    int rowCount() const { return table_.rowCount(); }
    // A kept cell as written (column 0 is the line's kind), and the number
    // of the column of that name (-1: none).
    QString cell(int column, int row) const { return table_.cell(column, row); }
    int column(const QString& name) const;

    // "Included Folders:" and the folders' names, for the lines about the
    // report.
    void setFolders(const QStringList& names) { folders_ = names; }
    const QStringList& folders() const { return folders_; }

    // Hands the table to sink as one table named name, the titles (and the
    // included folders) as its lines about it.
    bool writeTo(DataSink& sink, const QString& name, const QStringList& titles) const;

  private:
    std::vector<DataColumn> columns_;
    ReportTable table_;
    DataRow row_;
    std::vector<std::uint32_t> lengths_;
    QStringList folders_;
};

enum class DataFormat { Csv, Workbook };

// Writes the data to fileName (CSV or a workbook), replacing any old file
// only once the new one is whole; fails with "Unable to save to: " + fileName.
Result SaveReportData(const ReportData& data, const QStringList& titles, DataFormat format,
                      const QString& fileName);
