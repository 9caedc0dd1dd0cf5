// The report document as text: plain text with the cells at their columns,
// or tab-delimited text. Only the text cells (L, R, C) are written, styles
// never; an "EJECT" row, like a row of rules, becomes an empty line. Every
// line ends with carriage return and line feed. The text is UTF-8.
#pragma once

#include <QString>
#include <functional>
#include <string>
#include <string_view>

#include <QByteArray>

#include "core/Result.h"

class ReportTable;

enum class ExportMode { PlainText, TabDelimited };

// One row of the table as an export line, without its line end, appended to
// *line. Plain text: an L cell starts at its column, an R cell ends there, a
// C cell is centred on it; blanks fill up to that place and text is never
// cut: a line already at or past it continues, one blank after the text
// before it unless one of the two texts has a blank there, and the rest of
// the line follows. Tab-delimited: one field per column cell up to the last
// with text, a tab between fields; a cell without text (empty, a rule, a
// picture) is an empty field, and a text goes without the blanks around it.
void AppendExportLine(const ReportTable& table, int row, ExportMode mode, std::string* line);

// Writes every row of the table through write (called with large pieces);
// false as soon as write returns false.
bool WriteExport(const ReportTable& table, ExportMode mode,
                 const std::function<bool(std::string_view)>& write);

// Writes the table to fileName. The text goes to a new file beside it,
// which replaces the old file only once it is complete: a failure (no such
// folder, a full disk) leaves any old file as it was and fails with
// "Unable to save to: " + fileName.
Result SaveExport(const ReportTable& table, ExportMode mode, const QString& fileName);
// The same for what produce hands to its write function in pieces: it goes
// to a new file beside fileName, renamed over the old one in one step,
// through the engine's file system (never through a link at the new file's
// name, and with the old file's permissions). produce returning false fails
// the same way, and the old file stays.
Result SaveStreamed(
    const QString& fileName,
    const std::function<bool(const std::function<bool(std::string_view)>&)>& produce);
// The same for bytes made whole beforehand (a tax return's text or JSON).
Result SaveExportBytes(const QByteArray& bytes, const QString& fileName);
