#include "xbase/Dbf.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "xbase/Bytes.h"
#include "xbase/DbfFormat.h"
#include "xbase/Errors.h"

namespace xbase {

namespace {

// The cache holds the table in blocks of 16 KB, read whole with one call,
// and writes back only the 4 KB pages of a block that changed: a walk reads
// a block per hundred and fifty records of a cash book, a save's move to its
// record reads one block and its commit writes one page.
constexpr uint64_t kBlockSize = 16 * 1024;
constexpr uint64_t kPageSize = 4096;
constexpr size_t kMaxBlocks = 1536;  // 24 MB of table per open table: a year of a large cash book
static_assert(kBlockSize / kPageSize <= 16, "a block's changed pages are marked in 16 bits");
constexpr size_t kStreamChunk = 1 << 20;
constexpr uint64_t kWriteBackRun = 256 * 1024;
constexpr uint64_t kAppendRun = 4 << 20;

// Version bytes of dBASE III (with and without memo file), FoxBASE and FoxPro.
bool knownVersion(unsigned char v) {
    switch (v) {
        case 0x02:
        case 0x03:
        case 0x30:
        case 0x31:
        case 0x32:
        case 0x43:
        case 0x63:
        case 0x83:
        case 0x8B:
        case 0x8E:
        case 0xCB:
        case 0xF5:
        case 0xFB:
            return true;
        default:
            return false;
    }
}

bool validFieldName(const std::string& n) {
    if (n.empty() || n.size() > 10) return false;
    for (char c : n) {
        bool ok =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok) return false;
    }
    return true;
}

void stampDate(DbfHeader* h) {
    int y, m, d;
    todayYmd(&y, &m, &d);
    h->setDate(y, m, d);
}

Status damaged(const std::string& path, const std::string& why) {
    return Status::error(XB_ERR_DATA, path + " is not a table that can be read: " + why);
}

}  // namespace

void todayYmd(int* y, int* m, int* d) {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    *y = tm.tm_year + 1900;
    *m = tm.tm_mon + 1;
    *d = tm.tm_mday;
}

DbfFile::~DbfFile() = default;

Status DbfFile::open(FileSystem* fs, const std::string& path, bool writable, bool lockExclusive,
                     std::unique_ptr<DbfFile>* out) {
    std::unique_ptr<DbfFile> t(new DbfFile);
    t->fs_ = fs;
    t->path_ = path;
    t->lockExclusive_ = lockExclusive;
    Status s = Status::error(XB_ERR_OPEN, path);
    if (writable) s = fs->open(path, OpenMode::ReadWrite, &t->file_);
    if (!s.isOk()) {
        if (!fs->exists(path)) return Status::error(XB_ERR_OPEN, "no such table: " + path);
        s = fs->open(path, OpenMode::Read, &t->file_);
        if (!s.isOk()) return s;
        t->readOnly_ = true;
    }
    // A table that cannot be written is only read, whatever use was asked for.
    if (t->readOnly_)
        s = t->file_->lock(false);
    else
        s = lockExclusive ? t->file_->lock(true) : t->file_->lockWriter();
    if (!s.isOk()) return s;
    uint64_t size = 0;
    s = t->file_->size(&size);
    if (!s.isOk()) return s;
    if (size < dbf::kHeaderSize) return damaged(path, "the file is shorter than a table header");
    // The header, and the first record after it, are mostly in one read.
    std::string start(static_cast<size_t>(std::min<uint64_t>(size, 4096)), '\0');
    size_t got = 0;
    s = t->file_->read(0, &start[0], start.size(), &got);
    if (!s.isOk()) return s;
    if (got < dbf::kHeaderSize) return damaged(path, "the header cannot be read");
    start.resize(got);
    uint32_t hl = decodeDbfHeader(start.data()).headerLength;
    if (hl < dbf::kMinHeaderLength) return damaged(path, "the header length is too small");
    if (hl > size) return damaged(path, "the header is longer than the file");
    std::string header = start.substr(0, hl);
    if (header.size() < hl) {
        header.assign(hl, '\0');
        s = t->file_->read(0, &header[0], hl, &got);
        if (!s.isOk()) return s;
        if (got < hl) return damaged(path, "the header cannot be read");
    }
    s = t->parseHeader(header, size);
    if (!s.isOk()) return s;
    s = t->checkRecordBounds(start);
    if (!s.isOk()) return s;
    *out = std::move(t);
    return Status::ok();
}

