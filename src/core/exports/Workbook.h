// Spreadsheet workbooks (.xlsx): real number and date cells, the header row
// frozen, columns as wide as what they hold. Rows stream to the disk as
// they come, so memory stays flat however long the table.
#pragma once

#include <QString>
#include <functional>

#include "core/Result.h"
#include "core/exports/DataTable.h"

// Writes the workbook that produce fills through the sink it is given into
// fileName, which is replaced only once the workbook is whole: a failure,
// or produce returning false, leaves any old file as it was and fails with
// "Unable to save to: " + fileName (produce's own failure, when it sets
// *why, with that instead).
Result SaveWorkbook(const QString& fileName,
                    const std::function<bool(DataSink&, QString* why)>& produce);

// The same for a CSV file (CsvSink); a second table begun is refused.
Result SaveCsv(const QString& fileName,
               const std::function<bool(DataSink&, QString* why)>& produce);
