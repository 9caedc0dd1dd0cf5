/*
 * Keeps a table of UTF-8 text cells compactly. Each row's cell texts lie side by side in large
 * byte blocks, and each row's block, offset and per-cell lengths are kept in chunks of rows.
 * Appending goes through place, which reserves bytes at the tail of the last block or opens a new
 * block, and then addRow, which records that place and returns the row's length slots for the
 * caller to fill. A cell is read by summing the lengths of the cells before it to find its offset
 * in the row. Rewriting a cell edits the row in place when the row ends its block and still fits;
 * otherwise the row is copied to new room. Block bytes never move, but the first chunk is
 * reallocated while it grows.
 */
#include "core/reports/ReportDoc.h"

#include <QByteArray>
#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Large enough that a report of a million rows needs a few hundred blocks,
// small enough that the unused tail of the last one does not matter.
constexpr std::uint32_t kBlockBytes = 1u << 20;

}  // namespace

void ReportTable::reset(int rowCells) {
    // Clears first because the length arrays are sized by rowCells_; a value of 0 or less becomes
    // 1.
    clear();
    rowCells_ = std::max(1, rowCells);
}

void ReportTable::clear() {
    // Swapping with empty vectors gives their capacity back, which clear() on the vectors would
    // keep.
    std::vector<Chunk>().swap(chunks_);
    std::vector<Block>().swap(blocks_);
    rows_ = 0;
    textBytes_ = 0;
}

std::uint32_t* ReportTable::addRow(RowAt at) {
    const int inChunk = rows_ % kChunkRows;
    // A chunk is made when the row is the first of a chunk not yet made; for example, rows_ = 4096
    // with one chunk gives inChunk 0 and 4096 / 4096 = 1, which equals the chunk count.
    if (inChunk == 0 && rows_ / kChunkRows == static_cast<int>(chunks_.size())) {
        // The first chunk starts small; the later ones come whole.
        Chunk c;
        c.capacity = chunks_.empty() ? 16 : kChunkRows;
        c.at.reset(new RowAt[static_cast<std::size_t>(c.capacity)]);
        c.lengths.reset(new std::uint32_t[static_cast<std::size_t>(c.capacity) *
                                          static_cast<std::size_t>(rowCells_)]);
        chunks_.push_back(std::move(c));
    } else if (Chunk& c = chunks_.back(); inChunk == c.capacity) {
        // Only the first chunk can fill before kChunkRows, since later chunks start at full size.
        // It doubles 16, 32 and so on up to 4096, copying into new arrays, so pointers into its
        // old arrays go stale.
        const int grown = std::min(2 * c.capacity, kChunkRows);
        const auto cells = static_cast<std::size_t>(rowCells_);
        std::unique_ptr<RowAt[]> places(new RowAt[static_cast<std::size_t>(grown)]);
        std::unique_ptr<std::uint32_t[]> lengths(
            new std::uint32_t[static_cast<std::size_t>(grown) * cells]);
        std::memcpy(places.get(), c.at.get(), static_cast<std::size_t>(c.capacity) * sizeof(RowAt));
        std::memcpy(lengths.get(), c.lengths.get(),
                    static_cast<std::size_t>(c.capacity) * cells * sizeof(std::uint32_t));
        c.at = std::move(places);
        c.lengths = std::move(lengths);
        c.capacity = grown;
    }
    const int row = rows_++;
    rowAt(row) = at;
    return lengthsOf(row);
}

void ReportTable::appendRow() {
    // place(0) uses no bytes: it points at the tail of the last block, or at {0, 0} before any
    // block exists.
    std::uint32_t* len = addRow(place(0));
    std::fill(len, len + rowCells_, 0u);
}

