#include "core/reports/ReportExport.h"

#include "core/seams/StatusLine.h"

#include <QFile>
#include <cstring>
#include <memory>

#include "core/reports/ReportDoc.h"
#include "xbase/Errors.h"
#include "xbase/FileSystem.h"

namespace {

// Lines are gathered into pieces of about this size before they are written.
constexpr std::size_t kPieceBytes = 1u << 20;
// What a line can hold beyond its texts: blanks up to column 99, or the
// one blank that keeps a text off the one before it, or a tab, for each
// cell, and the line end.
constexpr std::size_t kRoomPerCell = 104;

// Characters, not bytes: the blanks of plain text line up characters.
std::size_t characters(const char* utf8, std::size_t n) {
    std::size_t continuation = 0;
    for (std::size_t i = 0; i < n; ++i)
        continuation += (static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80;
    return n - continuation;
}

// Characters 2-3 of a cell as a column number; leading blanks are allowed,
// anything else that is no number reads as column 0.
long columnOf(const char* cell, std::size_t n) {
    long value = 0;
    bool digits = false;
    for (std::size_t i = 1; i < 3 && i < n; ++i) {
        const char ch = cell[i];
        if (ch == ' ' && !digits) continue;
        if (ch < '0' || ch > '9') return 0;
        value = value * 10 + (ch - '0');
        digits = true;
    }
    return value;
}

std::size_t lineBound(const ReportTable::RowView& row) {
    std::size_t bytes = 2;
    for (int c = 0; c < row.cells; ++c) bytes += row.lengths[c] + kRoomPerCell;
    return bytes;
}

// The text of a text cell (L, R, C) at cell, n bytes long; false for any
// other cell (empty, "EJECT", rules, pictures), which has no text to write.
bool cellText(const char* cell, std::size_t n, const char** text, std::size_t* bytes) {
    if (n == 0) return false;
    const char kind = cell[0];
    if (kind != 'L' && kind != 'R' && kind != 'C') return false;
    *text = cell + 3;
    *bytes = n > 3 ? n - 3 : 0;
    return true;
}

// Plain text: each text at its column, and never touching the text before
// it, which would run two cells into one ("01/03/2024Landlord").
char* putPlainLine(const ReportTable::RowView& row, char* out) {
    char* const start = out;
    std::size_t lineChars = 0;
    const char* cell = row.bytes;
    // The last cell is the style, never written.
    for (int c = 0; c + 1 < row.cells; ++c) {
        const std::size_t n = row.lengths[c];
        const char* here = cell;
        cell += n;
        const char* text = nullptr;
        std::size_t textBytes = 0;
        if (!cellText(here, n, &text, &textBytes)) continue;
        const std::size_t textChars = characters(text, textBytes);
        long place = columnOf(here, n);
        if (here[0] == 'R')
            place -= static_cast<long>(textChars);
        else if (here[0] == 'C')
            place -= static_cast<long>(textChars / 2);
        if (place > static_cast<long>(lineChars)) {
            const std::size_t blanks = static_cast<std::size_t>(place) - lineChars;
            std::memset(out, ' ', blanks);
            out += blanks;
            lineChars += blanks;
        } else if (out != start && out[-1] != ' ' && textBytes > 0 && text[0] != ' ') {
            *out++ = ' ';
            ++lineChars;
        }
        if (textBytes > 0) std::memcpy(out, text, textBytes);
        out += textBytes;
        lineChars += textChars;
    }
    return out;
}

// The text without the blanks a builder put around it to fill its column:
// they only line up the plain text.
void trimBlanks(const char** text, std::size_t* bytes) {
    while (*bytes > 0 && **text == ' ') {
        ++*text;
        --*bytes;
    }
    while (*bytes > 0 && (*text)[*bytes - 1] == ' ') --*bytes;
}

// Tab-delimited: one field per column cell up to the last one with text,
// so that a field stays under its heading in a spreadsheet whichever cells
// of the row are empty.
char* putTabLine(const ReportTable::RowView& row, char* out) {
    int fields = 0;
    const char* cell = row.bytes;
    for (int c = 0; c + 1 < row.cells; ++c) {
        const char* text = nullptr;
        std::size_t textBytes = 0;
        if (cellText(cell, row.lengths[c], &text, &textBytes)) {
            trimBlanks(&text, &textBytes);
            if (textBytes > 0) fields = c + 1;
        }
        cell += row.lengths[c];
    }
    cell = row.bytes;
    for (int c = 0; c < fields; ++c) {
        if (c > 0) *out++ = '\t';
        const char* text = nullptr;
        std::size_t textBytes = 0;
        if (cellText(cell, row.lengths[c], &text, &textBytes)) {
            trimBlanks(&text, &textBytes);
            if (textBytes > 0) std::memcpy(out, text, textBytes);
            out += textBytes;
        }
        cell += row.lengths[c];
    }
    return out;
}

// Writes the row's line, without its end, at out (room for lineBound bytes);
// returns where it ends.
char* putLine(const ReportTable::RowView& row, ExportMode mode, char* out) {
    return mode == ExportMode::TabDelimited ? putTabLine(row, out) : putPlainLine(row, out);
}

}  // namespace

void AppendExportLine(const ReportTable& table, int row, ExportMode mode, std::string* line) {
    const ReportTable::RowView view = table.rowView(row);
    if (view.cells == 0) return;
    const std::size_t start = line->size();
    line->resize(start + lineBound(view));
    char* end = putLine(view, mode, line->data() + start);
    line->resize(static_cast<std::size_t>(end - line->data()));
}

bool WriteExport(const ReportTable& table, ExportMode mode,
                 const std::function<bool(std::string_view)>& write) {
    std::size_t capacity = 2 * kPieceBytes;
    std::unique_ptr<char[]> piece(new char[capacity]);
    std::size_t used = 0;
    const int rows = table.rowCount();
    for (int r = 0; r < rows; ++r) {
        const ReportTable::RowView view = table.rowView(r);
        const std::size_t bound = lineBound(view);
        if (used + bound > capacity) {
            if (used > 0 && !write(std::string_view(piece.get(), used))) return false;
            used = 0;
            if (bound > capacity) {
                capacity = bound;
                piece.reset(new char[capacity]);
            }
        }
        char* end = putLine(view, mode, piece.get() + used);
        *end++ = '\r';
        *end++ = '\n';
        used = static_cast<std::size_t>(end - piece.get());
        if (used >= kPieceBytes) {
            if (!write(std::string_view(piece.get(), used))) return false;
            used = 0;
            ShowProgress(static_cast<int>(100LL * r / rows));
            if (StopAsked()) return false;
        }
    }
    return used == 0 || write(std::string_view(piece.get(), used));
}

Result SaveStreamed(
    const QString& fileName,
    const std::function<bool(const std::function<bool(std::string_view)>&)>& produce) {
    const Result unable = Result::failure("Unable to save to: " + fileName);
    xbase::FileSystem* fs = xbase::defaultFileSystem();
    const std::string path = QFile::encodeName(fileName).toStdString();
    const std::string tmp = path + ".new";
    std::unique_ptr<xbase::File> file;
    if (!fs->open(tmp, xbase::OpenMode::Create, &file).isOk()) return unable;
    uint64_t at = 0;
    xbase::Status s;
    ShowStatus("Exporting");
    const bool written = produce([&](std::string_view bytes) {
        s = file->write(at, bytes.data(), bytes.size());
        at += bytes.size();
        return s.isOk();
    });
    ShowStatus(QString());
    if (!written && s.isOk()) s = xbase::Status::error(XB_ERR_WRITE, "the export stopped");
    return xbase::replaceWithNew(fs, &file, tmp, path, std::move(s)).isOk() ? Result::ok() : unable;
}

Result SaveExport(const ReportTable& table, ExportMode mode, const QString& fileName) {
    return SaveStreamed(fileName, [&](const std::function<bool(std::string_view)>& write) {
        return WriteExport(table, mode, write);
    });
}

Result SaveExportBytes(const QByteArray& bytes, const QString& fileName) {
    return SaveStreamed(fileName, [&](const std::function<bool(std::string_view)>& write) {
        return write(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    });
}