Status DbfFile::parseHeader(const std::string& h, uint64_t fileSize) {
    const char* p = h.data();
    const DbfHeader head = decodeDbfHeader(p);
    if (!knownVersion(head.version))
        return damaged(path_, "unknown version byte " + std::to_string(head.version));
    headerLength_ = static_cast<uint32_t>(h.size());
    uint32_t storedCount = head.recordCount;
    uint32_t rl = head.recordLength;
    if (rl < 2) return damaged(path_, "the record length is too small");

    struct Raw {
        std::string name;
        char type;
        int len, dec;
    };
    std::vector<Raw> raw;
    for (size_t pos = dbf::kHeaderSize; pos + dbf::kDescriptorSize <= h.size();
         pos += dbf::kDescriptorSize) {
        if (dbf::endsFieldList(p[pos])) break;
        DbfFieldDescriptor d = decodeDbfField(p + pos);
        // Names are NUL-terminated; some writers pad with blanks instead.
        while (!d.name.empty() && d.name.back() == ' ') d.name.pop_back();
        if (!validFieldName(d.name))
            return damaged(path_, "field " + std::to_string(raw.size() + 1) + " has no valid name");
        raw.push_back({upperAscii(d.name), d.type, d.length, d.decimals});
    }
    if (raw.empty()) return damaged(path_, "it has no fields");
    // The descriptors end with a terminator inside the header.
    if (dbf::kHeaderSize + dbf::kDescriptorSize * raw.size() >= h.size())
        return damaged(path_, "the header length " + std::to_string(h.size()) +
                                  " leaves no room for the end of the field list");

    auto total = [&](bool wideChars) {
        long sum = 1;
        for (const Raw& r : raw) sum += r.len + ((wideChars && r.type == 'C') ? 256 * r.dec : 0);
        return sum;
    };
    // Clipper stores the length of a character field over 255 bytes in the
    // decimals byte; take that reading only when it is what makes the record add up.
    bool wide = total(false) != static_cast<long>(rl) && total(true) == static_cast<long>(rl);
    if (total(wide) != static_cast<long>(rl))
        return damaged(path_, "the record length " + std::to_string(rl) +
                                  " is not the fields' total of " + std::to_string(total(false)));

    layout_.fields.clear();
    int offset = 1;
    for (const Raw& r : raw) {
        FieldDef f;
        f.name = r.name;
        f.type = r.type;
        f.len = r.len + ((wide && r.type == 'C') ? 256 * r.dec : 0);
        f.dec = (r.type == 'N' || r.type == 'F') ? r.dec : 0;
        if (f.len < 1) return damaged(path_, "field " + f.name + " has no width");
        f.offset = offset;
        offset += f.len;
        layout_.fields.push_back(f);
    }
    layout_.recordLength = static_cast<int>(rl);

    // A torn append leaves a count above what the file holds; read what is
    // there. Bytes after the counted records are not part of the table.
    uint64_t available = (fileSize - headerLength_) / rl;
    count_ = static_cast<uint32_t>(std::min<uint64_t>(storedCount, available));
    countOnDisk_ = storedCount;
    diskSize_ = fileSize;
    headerBytes_ = h;
    return Status::ok();
}

