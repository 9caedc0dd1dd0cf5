// The report document's storage: a table of short text cells, rows only ever
// appended, a fixed number of cells per row. Reports can be long (a detail
// report lists every record of the period), so the cells are not kept as
// one string object each: the texts of a row lie side by side, UTF-8, in
// large blocks, and each row costs one location and one length per cell.
#pragma once

#include <QString>
#include <QStringView>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

class ReportTable {
  public:
    ReportTable() = default;
    ReportTable(const ReportTable&) = delete;
    ReportTable& operator=(const ReportTable&) = delete;

    // Empties the table and sets the cells per row (at least 1).
    void reset(int rowCells);
    // Empties the table and gives its memory back; rowCells() is kept.
    void clear();

    int rowCells() const { return rowCells_; }
    int rowCount() const { return rows_; }

    // Appends a row of empty cells.
    void appendRow();
    // Appends a row whose first count cells are given at once: their texts
    // side by side in cell order from bytes, lengths[c] bytes for cell c;
    // the cells from count on are empty, and cells past rowCells() are not
    // kept. The same as appendRow and a setCellUtf8 for each cell, in one
    // placement. bytes and lengths may come from rowView of this table.
    void appendRow(const char* bytes, const std::uint32_t* lengths, int count);
    // Sets the number of rows: new rows are empty, rows past count go.
    void setRowCount(int count);

    // A cell out of range reads as empty; writing one out of range is ignored.
    QString cell(int cellNo, int row) const;
    // The cell's UTF-8 text, valid until the table is next changed.
    std::string_view cellUtf8(int cellNo, int row) const;
    bool cellEmpty(int cellNo, int row) const { return cellUtf8(cellNo, row).empty(); }
    void setCell(int cellNo, int row, QStringView text);
    void setCellUtf8(int cellNo, int row, std::string_view text);

    // A row's texts in cell order, side by side, and the length of each:
    // for reading a whole row at once. Valid until the table is next changed.
    struct RowView {
        const char* bytes;
        const std::uint32_t* lengths;
        int cells;
    };
    RowView rowView(int row) const;

    // The last cell of a row, its style.
    std::string_view styleUtf8(int row) const { return cellUtf8(rowCells_ - 1, row); }
    bool styleHas(int row, char letter) const;

    // Bytes held beyond the texts themselves (row locations, lengths, the
    // unused tail of the blocks), and the bytes of the texts.
    std::size_t overheadBytes() const;
    std::size_t textBytes() const { return textBytes_; }

  private:
    // Where a row's texts begin: block number and offset in it. The texts of
    // a row are contiguous, in cell order.
    struct RowAt {
        std::uint32_t block;
        std::uint32_t offset;
    };
    struct Block {
        std::unique_ptr<char[]> bytes;
        std::uint32_t size = 0;
        std::uint32_t capacity = 0;
    };
    // The rows' places and cell lengths, kChunkRows rows a chunk, so that a
    // growing table never moves what it already holds (the first chunk
    // starts small and grows, for the many short tables).
    static constexpr int kChunkRows = 4096;
    struct Chunk {
        std::unique_ptr<RowAt[]> at;
        std::unique_ptr<std::uint32_t[]> lengths;  // rowCells_ per row
        int capacity = 0;                          // rows
    };

    RowAt& rowAt(int row) {
        const auto r = static_cast<unsigned>(row);
        return chunks_[r / kChunkRows].at[r % kChunkRows];
    }
    const RowAt& rowAt(int row) const {
        const auto r = static_cast<unsigned>(row);
        return chunks_[r / kChunkRows].at[r % kChunkRows];
    }
    std::uint32_t* lengthsOf(int row) {
        const auto r = static_cast<unsigned>(row);
        return &chunks_[r / kChunkRows].lengths[(r % kChunkRows) * static_cast<unsigned>(rowCells_)];
    }
    const std::uint32_t* lengthsOf(int row) const {
        const auto r = static_cast<unsigned>(row);
        return &chunks_[r / kChunkRows].lengths[(r % kChunkRows) * static_cast<unsigned>(rowCells_)];
    }
    // A new last row at the given place; its lengths are left for the
    // caller to set.
    std::uint32_t* addRow(RowAt at);
    std::uint32_t rowLength(int row) const;
    char* rowBytes(int row);
    const char* rowBytes(int row) const;
    // Room for a row of length bytes at the end of the last block; a new
    // block when the last one is full.
    RowAt place(std::uint32_t length);

    int rowCells_ = 1;
    int rows_ = 0;
    std::vector<Chunk> chunks_;
    std::vector<Block> blocks_;
    std::size_t textBytes_ = 0;
};
