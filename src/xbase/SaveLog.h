// The save log beside a table (name + ".slg"): a save's changed bytes are
// appended to it and synced, and written to the table without a sync; the
// table is synced once, when the work ends (code4close), and the log emptied.
// A sync of a few bytes at the end of a small file already on the disk costs
// the device less than a page in place in a large table, and the same on a
// table of any size.
//
// After a crash, the records the log holds are written to the table before
// it is read (DbfFile::open for writing); a reader refuses a table whose log
// holds records (see CodeBase.cpp).
//
// Layout (integers little-endian):
//   0    512-byte header: "XBSAVLOG", version (u32) = 1, epoch (u32),
//        FNV-1a 64 of the 16 bytes before it; the rest zeros
//   512  records, one after another:
//          "SREC", epoch (u32), sequence (u32, 1, 2, ...), body length (u32),
//          FNV-1a 64 of the epoch, sequence, length and body,
//          body: pieces of (table offset u64, length u32, bytes)
// The file is made at its full size once, so that an append never changes
// its size (a sync then has no file system metadata to write). A record
// counts only when its epoch is the header's, its sequence the next one and
// its checksum right: the first that fails ends the log, as a record torn by
// a power cut or left from an earlier epoch does. Emptying the log is one
// rewrite of the header with the next epoch.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "xbase/FileSystem.h"

namespace xbase {

class SaveLog {
  public:
    struct Piece {
        uint64_t at;
        std::string bytes;
    };

    static std::string pathFor(const std::string& tablePath);

    // Reads the records of the log at path in order; none when it is missing
    // or empty. XB_ERR_DATA when the file is there but is no save log.
    static Status readRecords(FileSystem* fs, const std::string& path, std::vector<Piece>* pieces);
    // Opens the log for appending, making it (at its full size, synced, with
    // its folder) when missing. Whatever records it held are dropped: the
    // caller has written them to the table and synced it.
    static Status openForAppend(FileSystem* fs, const std::string& path,
                                std::unique_ptr<SaveLog>* out);

    // Appends one record holding the pieces and syncs the log. *full: the
    // record does not fit after those already there (nothing written; empty
    // the log and try again) or at all (too big for a log).
    Status append(const std::vector<Piece>& pieces, bool* full);
    // Drops every record (after their bytes are synced to the table).
    Status empty();
    bool holdsRecords() const { return next_ > 1; }
    const std::string& path() const { return file_->path(); }

    // About two thousand saves of a page each before it is emptied.
    static constexpr uint64_t kSize = 8 << 20;

  private:
    SaveLog() = default;
    Status writeHeader();

    std::unique_ptr<File> file_;
    uint32_t epoch_ = 0;
    uint32_t next_ = 1;   // sequence of the next record
    uint64_t end_ = 512;  // where it goes
};

}  // namespace xbase