// A header length off by a byte or two still parses, but puts every record
// out of step: the first record's deletion flag must be a flag, and the last
// record must not end with the end-of-file mark.
Status DbfFile::checkRecordBounds(const std::string& start) {
    if (count_ == 0) return Status::ok();
    const uint64_t rl = static_cast<uint64_t>(layout_.recordLength);
    char first = 0, lastByte = 0;
    size_t got = 1;
    Status s;
    if (headerLength_ < start.size()) {
        first = start[headerLength_];
    } else {
        s = file_->read(headerLength_, &first, 1, &got);
    }
    if (s.isOk() && got == 1) s = file_->read(headerLength_ + count_ * rl - 1, &lastByte, 1, &got);
    if (!s.isOk()) return s;
    if (got != 1) return damaged(path_, "the records cannot be read");
    if ((first != dbf::kLive && first != dbf::kDeleted) || lastByte == dbf::kEndMark)
        return damaged(path_, "the header length " + std::to_string(headerLength_) +
                                  " does not match where the records begin");
    return Status::ok();
}

Status DbfFile::create(FileSystem* fs, const std::string& path, const Layout& layout) {
    if (layout.fields.empty() || layout.fields.size() > 1000)
        return Status::error(XB_ERR_PARAM, path + ": a table needs 1 to 1000 fields");
    std::string h(dbf::kHeaderSize, '\0');
    DbfHeader head;
    stampDate(&head);
    uint32_t rl = 1;
    for (const FieldDef& f : layout.fields) {
        if (!validFieldName(f.name))
            return Status::error(XB_ERR_PARAM, "invalid field name " + f.name);
        bool ok = false;
        switch (f.type) {
            case 'C':
                ok = f.len >= 1 && f.len <= 254 && f.dec == 0;
                break;
            case 'N':
                ok = f.len >= 1 && f.len <= 20 && f.dec >= 0 && (f.dec == 0 || f.dec <= f.len - 2);
                break;
            case 'D':
                ok = f.len == 8 && f.dec == 0;
                break;
            case 'L':
                ok = f.len == 1 && f.dec == 0;
                break;
            default:
                ok = false;
        }
        if (!ok)
            return Status::error(XB_ERR_PARAM, "field " + f.name + " has an invalid type or width");
        char d[dbf::kDescriptorSize];
        encodeDbfField({upperAscii(f.name), f.type, static_cast<unsigned char>(f.len),
                        static_cast<unsigned char>(f.dec)},
                       d);
        h.append(d, sizeof d);
        rl += static_cast<uint32_t>(f.len);
    }
    if (rl > 65535) return Status::error(XB_ERR_PARAM, path + ": the record is too long");
    h.push_back(dbf::kFieldListEnd);
    head.headerLength = static_cast<uint32_t>(h.size());
    head.recordLength = rl;
    encodeDbfHeader(head, &h[0]);
    h.push_back(dbf::kEndMark);

    return writeWholeFile(fs, path, h);
}

void DbfFile::clearCache() {
    viewBlock_ = nullptr;
    slot_.clear();
    pool_.clear();
    free_.clear();
    dirtyCount_ = 0;
}

Status DbfFile::block(uint64_t no, bool forWrite, Block** out) {
    (void)forWrite;
    if (Block* b = cached(no)) {
        b->lastUse = ++tick_;
        *out = b;
        return Status::ok();
    }
    if (free_.empty() && pool_.size() >= kMaxBlocks) {
        // Write everything changed first, so that what is dropped is clean;
        // then drop the quarter used longest ago.
        Status s = writeDirty();
        if (!s.isOk()) return s;
        std::vector<std::pair<uint64_t, Block*>> ages;
        ages.reserve(pool_.size());
        for (auto& b : pool_)
            if (b->no != UINT64_MAX) ages.emplace_back(b->lastUse, b.get());
        size_t drop = std::max<size_t>(1, ages.size() / 4);
        std::nth_element(ages.begin(), ages.begin() + static_cast<long>(drop - 1), ages.end());
        for (size_t i = 0; i < drop; ++i) {
            Block* b = ages[i].second;
            if (b == viewBlock_) viewBlock_ = nullptr;
            setSlot(b->no, nullptr);
            b->no = UINT64_MAX;
            free_.push_back(b);
        }
    }
    Block* b;
    if (!free_.empty()) {
        b = free_.back();
        free_.pop_back();
    } else {
        pool_.push_back(std::make_unique<Block>());
        b = pool_.back().get();
        b->data.resize(kBlockSize);
    }
    const uint64_t start = no * kBlockSize;
    size_t got = 0;
    if (start < diskSize_) {
        Status s = file_->read(start, b->data.data(), kBlockSize, &got);
        if (!s.isOk()) {
            free_.push_back(b);
            return s;
        }
    }
    // Past the end of the file a block starts out as zeros.
    if (got < kBlockSize) std::memset(b->data.data() + got, 0, kBlockSize - got);
    b->no = no;
    b->dirtyPages = 0;
    b->lastUse = ++tick_;
    setSlot(no, b);
    *out = b;
    return Status::ok();
}

