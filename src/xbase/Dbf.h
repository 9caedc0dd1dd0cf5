// A dBASE III table file: header, field descriptors, fixed-length records
// and the 0x1A end mark (their bytes are described in DbfFormat.h). Records
// are read and written through a small block cache; changes reach the file
// on flush(), records before the header's record count, so that the count
// never names a record the file lacks.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "xbase/FileSystem.h"
#include "xbase/Layout.h"

namespace xbase {

class DbfFile {
  public:
    ~DbfFile();

    // Opens an existing table. writable: open for writing when the file
    // allows it (otherwise it opens read-only and writes fail); a writable
    // table takes a writer's lock, sole use with lockExclusive; read-only, a
    // reader's. Opening never writes. A header that cannot describe the file
    // (fields that do not fill the record length, a header length that does
    // not fit the records) fails with XB_ERR_DATA.
    static Status open(FileSystem* fs, const std::string& path, bool writable, bool lockExclusive,
                       std::unique_ptr<DbfFile>* out);
    // Writes a new empty table (under a temporary name, renamed into place).
    static Status create(FileSystem* fs, const std::string& path, const Layout& layout);

    const Layout& layout() const { return layout_; }
    const std::string& path() const { return path_; }
    uint32_t recordCount() const { return count_; }
    // The count the header states; more than recordCount() when the file
    // was cut short.
    uint32_t headerCount() const { return countOnDisk_; }
    int recordLength() const { return layout_.recordLength; }
    bool readOnly() const { return readOnly_; }
    // How the header's record count disagrees with the file, or "" when it
    // agrees: a count beyond the records the file holds (an append cut
    // short; the records that are there are read), or bytes after the
    // counted records. Nothing is changed on opening either way.
    std::string countFault() const;
    // Whole records' worth of bytes after the counted records (the end marks
    // aside): records another program appended without counting them.
    uint32_t recordsAfterCount() const;
    // Bytes after the counted records, the end marks aside: 0 when there
    // are none, or when the header counts more records than the file holds.
    uint64_t bytesAfterCount() const;
    // What bytesAfterCount() holds, in words ("holds 5 records after the
    // 450 its header counts"), or "" when there is nothing after the count.
    std::string afterCountText() const;
    // Where the counted records end in the file.
    uint64_t countedEnd() const;
    // Ok, or the refusal of a change that would write over or cut bytes
    // standing after the count (an append, a rewrite): records another
    // program appended without counting them go only by a decision of the
    // user, through settle() or countInRecordsAfterCount().
    Status keepsBytesAfterCount() const;
    // Counts in the whole records standing after the count, each of which
    // must begin with a deletion flag (else XB_ERR_DATA naming the first that
    // does not, and nothing changes); what follows them (a record cut
    // short) is cut and the end mark put after them; synced.
    Status countInRecordsAfterCount();
    // Figures that change whenever the file is written, by us or by another
    // program that keeps its header up to date: the header's count and date
    // of last update, and the file's size.
    void changeFigures(std::vector<uint64_t>* out) const;

    // recNo 1..recordCount(); buf holds recordLength() bytes.
    Status read(uint32_t recNo, char* buf);
    // The record's bytes where they are held, without a copy: *out stays
    // valid until the next call that reads or writes a record (read, view,
    // write, append), flushes in refresh(), settles, rewrites or closes.
    Status view(uint32_t recNo, const char** out);
    Status write(uint32_t recNo, const char* buf);
    Status append(const char* buf);  // becomes record recordCount() + 1

    // Writes every changed block, the end mark and the header.
    Status flush();
    // Makes what flush() wrote durable; with always, also what another open
    // of the file may have left unsynced.
    Status sync(bool always = false);
    // After an interrupted write: makes the header count the whole records
    // the file holds and cuts what follows them (an append that never
    // completed), then syncs. Nothing to do when the count agrees.
    Status settle();
    // Flushes, then forgets cached blocks and re-reads the record count.
    Status refresh();

    // Rewrites the table keeping only the records for which keep(recNo, record)
    // is true: a new file beside the old one, synced, renamed over it, and
    // reopened. On a failure before the rename the old file is left as it
    // was; when the new file is in place but cannot be opened again, the
    // table is lost to this object: every later call fails with that error.
    template <typename Keep>
    Status rewrite(Keep keep);

    // Releases the file (after flush() when changes must be kept).
    void close();
    // Ok while the file is open; otherwise why it is not.
    Status usable() const;

    // Reads the whole file sequentially in large chunks: fn(recNo, record)
    // for each record. Used by index builds and checks.
    template <typename Fn>
    Status scan(Fn fn);

