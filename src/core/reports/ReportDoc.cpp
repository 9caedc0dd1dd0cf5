#include "reports/ReportDoc.h"

#include <QByteArray>
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

namespace {

// Large enough that a report of a million rows needs a few hundred blocks,
// small enough that the unused tail of the last one does not matter.
constexpr std::uint32_t kBlockBytes = 1u << 20;

}  // namespace

void ReportTable::reset(int rowCells) {
    clear();
    rowCells_ = std::max(1, rowCells);
}

void ReportTable::clear() {
    std::vector<RowAt>().swap(rowAt_);
    std::vector<std::uint32_t>().swap(cellLength_);
    std::vector<Block>().swap(blocks_);
    textBytes_ = 0;
}

void ReportTable::appendRow() {
    rowAt_.push_back(place(0));
    cellLength_.resize(cellLength_.size() + static_cast<std::size_t>(rowCells_), 0);
}

void ReportTable::appendRow(const char* bytes, const std::uint32_t* lengths, int count) {
    count = std::max(0, std::min(count, rowCells_));
    const std::less<const std::uint32_t*> before;
    if (count > 0 && !before(lengths, cellLength_.data()) &&
        before(lengths, cellLength_.data() + cellLength_.size())) {
        // This table's own lengths, which growing cellLength_ may move.
        const std::vector<std::uint32_t> copy(lengths, lengths + count);
        appendRow(bytes, copy.data(), count);
        return;
    }
    std::uint32_t total = 0;
    for (int c = 0; c < count; ++c) total += lengths[c];
    // Placing the row may add a block; the bytes of the rows already there,
    // this table's own included, stay where they are.
    const RowAt at = place(total);
    if (total > 0) std::memcpy(blocks_[at.block].bytes.get() + at.offset, bytes, total);
    rowAt_.push_back(at);
    const std::size_t first = cellLength_.size();
    cellLength_.resize(first + static_cast<std::size_t>(rowCells_));
    if (count > 0)
        std::memcpy(&cellLength_[first], lengths, static_cast<std::size_t>(count) * sizeof *lengths);
    textBytes_ += total;
}

void ReportTable::setRowCount(int count) {
    count = std::max(0, count);
    while (rowCount() > count) {
        const int last = rowCount() - 1;
        textBytes_ -= rowLength(last);
        rowAt_.pop_back();
        cellLength_.resize(cellLength_.size() - static_cast<std::size_t>(rowCells_));
    }
    while (rowCount() < count) appendRow();
}

std::uint32_t ReportTable::rowLength(int row) const {
    const std::uint32_t* len = &cellLength_[static_cast<std::size_t>(row) * rowCells_];
    std::uint32_t total = 0;
    for (int c = 0; c < rowCells_; ++c) total += len[c];
    return total;
}

char* ReportTable::rowBytes(int row) {
    const RowAt at = rowAt_[static_cast<std::size_t>(row)];
    if (at.block >= blocks_.size()) return nullptr;
    return blocks_[at.block].bytes.get() + at.offset;
}

const char* ReportTable::rowBytes(int row) const {
    const RowAt at = rowAt_[static_cast<std::size_t>(row)];
    if (at.block >= blocks_.size()) return nullptr;
    return blocks_[at.block].bytes.get() + at.offset;
}

ReportTable::RowAt ReportTable::place(std::uint32_t length) {
    if (!blocks_.empty()) {
        Block& last = blocks_.back();
        if (last.capacity - last.size >= length) {
            RowAt at{static_cast<std::uint32_t>(blocks_.size() - 1), last.size};
            last.size += length;
            return at;
        }
    }
    if (length == 0 && blocks_.empty()) return RowAt{0, 0};
    Block b;
    b.capacity = std::max(kBlockBytes, length);
    b.bytes.reset(new char[b.capacity]);
    b.size = length;
    blocks_.push_back(std::move(b));
    return RowAt{static_cast<std::uint32_t>(blocks_.size() - 1), 0};
}

std::string_view ReportTable::cellUtf8(int cellNo, int row) const {
    if (row < 0 || row >= rowCount() || cellNo < 0 || cellNo >= rowCells_) return {};
    const std::uint32_t* len = &cellLength_[static_cast<std::size_t>(row) * rowCells_];
    if (len[cellNo] == 0) return {};
    std::uint32_t offset = 0;
    for (int c = 0; c < cellNo; ++c) offset += len[c];
    return std::string_view(rowBytes(row) + offset, len[cellNo]);
}

ReportTable::RowView ReportTable::rowView(int row) const {
    if (row < 0 || row >= rowCount()) return RowView{nullptr, nullptr, 0};
    return RowView{rowBytes(row), &cellLength_[static_cast<std::size_t>(row) * rowCells_],
                   rowCells_};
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
    std::uint32_t* len = &cellLength_[static_cast<std::size_t>(row) * rowCells_];
    const auto newLen = static_cast<std::uint32_t>(text.size());
    const std::uint32_t oldLen = len[cellNo];
    std::uint32_t before = 0;
    for (int c = 0; c < cellNo; ++c) before += len[c];
    const std::uint32_t rowLen = rowLength(row);
    const std::uint32_t after = rowLen - before - oldLen;
    const std::uint32_t newRowLen = rowLen - oldLen + newLen;

    RowAt& at = rowAt_[static_cast<std::size_t>(row)];
    const bool lastInBlock =
        at.block < blocks_.size() && at.offset + rowLen == blocks_[at.block].size;
    if (lastInBlock && at.offset + newRowLen <= blocks_[at.block].capacity) {
        // The row ends its block, as the row being written does: change it in place.
        Block& b = blocks_[at.block];
        char* p = b.bytes.get() + at.offset;
        std::memmove(p + before + newLen, p + before + oldLen, after);
        if (newLen > 0) std::memcpy(p + before, text.data(), newLen);
        b.size = at.offset + newRowLen;
    } else {
        // An earlier row, or no room left: the row moves to the end.
        std::string moved;
        moved.reserve(newRowLen);
        const char* old = rowLen > 0 ? rowBytes(row) : nullptr;
        if (before > 0) moved.append(old, before);
        moved.append(text.data(), text.size());
        if (after > 0) moved.append(old + before + oldLen, after);
        if (lastInBlock) blocks_[at.block].size = at.offset;  // its old place is free again
        at = place(newRowLen);
        if (newRowLen > 0) std::memcpy(rowBytes(row), moved.data(), newRowLen);
    }
    len[cellNo] = newLen;
    textBytes_ = textBytes_ - oldLen + newLen;
}

std::size_t ReportTable::overheadBytes() const {
    std::size_t held = rowAt_.capacity() * sizeof(RowAt) +
                       cellLength_.capacity() * sizeof(std::uint32_t) +
                       blocks_.capacity() * sizeof(Block);
    for (const Block& b : blocks_) held += b.capacity;
    return held - textBytes_;
}