Status DbfFile::readBytes(uint64_t offset, char* buf, size_t n) {
    while (n > 0) {
        uint64_t no = offset / kBlockSize;
        size_t in = static_cast<size_t>(offset % kBlockSize);
        size_t take = std::min(n, static_cast<size_t>(kBlockSize) - in);
        Block* b = nullptr;
        Status s = block(no, false, &b);
        if (!s.isOk()) return s;
        std::memcpy(buf, b->data.data() + in, take);
        buf += take;
        offset += take;
        n -= take;
    }
    return Status::ok();
}

Status DbfFile::writeBytes(uint64_t offset, const char* buf, size_t n) {
    if (readOnly_) return Status::error(XB_ERR_WRITE, path_ + " is read-only");
    while (n > 0) {
        uint64_t no = offset / kBlockSize;
        size_t in = static_cast<size_t>(offset % kBlockSize);
        size_t take = std::min(n, static_cast<size_t>(kBlockSize) - in);
        Block* b = nullptr;
        Status s = block(no, true, &b);
        if (!s.isOk()) return s;
        std::memcpy(b->data.data() + in, buf, take);
        markDirty(b, in, take);
        buf += take;
        offset += take;
        n -= take;
    }
    headerDirty_ = true;
    return Status::ok();
}

Status DbfFile::usable() const {
    if (file_) return Status::ok();
    if (!lost_.isOk()) return lost_;
    return Status::error(XB_ERR_PARAM, path_ + " is closed");
}

Status DbfFile::read(uint32_t recNo, char* buf) {
    Status s = usable();
    if (!s.isOk()) return s;
    if (recNo < 1 || recNo > count_)
        return Status::error(XB_ERR_RECNO, path_ + ": no record " + std::to_string(recNo));
    uint64_t rl = static_cast<uint64_t>(layout_.recordLength);
    return readBytes(headerLength_ + (recNo - 1) * rl, buf, static_cast<size_t>(rl));
}

Status DbfFile::view(uint32_t recNo, const char** out) {
    if (!file_) return usable();
    if (recNo < 1 || recNo > count_)
        return Status::error(XB_ERR_RECNO, path_ + ": no record " + std::to_string(recNo));
    const uint64_t rl = static_cast<uint64_t>(layout_.recordLength);
    const uint64_t offset = headerLength_ + (recNo - 1) * rl;
    const uint64_t no = offset / kBlockSize;
    const size_t in = static_cast<size_t>(offset % kBlockSize);
    if (in + rl > kBlockSize) {
        span_.resize(static_cast<size_t>(rl));
        Status s = readBytes(offset, span_.data(), static_cast<size_t>(rl));
        *out = span_.data();
        return s;
    }
    Block* b = viewBlock_;
    if (b != nullptr && b->no == no) {
        b->lastUse = ++tick_;
    } else {
        Status s = block(no, false, &b);
        if (!s.isOk()) return s;
        viewBlock_ = b;
    }
    *out = b->data.data() + in;
    return Status::ok();
}

Status DbfFile::write(uint32_t recNo, const char* buf) {
    Status s = usable();
    if (!s.isOk()) return s;
    if (recNo < 1 || recNo > count_)
        return Status::error(XB_ERR_RECNO, path_ + ": no record " + std::to_string(recNo));
    uint64_t rl = static_cast<uint64_t>(layout_.recordLength);
    return writeBytes(headerLength_ + (recNo - 1) * rl, buf, static_cast<size_t>(rl));
}