  private:
    DbfFile() = default;
    Status parseHeader(const std::string& header, uint64_t fileSize);
    // start: the first bytes of the file, as read on opening.
    Status checkRecordBounds(const std::string& start);
    struct Block;
    Status block(uint64_t no, bool forWrite, Block** out);
    Status writeDirty();
    Status writeHeader();
    // Called before every change of the file in place. When the file has a
    // second name (a restore point's link), the table first moves to a copy
    // of its own: copied beside, synced, renamed over the table's name, the
    // folder synced; the other name keeps the old file untouched. A failure
    // leaves the table as it was and is the write's failure.
    Status ownFile();
    // Makes the table end after record count: the file cut there, the end
    // mark after it, the header counting it; synced.
    Status endAfter(uint32_t count);
    Status readBytes(uint64_t offset, char* buf, size_t n);
    Status writeBytes(uint64_t offset, const char* buf, size_t n);
    void evictIfNeeded();
    Status rewriteImpl(bool (*keepFn)(void*, uint32_t, const char*), void* ctx);
    Status scanImpl(void (*fn)(void*, uint32_t, const char*), void* ctx);

    FileSystem* fs_ = nullptr;
    std::unique_ptr<File> file_;  // null once closed, or lost after a rewrite
    Status lost_;                 // why a rewritten file could not be opened again
    std::string path_;
    bool readOnly_ = false;
    bool lockExclusive_ = false;
    Layout layout_;
    std::string headerBytes_;  // the header as read, up to the first record
    uint32_t headerLength_ = 0;
    uint32_t count_ = 0;        // records in the table, including buffered appends
    uint32_t countOnDisk_ = 0;  // the count the file's header holds
    uint64_t diskSize_ = 0;     // bytes of the file that exist on disk
    bool headerDirty_ = false;
    bool unsynced_ = false;  // written since the last sync
    uint64_t appendedSinceWrite_ = 0;  // bytes appended since changes were last written

    struct Block {
        std::vector<char> data;
        uint64_t no = UINT64_MAX;  // block number; UINT64_MAX while free
        uint64_t lastUse = 0;
        uint16_t dirtyPages = 0;   // the 4 KB pages changed since written
    };
    // Blocks by number in a two-level table: a table of a million records
    // needs only the slots of the blocks it touches.
    static constexpr uint64_t kSlotsPerPage = 1024;
    Block* cached(uint64_t no) const {
        uint64_t page = no / kSlotsPerPage;
        if (page >= slot_.size() || !slot_[page]) return nullptr;
        return (*slot_[page])[no % kSlotsPerPage];
    }
    void setSlot(uint64_t no, Block* b) {
        uint64_t page = no / kSlotsPerPage;
        if (page >= slot_.size()) slot_.resize(page + 1);
        if (!slot_[page])
            slot_[page] = std::make_unique<std::vector<Block*>>(kSlotsPerPage, nullptr);
        (*slot_[page])[no % kSlotsPerPage] = b;
    }
    void markDirty(Block* b, size_t from, size_t n) {
        if (b->dirtyPages == 0) ++dirtyCount_;
        for (size_t p = from / 4096; p <= (from + n - 1) / 4096; ++p)
            b->dirtyPages = static_cast<uint16_t>(b->dirtyPages | (1u << p));
    }
    void clearCache();
    // The cache: blocks by number, every block allocated, and those free.
    std::vector<std::unique_ptr<std::vector<Block*>>> slot_;
    std::vector<std::unique_ptr<Block>> pool_;
    std::vector<Block*> free_;
    size_t dirtyCount_ = 0;
    // The block the last view() stood in: records read one after another
    // mostly share a block.
    Block* viewBlock_ = nullptr;
    std::vector<char> span_;  // a viewed record that lies across two blocks
    uint64_t tick_ = 0;
};

template <typename Keep>
Status DbfFile::rewrite(Keep keep) {
    auto thunk = [](void* ctx, uint32_t recNo, const char* rec) -> bool {
        return (*static_cast<Keep*>(ctx))(recNo, rec);
    };
    return rewriteImpl(thunk, &keep);
}

template <typename Fn>
Status DbfFile::scan(Fn fn) {
    auto thunk = [](void* ctx, uint32_t recNo, const char* rec) {
        (*static_cast<Fn*>(ctx))(recNo, rec);
    };
    return scanImpl(thunk, &fn);
}

// Today's date for the header, as year, month, day.
void todayYmd(int* y, int* m, int* d);

}  // namespace xbase
