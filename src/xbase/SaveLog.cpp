/*
 * Keeps the save log beside a table. Each save's changed bytes are appended as one checksummed,
 * synced record, and readRecords gives back the pieces of every record that still counts, in
 * order. openForAppend reuses a log of the full size with a valid header, or makes a zeroed one
 * under a temporary name and puts it in place, and then empties it. epoch_, next_ and end_ hold
 * the header's epoch, the next sequence and the write position. empty resets them by moving to the
 * next epoch, so older records stop counting without being erased.
 */
#include "xbase/SaveLog.h"

#include <cstring>

#include "xbase/Bytes.h"
#include "xbase/Errors.h"

namespace xbase {

namespace {

constexpr char kMagic[8] = {'X', 'B', 'S', 'A', 'V', 'L', 'O', 'G'};
constexpr char kRecordMagic[4] = {'S', 'R', 'E', 'C'};
constexpr uint64_t kHeaderSize = 512;
constexpr size_t kRecordHead = 24;  // magic, epoch, sequence, length, checksum
constexpr uint32_t kVersion = 1;

uint64_t get64(const char* p) {
    return uint64_t(get32(p)) | uint64_t(get32(p + 4)) << 32;
}
void put64(char* p, uint64_t v) {
    put32(p, static_cast<uint32_t>(v));
    put32(p + 4, static_cast<uint32_t>(v >> 32));
}

// FNV-1a 64, as the layout names it. Passing one call's result as h chains the hash over two byte
// ranges, as each record's head and body are hashed.
uint64_t fnv(const char* p, size_t n, uint64_t h = 14695981039346656037ull) {
    for (size_t i = 0; i < n; ++i) {
        h ^= static_cast<unsigned char>(p[i]);
        h *= 1099511628211ull;
    }
    return h;
}

Status notALog(const std::string& path, const std::string& why) {
    return Status::error(XB_ERR_DATA, path + " is not a save log that can be read: " + why);
}

// The header's epoch; false when the header is not one.
bool parseHeader(const char* h, uint32_t* epoch) {
    if (std::memcmp(h, kMagic, sizeof kMagic) != 0) return false;
    if (get32(h + 8) != kVersion) return false;
    // The checksum covers only the magic, version and epoch; the rest of the header is not
    // checked.
    if (get64(h + 16) != fnv(h, 16)) return false;
    *epoch = get32(h + 12);
    return true;
}

}  // namespace

// Swaps the extension for .slg, but only a dot after the last slash counts: data/t.dbf gives
// data/t.slg, and dir.x/t gives dir.x/t.slg.
std::string SaveLog::pathFor(const std::string& tablePath) {
    const size_t slash = tablePath.rfind('/');
    const size_t dot = tablePath.rfind('.');
    const bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (hasExt ? tablePath.substr(0, dot) : tablePath) + ".slg";
}

Status SaveLog::readRecords(FileSystem* fs, const std::string& path, std::vector<Piece>* pieces) {
    pieces->clear();
    if (!fs->exists(path)) return Status::ok();
    std::unique_ptr<File> f;
    Status s = fs->open(path, OpenMode::Read, &f);
    if (!s.isOk()) return s;
    uint64_t size = 0;
    s = f->size(&size);
    if (!s.isOk()) return s;
    // Made at its full size and never cut: anything shorter was cut short
    // while it was made, before it held a record.
    if (size < kHeaderSize) return Status::ok();
    // The header and the first record's head tell whether there is more to read.
    std::string all(static_cast<size_t>(kHeaderSize + kRecordHead), '\0');
    size_t got = 0;
    s = f->read(0, &all[0], all.size(), &got);
    if (!s.isOk()) return s;
    all.resize(got);
    if (got < kHeaderSize) return Status::ok();
    if (got == kHeaderSize + kRecordHead && std::memcmp(&all[kHeaderSize], kRecordMagic, 4) == 0) {
        all.resize(static_cast<size_t>(std::min<uint64_t>(size, kSize)));
        s = f->read(0, &all[0], all.size(), &got);
        if (!s.isOk()) return s;
        all.resize(got);
    }
    uint32_t epoch = 0;
    if (!parseHeader(all.data(), &epoch)) {
        // A header of zeros is one being made; anything else is not ours.
        if (all.find_first_not_of('\0', 0) < kHeaderSize) return notALog(path, "no header");
        return Status::ok();
    }
    // Each record must carry the header's epoch and the next sequence from 1. The first record
    // that fails this, runs past the bytes read or fails its checksum ends the log, and the
    // records before it are kept.
    uint64_t at = kHeaderSize;
    for (uint32_t seq = 1;; ++seq) {
        if (at + kRecordHead > all.size()) break;
        const char* h = all.data() + at;
        if (std::memcmp(h, kRecordMagic, 4) != 0 || get32(h + 4) != epoch || get32(h + 8) != seq)
            break;
        const uint32_t len = get32(h + 12);
        // Compared against what remains rather than summing at, head and len, so a huge len cannot
        // wrap the sum.
        if (len > all.size() - at - kRecordHead) break;
        const char* body = h + kRecordHead;
        if (fnv(body, len, fnv(h + 4, 12)) != get64(h + 16)) break;
        // The checksum vouches for the body; its pieces must still fit it.
        std::vector<Piece> got_;
        size_t p = 0;
        while (p < len) {
            // A record that passed its checksum but whose pieces overrun it is an error rather
            // than the end of the log.
            if (len - p < 12) return notALog(path, "a record's pieces do not fit it");
            const uint64_t offset = get64(body + p);
            const uint32_t n = get32(body + p + 8);
            p += 12;
            if (n > len - p) return notALog(path, "a record's pieces do not fit it");
            got_.push_back({offset, std::string(body + p, n)});
            p += n;
        }
        // Pieces are gathered apart and added only once the whole record has parsed.
        for (auto& piece : got_) pieces->push_back(std::move(piece));
        at += kRecordHead + len;
    }
    return Status::ok();
}

// Reuses an existing file only when it is exactly kSize bytes with a valid header. Anything else,
// a missing file included, is replaced.
Status SaveLog::openForAppend(FileSystem* fs, const std::string& path,
                              std::unique_ptr<SaveLog>* out) {
    std::unique_ptr<SaveLog> log(new SaveLog);
    char h[kHeaderSize];
    bool made = false;
    Status s = fs->exists(path) ? fs->open(path, OpenMode::ReadWrite, &log->file_)
                                : Status::error(XB_ERR_OPEN, path);
    if (s.isOk()) {
        uint64_t size = 0;
        size_t got = 0;
        s = log->file_->size(&size);
        if (s.isOk()) s = log->file_->read(0, h, sizeof h, &got);
        if (!s.isOk()) return s;
        uint32_t epoch = 0;
        // epoch_ takes the header's epoch so that empty below moves past it and the old records
        // stop counting.
        if (size == kSize && got == sizeof h && parseHeader(h, &epoch)) {
            log->epoch_ = epoch;
            made = true;
        }
    }
    if (!made) {
        // Made whole beside its place, so that a cut leaves no half-made log
        // under its name; an earlier one there held no record worth keeping.
        std::unique_ptr<File> f;
        const std::string tmp = path + ".new";
        s = fs->open(tmp, OpenMode::Create, &f);
        if (!s.isOk()) return s;
        log->file_.reset();
        std::string zeros(static_cast<size_t>(kSize), '\0');
        s = f->write(0, zeros.data(), zeros.size());
        s = replaceWithNew(fs, &f, tmp, path, s);
        if (!s.isOk()) return s;
        s = fs->open(path, OpenMode::ReadWrite, &log->file_);
        if (!s.isOk()) return s;
    }
    // Emptying in both cases writes a valid header with a fresh epoch before any append.
    s = log->empty();
    if (!s.isOk()) return s;
    *out = std::move(log);
    return Status::ok();
}

Status SaveLog::writeHeader() {
    char h[kHeaderSize] = {};
    std::memcpy(h, kMagic, sizeof kMagic);
    put32(h + 8, kVersion);
    put32(h + 12, epoch_);
    put64(h + 16, fnv(h, 16));
    Status s = file_->write(0, h, sizeof h);
    return s.isOk() ? file_->sync() : s;
}

Status SaveLog::empty() {
    // A new epoch makes every record already in the file stale. A freshly made file, starting at
    // epoch 0, gets epoch 1.
    ++epoch_;
    next_ = 1;
    end_ = kHeaderSize;
    return writeHeader();
}

Status SaveLog::append(const std::vector<Piece>& pieces, bool* full) {
    size_t len = 0;
    // Each piece costs 12 bytes of offset and length plus its bytes: pieces of 100 and 4 bytes
    // make a body of 128.
    for (const Piece& p : pieces) len += 12 + p.bytes.size();
    *full = end_ + kRecordHead + len > kSize;
    if (*full) return Status::ok();
    std::string rec(kRecordHead + len, '\0');
    std::memcpy(&rec[0], kRecordMagic, 4);
    put32(&rec[4], epoch_);
    put32(&rec[8], next_);
    put32(&rec[12], static_cast<uint32_t>(len));
    char* body = &rec[kRecordHead];
    for (const Piece& p : pieces) {
        put64(body, p.at);
        put32(body + 8, static_cast<uint32_t>(p.bytes.size()));
        std::memcpy(body + 12, p.bytes.data(), p.bytes.size());
        body += 12 + p.bytes.size();
    }
    put64(&rec[16], fnv(&rec[kRecordHead], len, fnv(&rec[4], 12)));
    Status s = file_->write(end_, rec.data(), rec.size());
    if (s.isOk()) s = file_->sync();
    if (!s.isOk()) return s;
    // end_ and next_ move only after a successful write and sync. A failed append leaves them, so
    // the next try writes at the same place with the same sequence.
    end_ += rec.size();
    ++next_;
    return Status::ok();
}

}  // namespace xbase