Status DbfFile::append(const char* buf) {
    Status usableNow = usable();
    if (!usableNow.isOk()) return usableNow;
    if (count_ == UINT32_MAX) return Status::error(XB_ERR_WRITE, path_ + " is full");
    uint64_t rl = static_cast<uint64_t>(layout_.recordLength);
    uint64_t off = headerLength_ + count_ * rl;
    // The record and the end mark after it; the header follows at flush.
    // The count goes up first: writing a block out while the record is only
    // half in the cache must already treat the record as part of the table.
    ++count_;
    Status s = writeBytes(off, buf, static_cast<size_t>(rl));
    if (s.isOk()) s = writeBytes(off + rl, &dbf::kEndMark, 1);
    if (!s.isOk()) {
        --count_;
        return s;
    }
    // A long run of appends goes to the disk as it grows, so that the disk
    // writes while the records are made, and the sync that ends the run
    // waits only for the last of them.
    appendedSinceWrite_ += rl;
    if (appendedSinceWrite_ >= kAppendRun) {
        appendedSinceWrite_ = 0;
        s = writeDirty();
    }
    return s;
}

Status DbfFile::writeDirty() {
    if (dirtyCount_ == 0) return Status::ok();
    std::vector<Block*> dirty;
    for (auto& b : pool_)
        if (b->dirtyPages != 0 && b->no != UINT64_MAX) dirty.push_back(b.get());
    if (dirty.empty()) {
        dirtyCount_ = 0;
        return Status::ok();
    }
    if (readOnly_) return Status::error(XB_ERR_WRITE, path_ + " is read-only");
    std::sort(dirty.begin(), dirty.end(),
              [](const Block* a, const Block* b) { return a->no < b->no; });
    // The changed pages as runs of the file, in order.
    struct Piece {
        uint64_t at;
        const char* bytes;
        size_t len;
    };
    std::vector<Piece> pieces;
    constexpr int kPages = static_cast<int>(kBlockSize / kPageSize);
    for (Block* b : dirty) {
        for (int p = 0; p < kPages;) {
            if (!(b->dirtyPages & (1u << p))) {
                ++p;
                continue;
            }
            int q = p;
            while (q < kPages && (b->dirtyPages & (1u << q))) ++q;
            const uint64_t at = b->no * kBlockSize + static_cast<uint64_t>(p) * kPageSize;
            const char* bytes = b->data.data() + static_cast<size_t>(p) * kPageSize;
            const size_t len = static_cast<size_t>(q - p) * kPageSize;
            if (!pieces.empty() && pieces.back().at + pieces.back().len == at &&
                pieces.back().bytes + pieces.back().len == bytes) {
                pieces.back().len += len;
            } else {
                pieces.push_back({at, bytes, len});
            }
            p = q;
        }
    }
    Status owned = ownFile();
    if (!owned.isOk()) return owned;
    uint64_t logicalEnd = headerLength_ + count_ * static_cast<uint64_t>(layout_.recordLength) + 1;
    uint64_t end = std::max(logicalEnd, diskSize_);
    // Pieces that follow each other in the file go out in one write.
    std::vector<char> run;
    size_t i = 0;
    while (i < pieces.size()) {
        size_t j = i + 1;
        uint64_t runEnd = pieces[i].at + pieces[i].len;
        while (j < pieces.size() && pieces[j].at == runEnd && runEnd - pieces[i].at < kStreamChunk) {
            runEnd += pieces[j].len;
            ++j;
        }
        const char* bytes = pieces[i].bytes;
        if (j > i + 1) {
            run.clear();
            for (size_t k = i; k < j; ++k) run.insert(run.end(), pieces[k].bytes, pieces[k].bytes + pieces[k].len);
            bytes = run.data();
        }
        const uint64_t start = pieces[i].at;
        const uint64_t len = std::min<uint64_t>(runEnd - start, end > start ? end - start : 0);
        if (len > 0) {
            Status s = file_->write(start, bytes, static_cast<size_t>(len));
            unsynced_ = true;
            if (!s.isOk()) return s;
            diskSize_ = std::max(diskSize_, start + len);
            // A long run (appends, mostly) goes to the disk while the work
            // goes on, rather than all at the sync.
            if (len >= kWriteBackRun) file_->startWriteBack(start, len);
        }
        i = j;
    }
    for (Block* b : dirty) b->dirtyPages = 0;
    dirtyCount_ = 0;
    return Status::ok();
}