void ReportTable::appendRow(const char* bytes, const std::uint32_t* lengths, int count) {
    count = std::max(0, std::min(count, rowCells_));
    // Within the first chunk, which moves as it grows, this table's own
    // lengths are copied first.
    std::uint32_t few[16];
    std::vector<std::uint32_t> many;
    // After the first chunk, addRow only adds whole new chunks and never moves older ones, so no
    // copy is needed there.
    if (rows_ < kChunkRows && count > 0) {
        if (count <= 16) {
            std::copy(lengths, lengths + count, few);
            lengths = few;
        } else {
            many.assign(lengths, lengths + count);
            lengths = many.data();
        }
    }
    std::uint32_t total = 0;
    for (int c = 0; c < count; ++c) total += lengths[c];
    // Placing the row may add a block, and the row a chunk; the bytes and
    // lengths of the rows already there, this table's own included, stay
    // where they are.
    const RowAt at = place(total);
    // Source and destination cannot overlap, since place returned bytes past any already in use.
    if (total > 0) std::memcpy(blocks_[at.block].bytes.get() + at.offset, bytes, total);
    std::uint32_t* len = addRow(at);
    if (count > 0) std::memcpy(len, lengths, static_cast<std::size_t>(count) * sizeof *lengths);
    // Cells from count on get length 0; for example, count 2 of 5 cells zeroes lengths 2 to 4.
    std::fill(len + count, len + rowCells_, 0u);
    textBytes_ += total;
}

void ReportTable::setRowCount(int count) {
    count = std::max(0, count);
    while (rowCount() > count) {
        // Only the count drops: a dropped row's bytes stay in its block and from then on count
        // toward overheadBytes.
        textBytes_ -= rowLength(rows_ - 1);
        --rows_;
    }
    // Chunks left without rows go.
    const auto chunksUsed = static_cast<std::size_t>((rows_ + kChunkRows - 1) / kChunkRows);
    if (chunks_.size() > chunksUsed) chunks_.resize(chunksUsed);
    while (rowCount() < count) appendRow();
}

std::uint32_t ReportTable::rowLength(int row) const {
    const std::uint32_t* len = lengthsOf(row);
    std::uint32_t total = 0;
    for (int c = 0; c < rowCells_; ++c) total += len[c];
    return total;
}

char* ReportTable::rowBytes(int row) {
    const RowAt at = rowAt(row);
    // A row placed before any block existed has block 0 while blocks_ is empty; such a row has
    // length 0 and reads as null.
    if (at.block >= blocks_.size()) return nullptr;
    return blocks_[at.block].bytes.get() + at.offset;
}

const char* ReportTable::rowBytes(int row) const {
    const RowAt at = rowAt(row);
    if (at.block >= blocks_.size()) return nullptr;
    return blocks_[at.block].bytes.get() + at.offset;
}

ReportTable::RowAt ReportTable::place(std::uint32_t length) {
    if (!blocks_.empty()) {
        Block& last = blocks_.back();
        // A zero-length row fits any existing block, and so does a row that exactly fills the
        // remaining room.
        if (last.capacity - last.size >= length) {
            RowAt at{static_cast<std::uint32_t>(blocks_.size() - 1), last.size};
            last.size += length;
            return at;
        }
    }
    // Empty rows before the first text claim no block, so a table of only empty cells holds no
    // block.
    if (length == 0 && blocks_.empty()) return RowAt{0, 0};
    Block b;
    // A row longer than kBlockBytes gets a block of exactly its length; the unused tail of the
    // previous last block stays unused.
    b.capacity = std::max(kBlockBytes, length);
    b.bytes.reset(new char[b.capacity]);
    b.size = length;
    blocks_.push_back(std::move(b));
    return RowAt{static_cast<std::uint32_t>(blocks_.size() - 1), 0};
}

std::string_view ReportTable::cellUtf8(int cellNo, int row) const {
    if (row < 0 || row >= rowCount() || cellNo < 0 || cellNo >= rowCells_) return {};
    const std::uint32_t* len = lengthsOf(row);
    // Returning here keeps rowBytes, which can be null for a row without bytes, out of the result.
    if (len[cellNo] == 0) return {};
    std::uint32_t offset = 0;
    // For example, with lengths {3, 5, 2}, cell 2 starts at 3 + 5 = 8 in the row's bytes.
    for (int c = 0; c < cellNo; ++c) offset += len[c];
    return std::string_view(rowBytes(row) + offset, len[cellNo]);
}

ReportTable::RowView ReportTable::rowView(int row) const {
    if (row < 0 || row >= rowCount()) return RowView{nullptr, nullptr, 0};
    return RowView{rowBytes(row), lengthsOf(row), rowCells_};
}

QString ReportTable::cell(int cellNo, int row) const {
    std::string_view t = cellUtf8(cellNo, row);
    return QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size()));
}

