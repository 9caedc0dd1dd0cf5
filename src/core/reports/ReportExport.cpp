#include "reports/ReportExport.h"

#include <QSaveFile>

#include "reports/RptUtil.h"

namespace {

constexpr std::size_t kPieceBytes = 1u << 20;

// Characters, not bytes: the blanks of plain text line up characters.
std::size_t characters(std::string_view utf8) {
    std::size_t n = 0;
    for (char ch : utf8)
        if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80) ++n;
    return n;
}

// Characters 2-3 of a cell as a column number; leading blanks are allowed,
// anything else that is no number reads as column 0.
long columnOf(std::string_view cell) {
    long value = 0;
    bool digits = false;
    for (std::size_t i = 1; i < 3 && i < cell.size(); ++i) {
        const char ch = cell[i];
        if (ch == ' ' && !digits) continue;
        if (ch < '0' || ch > '9') return 0;
        value = value * 10 + (ch - '0');
        digits = true;
    }
    return value;
}

// Appends the row's line to out, whose line starts at out->size() on entry.
void appendLine(const ReportTable& table, int row, ExportMode mode, std::string* out) {
    const std::size_t start = out->size();
    std::size_t lineChars = 0;
    const int columnCells = table.rowCells() - 1;
    for (int c = 0; c < columnCells; ++c) {
        const std::string_view cell = table.cellUtf8(c, row);
        if (cell.empty()) continue;
        const char kind = cell[0];
        if (kind != 'L' && kind != 'R' && kind != 'C') continue;
        const std::string_view text = cell.size() > 3 ? cell.substr(3) : std::string_view();
        const std::size_t textChars = characters(text);
        if (mode == ExportMode::TabDelimited) {
            if (out->size() > start) {
                out->push_back('\t');
                ++lineChars;
            }
        } else {
            long place = columnOf(cell);
            if (kind == 'R')
                place -= static_cast<long>(textChars);
            else if (kind == 'C')
                place -= static_cast<long>(textChars / 2);
            if (place > static_cast<long>(lineChars)) {
                out->append(static_cast<std::size_t>(place) - lineChars, ' ');
                lineChars = static_cast<std::size_t>(place);
            }
        }
        out->append(text.data(), text.size());
        lineChars += textChars;
    }
}

}  // namespace

void AppendExportLine(const ReportTable& table, int row, ExportMode mode, std::string* line) {
    appendLine(table, row, mode, line);
}

bool WriteExport(const ReportTable& table, ExportMode mode,
                 const std::function<bool(std::string_view)>& write) {
    std::string piece;
    piece.reserve(kPieceBytes + 4096);
    const int rows = table.rowCount();
    for (int r = 0; r < rows; ++r) {
        appendLine(table, r, mode, &piece);
        piece.append("\r\n", 2);
        if (piece.size() >= kPieceBytes) {
            if (!write(piece)) return false;
            piece.clear();
        }
    }
    return piece.empty() || write(piece);
}

Result SaveExport(ExportMode mode, const QString& fileName) {
    const Result unable = Result::failure("Unable to save to: " + fileName);
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) return unable;
    const bool written = WriteExport(ReportDoc, mode, [&file](std::string_view bytes) {
        return file.write(bytes.data(), static_cast<qint64>(bytes.size())) ==
               static_cast<qint64>(bytes.size());
    });
    if (!written) {
        file.cancelWriting();
        return unable;
    }
    return file.commit() ? Result::ok() : unable;
}