Status DbfFile::writeHeader() {
    char h[dbf::kHeaderSize];
    std::memcpy(h, headerBytes_.data(), sizeof h);
    DbfHeader head = decodeDbfHeader(h);
    stampDate(&head);
    head.recordCount = count_;
    encodeDbfHeader(head, h);
    const size_t n = dbf::kUpdatedPart;
    // A change of records already counted, on the day of the last update,
    // leaves the header as it is: a commit then syncs one page, not two.
    if (std::memcmp(h, headerBytes_.data(), n) == 0 && countOnDisk_ == count_) {
        headerDirty_ = false;
        return Status::ok();
    }
    Status s = ownFile();
    if (!s.isOk()) return s;
    s = file_->write(0, h, n);
    unsynced_ = true;
    if (!s.isOk()) return s;
    std::memcpy(&headerBytes_[0], h, n);
    // Keep a cached copy of the first block the same as the file.
    if (Block* b = cached(0)) std::memcpy(b->data.data(), h, n);
    countOnDisk_ = count_;
    headerDirty_ = false;
    return Status::ok();
}

Status DbfFile::ownFile() {
    uint64_t links = 1;
    Status s = file_->linkCount(&links);
    if (!s.isOk() || links <= 1) return s;
    // The copy is opened and locked before it takes the table's name, so
    // that a failure up to the rename leaves everything as it was.
    const std::string tmp = path_ + ".own";
    s = fs_->copyFile(path_, tmp);
    std::unique_ptr<File> copy;
    if (s.isOk()) s = fs_->open(tmp, OpenMode::ReadWrite, &copy);
    if (s.isOk()) s = lockExclusive_ ? copy->lock(true) : copy->lockWriter();
    if (s.isOk()) s = fs_->rename(tmp, path_);
    if (!s.isOk()) {
        copy.reset();
        fs_->remove(tmp);
        return Status::error(s.code(), path_ + " shares its file with a restore point and could "
                                                "not be given a copy of its own: " +
                                                s.message());
    }
    // Nothing else of this program holds the old file: the point keeps it.
    file_ = std::move(copy);
    return fs_->syncDir(dirName(path_));
}

Status DbfFile::flush() {
    Status s = usable();
    if (!s.isOk()) return s;
    // Only a change writes: a count that disagrees with the file is set
    // right with the next change, never by reading.
    if (!headerDirty_) return Status::ok();
    if (readOnly_) return Status::error(XB_ERR_WRITE, path_ + " is read-only");
    s = writeDirty();
    if (!s.isOk()) return s;
    return writeHeader();
}

std::string DbfFile::countFault() const {
    if (countOnDisk_ > count_)
        return "the header counts " + std::to_string(countOnDisk_) +
               " records but the file holds " + std::to_string(count_);
    // The end mark, and a second one that some programs add, are not extra.
    uint64_t end = headerLength_ + uint64_t(count_) * static_cast<uint64_t>(layout_.recordLength);
    if (diskSize_ > end + 2)
        return "the file holds " + std::to_string(diskSize_ - end) + " bytes after its " +
               std::to_string(count_) + " records";
    return "";
}

uint32_t DbfFile::recordsAfterCount() const {
    const uint64_t length = static_cast<uint64_t>(layout_.recordLength);
    const uint64_t end = headerLength_ + uint64_t(count_) * length;
    if (length == 0 || diskSize_ <= end + 2) return 0;
    return static_cast<uint32_t>((diskSize_ - end) / length);
}

uint64_t DbfFile::countedEnd() const {
    return headerLength_ + uint64_t(count_) * static_cast<uint64_t>(layout_.recordLength);
}