bool ReportTable::styleHas(int row, char letter) const {
    return styleUtf8(row).find(letter) != std::string_view::npos;
}

void ReportTable::setCell(int cellNo, int row, QStringView text) {
    // Most cells are plain ASCII: copy those without making a byte array.
    char ascii[256];
    const qsizetype n = text.size();
    // Only texts of at most 256 UTF-16 units try the copy; any unit of 0x80 or more ends the loop,
    // and toUtf8 converts the whole text instead.
    if (n <= static_cast<qsizetype>(sizeof ascii)) {
        bool plain = true;
        for (qsizetype i = 0; i < n && plain; ++i) {
            const char16_t ch = text[i].unicode();
            if (ch >= 0x80) plain = false;
            ascii[i] = static_cast<char>(ch);
        }
        if (plain) {
            setCellUtf8(cellNo, row, std::string_view(ascii, static_cast<std::size_t>(n)));
            return;
        }
    }
    const QByteArray utf8 = text.toUtf8();
    setCellUtf8(cellNo, row,
                std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

void ReportTable::setCellUtf8(int cellNo, int row, std::string_view text) {
    if (row < 0 || row >= rowCount() || cellNo < 0 || cellNo >= rowCells_) return;
    std::uint32_t* len = lengthsOf(row);
    const auto newLen = static_cast<std::uint32_t>(text.size());
    const std::uint32_t oldLen = len[cellNo];
    std::uint32_t before = 0;
    for (int c = 0; c < cellNo; ++c) before += len[c];
    const std::uint32_t rowLen = rowLength(row);
    // For example, with lengths {3, 5, 2} and cell 1 set to 7 bytes: before is 3, oldLen 5, after
    // 2, rowLen 10 and newRowLen 12.
    const std::uint32_t after = rowLen - before - oldLen;
    const std::uint32_t newRowLen = rowLen - oldLen + newLen;

    RowAt& at = rowAt(row);
    const bool lastInBlock =
        at.block < blocks_.size() && at.offset + rowLen == blocks_[at.block].size;
    if (lastInBlock && at.offset + newRowLen <= blocks_[at.block].capacity) {
        // The row ends its block, as the row being written does: change it in place.
        Block& b = blocks_[at.block];
        char* p = b.bytes.get() + at.offset;
        // The tail moves before the new text is written over its old spot; the ranges can overlap,
        // hence memmove. In the example, 2 bytes move from offset 8 to 10.
        std::memmove(p + before + newLen, p + before + oldLen, after);
        if (newLen > 0) std::memcpy(p + before, text.data(), newLen);
        b.size = at.offset + newRowLen;
    } else {
        // An earlier row, or no room left: the row moves to the end.
        std::string moved;
        // The new row is built in a copy, since its new place is elsewhere.
        moved.reserve(newRowLen);
        const char* old = rowLen > 0 ? rowBytes(row) : nullptr;
        if (before > 0) moved.append(old, before);
        moved.append(text.data(), text.size());
        if (after > 0) moved.append(old + before + oldLen, after);
        // A row that ended its block reaches this branch only when it does not fit there, so place
        // opens a new block and the freed room serves later rows. An earlier row's old bytes stay
        // behind as overhead.
        if (lastInBlock) blocks_[at.block].size = at.offset;  // its old place is free again
        // at refers into a chunk, and place touches only blocks_, so the reference stays valid.
        at = place(newRowLen);
        if (newRowLen > 0) std::memcpy(rowBytes(row), moved.data(), newRowLen);
    }
    len[cellNo] = newLen;
    textBytes_ = textBytes_ - oldLen + newLen;
}

std::size_t ReportTable::overheadBytes() const {
    // Counts everything reserved rather than used, then subtracts the live text, so bytes of
    // dropped or moved rows fall in the difference.
    std::size_t held = chunks_.capacity() * sizeof(Chunk) + blocks_.capacity() * sizeof(Block);
    for (const Chunk& c : chunks_)
        held += static_cast<std::size_t>(c.capacity) *
                (sizeof(RowAt) + static_cast<std::size_t>(rowCells_) * sizeof(std::uint32_t));
    for (const Block& b : blocks_) held += b.capacity;
    return held - textBytes_;
}