uint64_t DbfFile::bytesAfterCount() const {
    const uint64_t end = countedEnd();
    if (countOnDisk_ > count_ || diskSize_ <= end + 2) return 0;
    return diskSize_ - end;
}

std::string DbfFile::afterCountText() const {
    const uint64_t bytes = bytesAfterCount();
    if (bytes == 0) return "";
    const uint32_t records = recordsAfterCount();
    // One or two bytes more are the end marks.
    uint64_t rest = bytes - uint64_t(records) * static_cast<uint64_t>(layout_.recordLength);
    if (rest <= 2) rest = 0;
    const std::string counted = std::to_string(count_);
    const std::string whole = std::to_string(records) + (records == 1 ? " record" : " records");
    if (rest == 0) return "holds " + whole + " after the " + counted + " its header counts";
    const std::string part = std::to_string(rest) + (rest == 1 ? " byte" : " bytes");
    return "holds " + (records > 0 ? whole + " and " : std::string()) + part + " after the " +
           counted + " records its header counts";
}

Status DbfFile::keepsBytesAfterCount() const {
    if (bytesAfterCount() == 0) return Status::ok();
    return Status::error(XB_ERR_DATA, path_ + " " + afterCountText() +
                                          ": a change that would write over them or cut them "
                                          "is refused");
}

Status DbfFile::countInRecordsAfterCount() {
    Status s = usable();
    if (!s.isOk()) return s;
    if (bytesAfterCount() == 0) return Status::ok();
    if (readOnly_) return Status::error(XB_ERR_WRITE, path_ + " is read-only");
    s = flush();
    if (!s.isOk()) return s;
    const uint64_t rl = static_cast<uint64_t>(layout_.recordLength);
    const uint32_t adding = recordsAfterCount();
    // Bytes that do not begin as a record does are no record of this table.
    for (uint32_t i = 0; i < adding; ++i) {
        char flag = 0;
        size_t got = 0;
        s = file_->read(countedEnd() + i * rl, &flag, 1, &got);
        if (!s.isOk()) return s;
        if (got != 1 || (flag != dbf::kLive && flag != dbf::kDeleted))
            return damaged(path_, "record " + std::to_string(count_ + i + 1) +
                                      " after the count does not begin as a record does");
    }
    return endAfter(count_ + adding);
}

Status DbfFile::endAfter(uint32_t count) {
    Status s = ownFile();
    if (!s.isOk()) return s;
    clearCache();
    count_ = count;
    const uint64_t end = countedEnd();
    s = file_->truncate(end);
    unsynced_ = true;
    if (s.isOk()) s = file_->write(end, &dbf::kEndMark, 1);
    diskSize_ = end + 1;
    if (s.isOk()) s = writeHeader();
    if (s.isOk()) s = sync();
    return s;
}

Status DbfFile::sync(bool always) {
    Status s = usable();
    if (!s.isOk()) return s;
    if (!unsynced_ && !always) return Status::ok();
    s = file_->sync();
    if (s.isOk()) unsynced_ = false;
    return s;
}

void DbfFile::changeFigures(std::vector<uint64_t>* out) const {
    out->push_back(countOnDisk_);
    out->push_back(decodeDbfHeader(headerBytes_.data()).dateFigure());
    out->push_back(diskSize_);
}

Status DbfFile::settle() {
    Status s = usable();
    if (!s.isOk()) return s;
    if (countFault().empty()) return Status::ok();
    if (readOnly_) return Status::error(XB_ERR_WRITE, path_ + " is read-only");
    s = flush();
    if (!s.isOk()) return s;
    return endAfter(count_);
}

Status DbfFile::refresh() {
    Status s = flush();
    if (!s.isOk()) return s;
    clearCache();
    uint64_t size = 0;
    s = file_->size(&size);
    if (!s.isOk()) return s;
    // Only the count can have changed.
    char head[dbf::kRecordCount + 4];
    size_t got = 0;
    s = file_->read(0, head, sizeof head, &got);
    if (!s.isOk()) return s;
    if (got < sizeof head || size < headerLength_) return damaged(path_, "the file was cut short");
    uint32_t stored = get32(head + dbf::kRecordCount);
    uint64_t available = (size - headerLength_) / static_cast<uint64_t>(layout_.recordLength);
    count_ = static_cast<uint32_t>(std::min<uint64_t>(stored, available));
    countOnDisk_ = stored;
    diskSize_ = size;
    return Status::ok();
}

Status DbfFile::scanImpl(void (*fn)(void*, uint32_t, const char*), void* ctx) {
    Status s = flush();
    if (!s.isOk()) return s;
    size_t rl = static_cast<size_t>(layout_.recordLength);
    // A small table needs no large buffer.
    size_t perChunk = std::max<size_t>(1, std::min<size_t>(kStreamChunk / rl, count_));
    std::vector<char> buf(perChunk * rl);
    uint32_t rec = 1;
    while (rec <= count_) {
        size_t n = std::min<size_t>(perChunk, count_ - rec + 1);
        size_t got = 0;
        s = file_->read(headerLength_ + (rec - 1) * static_cast<uint64_t>(rl), buf.data(), n * rl,
                        &got);
        if (!s.isOk()) return s;
        if (got < n * rl) return damaged(path_, "the file was cut short");
        for (size_t i = 0; i < n; ++i) fn(ctx, rec + static_cast<uint32_t>(i), buf.data() + i * rl);
        rec += static_cast<uint32_t>(n);
    }
    return Status::ok();
}

Status DbfFile::rewriteImpl(bool (*keepFn)(void*, uint32_t, const char*), void* ctx) {
    if (readOnly_) return Status::error(XB_ERR_WRITE, path_ + " is read-only");
    Status s = flush();
    if (!s.isOk()) return s;
    std::string tmp = path_ + ".new";
    std::unique_ptr<File> out;
    s = fs_->open(tmp, OpenMode::Create, &out);
    if (!s.isOk()) return s;

    const size_t rl = static_cast<size_t>(layout_.recordLength);
    uint64_t pos = headerBytes_.size();
    uint32_t kept = 0;
    std::vector<char> pending;
    pending.reserve(kStreamChunk + rl);
    Status werr;
    s = scan([&](uint32_t recNo, const char* rec) {
        if (!werr.isOk() || !keepFn(ctx, recNo, rec)) return;
        pending.insert(pending.end(), rec, rec + rl);
        ++kept;
        if (pending.size() >= kStreamChunk) {
            werr = out->write(pos, pending.data(), pending.size());
            out->startWriteBack(pos, pending.size());
            pos += pending.size();
            pending.clear();
        }
    });
    if (s.isOk()) s = werr;
    pending.push_back(dbf::kEndMark);
    if (s.isOk()) s = out->write(pos, pending.data(), pending.size());
    std::string header = headerBytes_;
    DbfHeader head = decodeDbfHeader(header.data());
    stampDate(&head);
    head.recordCount = kept;
    encodeDbfHeader(head, &header[0]);
    if (s.isOk()) s = out->write(0, header.data(), header.size());
    s = replaceWithNew(fs_, &out, tmp, path_, s);
    if (!s.isOk()) return s;

    // From here on the new file is the table, whether or not it opens.
    clearCache();
    file_.reset();
    headerBytes_ = header;
    count_ = countOnDisk_ = kept;
    diskSize_ = header.size() + uint64_t(kept) * rl + 1;
    headerDirty_ = false;
    std::unique_ptr<File> reopened;
    s = fs_->open(path_, OpenMode::ReadWrite, &reopened);
    // A file we hold no lock on is not ours to write either.
    if (s.isOk()) s = lockExclusive_ ? reopened->lock(true) : reopened->lockWriter();
    if (!s.isOk()) {
        lost_ = Status::error(s.code(), path_ + " was rewritten but cannot be opened again (" +
                                            s.message() + "): close it and open it again");
        return lost_;
    }
    file_ = std::move(reopened);
    return Status::ok();
}

void DbfFile::close() {
    clearCache();
    file_.reset();
}

}  // namespace xbase
