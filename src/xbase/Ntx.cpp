/*
 * Turns table records into fixed-length byte keys that sort by memcmp, and keeps them in a B-tree
 * of pages in an index file. KeyMaker compiles a tag's key expression and filter against a table
 * layout. NtxIndex reads pages into a cache keyed by file offset, and cursors walk it as a stack
 * of (page, index) steps. insert and remove change cached pages, which touch records in a changed
 * list; flush writes those pages in offset order and then the header. Every change must go through
 * markWriting first, and each change or eviction moves the epoch, which voids the leaf pointers
 * that cursors remember. A closed index can be parked under its path and taken back whole by the
 * next open of the same file. NtxBuilder makes a new file from all keys at once: it sorts them,
 * writes packed pages bottom-up and the header last, under a temporary name.
 */
#include "xbase/Ntx.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <map>

#include "xbase/Errors.h"
#include "xbase/Number.h"

namespace xbase {

namespace {

constexpr size_t kMaxNodes = 24576;  // cached pages per index: the whole of a tag of a million keys
// Deepest path a descent may build. A longer one is reported as damage, so a loop of pages in a
// broken file cannot grow a path without end.
constexpr int kMaxDepth = 48;

// Epochs are unique across all indexes, so a cursor can never mistake
// another index's page for its own.
uint64_t nextEpoch() {
    // Incremented before it is returned, so the first value given out is 2 and 0 never is. Each
    // call, for any index, gives a new value.
    static uint64_t epoch = 1;
    return ++epoch;
}

// Indexes closed a moment ago (a save closes its table and opens it again),
// kept whole for the next opening of their file, by path, for the whole
// process.
struct ParkedIndex {
    std::string identity;  // of the file as the index left it
    // When it was parked. open reuses an index that holds nothing unwritten only within kParkedFor
    // of this time.
    std::chrono::steady_clock::time_point when;
    // Owns the whole index, including its open file and its page cache.
    std::unique_ptr<NtxIndex> index;
};

// Keyed by the path string as given to open and park, so the same file reached by another spelling
// of its path is a different entry.
std::map<std::string, ParkedIndex>& parked() {
    static std::map<std::string, ParkedIndex> indexes;
    return indexes;
}

// How long a parked index with nothing unwritten stays usable by open. One holding unwritten pages
// is taken back at any age.
constexpr auto kParkedFor = std::chrono::milliseconds(200);

// The file is about to change under any index kept of it: let that go
// without writing it.
void forgetParked(const std::string& path) {
    // NtxIndex's destructor is defaulted and does not flush, so any pages the parked index held
    // unwritten are dropped with it.
    parked().erase(path);
}

// Describes a layout by its record length and each field's name, type, length, decimals and
// offset. open reuses a parked index only when this string is equal, because that index's KeyMaker
// was compiled against the layout.
std::string layoutSignature(const Layout& layout) {
    std::string sig = std::to_string(layout.recordLength);
    for (const FieldDef& f : layout.fields)
        sig += "|" + f.name + ":" + f.type + ":" + std::to_string(f.len) + ":" +
               std::to_string(f.dec) + ":" + std::to_string(f.offset);
    return sig;
}

}  // namespace

// Makes a number's key from what strOf gives for len and dec. Blanks become '0', so that keys
// compare as bytes in numeric order.
std::string numericKey(double v, int len, int dec) {
    std::string s = strOf(v, len, dec);
    bool negative = false;
    for (char& c : s) {
        if (c == ' ') {
            c = '0';
        } else if (c == '-') {
            c = '0';
            negative = true;
        }
    }
    // For a negative value each digit d becomes the byte 0x2C minus d: '0' gives 0x2C and '9'
    // gives 0x23, both below '0'. Negatives therefore sort before positives, and larger magnitudes
    // sort first. If strOf gives " -5" for len 3, the key is 0x2C 0x2C 0x27; -6 ends in 0x26 and
    // sorts before it.
    if (negative) {
        for (char& c : s)
            if (c >= '0' && c <= '9') c = static_cast<char>(0x2C - (c - '0'));
    }
    return s;
}

// ---- KeyMaker ---------------------------------------------------------------

Status KeyMaker::compile(const std::string& expr, const std::string& filter, const Layout& layout) {
    // The texts are kept whatever happens next: expr() and filter() return them, and the builder
    // writes them into a new header.
    std::string err;
    exprText_ = expr;
    filterText_ = filter;
    if (!key_.compile(expr, layout, &err)) return Status::error(XB_ERR_EXPR, err);
    numeric_ = false;
    keyDec_ = 0;
    // The key length and decimals come from the compiled expression. Char and Date keys are its
    // text; Num keys go through numericKey with these two figures.
    switch (key_.type()) {
        case ExprType::Char:
        case ExprType::Date:
            keyLen_ = key_.length();
            break;
        case ExprType::Num:
            numeric_ = true;
            keyLen_ = key_.length();
            keyDec_ = key_.decimals();
            break;
        case ExprType::Logical:
            return Status::error(XB_ERR_EXPR,
                                 "expression \"" + expr + "\" gives a logical value, not a key");
    }
    // Rejects zero-length keys and keys longer than kNtxMaxKey, the page format's limit.
    if (keyLen_ < 1 || keyLen_ > kNtxMaxKey)
        return Status::error(XB_ERR_EXPR,
                             "expression \"" + expr + "\" gives keys of an unsupported size");
    int copied = 0;
    // Copying is tried only for non-numeric keys that copyPieces can split into record bytes and
    // literal text. If the pieces' lengths do not add up to keyLen_, copies_ is false and key()
    // always evaluates the expression.
    copies_ = !numeric_ && key_.copyPieces(&pieces_);
    for (const ExprPiece& p : pieces_) copied += p.len;
    if (copied != keyLen_) copies_ = false;
    hasFilter_ = false;
    // An empty filter, or one of blanks alone, means no filter; hasFilter_ then stays false.
    size_t b = filter.find_first_not_of(' ');
    if (b != std::string::npos) {
        if (!filter_.compile(filter, layout, &err)) return Status::error(XB_ERR_EXPR, err);
        if (filter_.type() != ExprType::Logical)
            return Status::error(XB_ERR_EXPR,
                                 "filter \"" + filter + "\" is not a logical condition");
        hasFilter_ = true;
    }
    return Status::ok();
}

namespace {

// A number field's bytes are what STR of its value gives when they are a
// plain integer: blanks, an optional minus, then digits without a leading
// zero (a lone 0 without a minus aside). Blanks alone read as 0, which STR
// writes as "0", so they are not.
bool plainInteger(const char* p, int len) {
    int i = 0;
    while (i < len && p[i] == ' ') ++i;
    if (i == len) return false;
    const bool negative = p[i] == '-';
    if (negative && ++i == len) return false;
    // A leading zero is refused unless it is the last byte and there is no minus: "   0" passes,
    // while " -0" and " 07" do not.
    if (p[i] == '0' && (negative || i != len - 1)) return false;
    for (; i < len; ++i)
        if (p[i] < '0' || p[i] > '9') return false;
    return true;
}

}  // namespace

// Builds the key from pieces_ in order, either as literal text or as bytes at a record offset. It
// returns false so that the caller evaluates instead.
bool KeyMaker::copyKey(const char* record, char* out) const {
    for (const ExprPiece& p : pieces_) {
        const size_t n = static_cast<size_t>(p.len);
        if (!p.text.empty()) {
            std::memcpy(out, p.text.data(), n);
        } else {
            // A number field is copied only when its bytes are what STR would write; for any other
            // spelling the caller's expression path gives the key. out may be partly written at
            // that point, but key() overwrites all of it.
            if (p.number && !plainInteger(record + p.offset, p.len)) return false;
            std::memcpy(out, record + p.offset, n);
        }
        out += n;
    }
    return true;
}

// out must have room for keyLen() bytes, and every branch below writes exactly that many.
void KeyMaker::key(const char* record, char* out) const {
    // Most keys are bytes of the record as they stand; the rest (and numbers
    // written some other way) go through the expression.
    if (copies_ && copyKey(record, out)) return;
    if (numeric_) {
        std::string k = numericKey(key_.evalNumber(record), keyLen_, keyDec_);
        std::memcpy(out, k.data(), static_cast<size_t>(keyLen_));
        return;
    }
    std::string k;
    k.reserve(static_cast<size_t>(keyLen_));
    key_.evalText(record, &k);
    // Text shorter than the key is padded with blanks, and longer text is cut to keyLen_.
    k.resize(static_cast<size_t>(keyLen_), ' ');
    std::memcpy(out, k.data(), static_cast<size_t>(keyLen_));
}

// Turns text typed for a seek into key bytes. For a numeric key, text that parses as a number
// becomes the full numericKey.
std::string KeyMaker::seekKey(const std::string& text) const {
    if (numeric_) {
        double v = 0;
        if (parseNumber(text.data(), text.size(), &v)) return numericKey(v, keyLen_, keyDec_);
    }
    // Anything else is cut to the key length but not padded. seek compares only the bytes given,
    // so a shorter text finds the first key it is a prefix of.
    return text.size() > static_cast<size_t>(keyLen_) ? text.substr(0, static_cast<size_t>(keyLen_))
                                                      : text;
}

// ---- Pages --------------------------------------------------------------------

struct NtxIndex::Node : NtxEntries {
    // The page's byte offset in the file, which is also its key in nodes_.
    uint32_t off = 0;
    // Set by touch, and cleared only when writeNode succeeds.
    bool dirty = false;
    // Set by release: the page is on the free list, and load refuses it while it is cached.
    bool free = false;
    // Value of tick_ at the last use; maybeEvict drops the pages with the smallest values first.
    uint64_t lastUse = 0;
    // The index's list of changed pages, so that a flush need not look
    // through the whole cache.
    std::vector<uint32_t>* changed = nullptr;

    // Records the page in changed only on its first change since it was last written, so each
    // offset is listed there once per flush.
    void touch() {
        if (dirty) return;
        dirty = true;
        if (changed) changed->push_back(off);
    }

    // Leaves have all child pointers 0. A branch's child is never offset 0, because that offset is
    // the header.
    bool leaf() const { return child[0] == 0; }
    const char* key(int i, int k) const { return keys.data() + static_cast<size_t>(i) * k; }

    // The key and record go before the current entry i, and rightChild becomes child i+1, the
    // subtree of keys after the new one. A leaf passes 0.
    void insertAt(int i, const char* key, uint32_t r, uint32_t rightChild, int k) {
        keys.insert(keys.begin() + static_cast<long>(i) * k, key, key + k);
        rec.insert(rec.begin() + i, r);
        child.insert(child.begin() + i + 1, rightChild);
        ++n;
        touch();
    }
    // rightChild chooses which child beside entry i is removed with it: child i+1 when true, child
    // i when false.
    void eraseAt(int i, int k, bool rightChild) {
        keys.erase(keys.begin() + static_cast<long>(i) * k,
                   keys.begin() + static_cast<long>(i + 1) * k);
        rec.erase(rec.begin() + i);
        child.erase(child.begin() + i + (rightChild ? 1 : 0));
        --n;
        touch();
    }
    // Overwrites the key and record of entry i and leaves the children as they are.
    void setEntry(int i, const char* key, uint32_t r, int k) {
        std::memcpy(keys.data() + static_cast<size_t>(i) * k, key, static_cast<size_t>(k));
        rec[static_cast<size_t>(i)] = r;
        touch();
    }
};

NtxIndex::~NtxIndex() = default;

// Every damage report is XB_ERR_INDEX with the file's path.
Status NtxIndex::corrupt(const std::string& why) const {
    return Status::error(XB_ERR_INDEX, path_ + " is damaged: " + why);
}

// Opens the index at path for the given table layout. It reuses a parked index of the same file
// when it can, and otherwise reads the header into a new one.
Status NtxIndex::open(FileSystem* fs, const std::string& path, const Layout& layout, bool writable,
                      std::unique_ptr<NtxIndex>* out) {
    std::unique_ptr<File> file;
    bool readOnly = false;
    // Tries read-write when writable is set. If that fails, or writable is false, it opens
    // read-only provided the file exists, and readOnly records which mode it got.
    auto openFile = [&]() {
        Status s = Status::error(XB_ERR_OPEN, path);
        if (writable) s = fs->open(path, OpenMode::ReadWrite, &file);
        if (!s.isOk()) {
            if (!fs->exists(path)) return Status::error(XB_ERR_OPEN, "no such index file: " + path);
            s = fs->open(path, OpenMode::Read, &file);
            readOnly = true;
        }
        return s;
    };
    Status s = openFile();
    if (!s.isOk()) return s;
    const std::string sig = layoutSignature(layout);
    auto found = parked().find(path);
    if (found != parked().end()) {
        // The entry is taken out of the map in every case; one that is not reused is destroyed at
        // the end of this block.
        ParkedIndex p = std::move(found->second);
        parked().erase(found);
        std::string id;
        // same: the parked index used this FileSystem, and the file now open has the identity
        // recorded at parking.
        const bool same = p.index->fs_ == fs && file->identity(&id) && id == p.identity;
        const bool unwritten = p.index->unwritten();
        // The same file, untouched since: the index goes on where it stopped,
        // with its own open of the file. Pages it has not written yet are the
        // file's latest state, so it is taken at any age.
        if (same && p.index->readOnly_ == readOnly && p.index->layout_ == sig &&
            (unwritten || std::chrono::steady_clock::now() - p.when <= kParkedFor)) {
            p.index->epoch_ = nextEpoch();
            *out = std::move(p.index);
            return Status::ok();
        }
        // A parked index that cannot be reused as it is, but holds unwritten pages for this very
        // file, writes them first. The file is then opened again so that the new index reads the
        // written state.
        if (same && unwritten) {
            // Someone else opens it: it gets the file with every change in.
            s = p.index->flush();
            if (!s.isOk()) return s;
            file.reset();
            s = openFile();
            if (!s.isOk()) return s;
        }
    }
    std::unique_ptr<NtxIndex> x(new NtxIndex);
    x->fs_ = fs;
    x->path_ = path;
    x->file_ = std::move(file);
    x->readOnly_ = readOnly;
    x->layout_ = sig;
    // readHeader checks the file and compiles the key expression against layout; on any failure
    // the half-built index is destroyed here.
    s = x->readHeader(layout);
    if (!s.isOk()) return s;
    // Room for every page the cache may hold of this file, so that a walk
    // that reads them all never stops to rehash.
    x->nodes_.reserve(static_cast<size_t>(std::min<uint64_t>(kMaxNodes, x->fileSize_ / kNtxPage)));
    *out = std::move(x);
    return Status::ok();
}

// Validates the header page and loads its figures into the index. A few bad figures are repaired
// rather than refused.
Status NtxIndex::readHeader(const Layout& layout) {
    Status s = file_->size(&fileSize_);
    if (!s.isOk()) return s;
    // A valid file holds at least a header page and one tree page.
    if (fileSize_ < 2 * kNtxPage || fileSize_ % kNtxPage != 0)
        return corrupt("its size is not a whole number of pages");
    // Page offsets are 32-bit, so the file may be at most 4 GiB.
    if (fileSize_ > (uint64_t(1) << 32)) return corrupt("it is larger than an index can be");
    header_.assign(kNtxPage, '\0');
    size_t got = 0;
    s = file_->read(0, &header_[0], kNtxPage, &got);
    if (!s.isOk()) return s;
    if (got < kNtxPage) return corrupt("the header cannot be read");
    head_ = decodeNtxHeader(header_.data());
    const uint16_t sig = head_.signature;
    if (!ntx::knownSignature(sig)) return corrupt("unknown signature " + std::to_string(sig));
    root_ = head_.root;
    freeHead_ = head_.freeList;
    itemSize_ = head_.itemSize;
    int keyLen = head_.keySize;
    int keyDec = head_.keyDecimals;
    maxItems_ = head_.maxItems;
    half_ = head_.half;
    if (keyLen < 1 || keyLen > kNtxMaxKey || itemSize_ != keyLen + ntx::kItemOverhead)
        return corrupt("bad key size");
    if (maxItems_ < 2 || !NtxPageShape{keyLen, maxItems_}.fitsPage())
        return corrupt("bad number of keys per page");
    // A half outside 1..maxItems_ is replaced by maxItems_/2; fixUnderflow keeps non-root pages
    // from falling below it where it can.
    if (half_ < 1 || half_ > maxItems_) half_ = maxItems_ / 2;
    if (root_ == 0 || root_ % kNtxPage != 0 || root_ >= fileSize_) return corrupt("bad root page");
    // A free-list head that cannot be a page is dropped. Its pages are no longer reused, but the
    // tree itself is unaffected.
    if (freeHead_ % kNtxPage != 0 || freeHead_ >= fileSize_) freeHead_ = 0;
    // Only signatures that hasForCondition accepts carry a filter; all others compile with none.
    std::string filter = ntx::hasForCondition(sig) ? head_.forCondition : std::string();
    if (head_.unique != 0) return corrupt("unique indexes are not supported");
    if (head_.descending != 0) return corrupt("descending indexes are not supported");
    name_ = head_.tagName;
    // Without a name in the header, the file's base name without its extension is used, then
    // upper-cased: cust.ntx gives CUST.
    if (name_.empty()) {
        name_ = baseName(path_);
        size_t dot = name_.rfind('.');
        if (dot != std::string::npos) name_.resize(dot);
    }
    name_ = upperAscii(name_);
    s = keys_.compile(head_.expression, filter, layout);
    if (!s.isOk())
        return Status::error(XB_ERR_INDEX, path_ + " does not fit its table: " + s.message());
    // The key length and decimals the expression gives for this table must equal the header's.
    // Otherwise the keys on the pages would not be those the expression makes.
    if (keys_.keyLen() != keyLen || keys_.keyDec() != keyDec)
        return Status::error(XB_ERR_INDEX, path_ + " does not fit its table: its keys are " +
                                               std::to_string(keyLen) +
                                               " bytes, the expression gives " +
                                               std::to_string(keys_.keyLen()));
    return Status::ok();
}

// Returns the cached page at off, or reads and decodes it and caches it. A page marked free is
// refused even when it is cached.
Status NtxIndex::load(uint32_t off, std::shared_ptr<Node>* out) {
    auto it = nodes_.find(off);
    if (it != nodes_.end()) {
        if (it->second->free) return corrupt("a page on the free list is part of the tree");
        it->second->lastUse = ++tick_;
        *out = it->second;
        return Status::ok();
    }
    // Offset 0 is the header and never a tree page.
    if (off == 0 || off % kNtxPage != 0 || off + uint64_t(kNtxPage) > fileSize_)
        return corrupt("page offset " + std::to_string(off) + " is outside the file");
    // A walk along the leaves of a tree built in one go meets its pages in
    // the order of the file: past a few such misses in a row, read ahead.
    const bool along = lastMiss_ != 0 && off > lastMiss_ && off - lastMiss_ <= 2 * kNtxPage;
    lastMiss_ = off;
    missRun_ = along ? missRun_ + 1 : 0;
    if (missRun_ >= 2) readAhead(off + kNtxPage);
    char page[kNtxPage];
    size_t got = 0;
    Status s = file_->read(off, page, kNtxPage, &got);
    if (!s.isOk()) return s;
    if (got < kNtxPage) return corrupt("page " + std::to_string(off) + " cannot be read");
    auto n = std::make_shared<Node>();
    n->off = off;
    // Every page points at the index's changed list, so that touch can record it there.
    n->changed = changed_.get();
    const std::string at = std::to_string(off);
    // Any fault reported for the page returns before the page is cached, so a damaged page is
    // never kept.
    switch (decodeNtxPage(page, shape(), off, fileSize_, n.get())) {
        case NtxPageFault::None:
            break;
        case NtxPageFault::TooManyKeys:
            return corrupt("page " + at + " holds too many keys");
        case NtxPageFault::ItemOutsidePage:
            return corrupt("page " + at + " has an item outside the page");
        case NtxPageFault::ChildOutsideFile:
            return corrupt("page " + at + " points outside the file");
        case NtxPageFault::MixedLeafAndBranch:
            return corrupt("page " + at + " mixes leaf and branch items");
        case NtxPageFault::EmptyBranch:
            return corrupt("branch page " + at + " has no keys");
    }
    n->lastUse = ++tick_;
    nodes_[off] = n;
    *out = std::move(n);
    return Status::ok();
}

// Reads up to 32 pages from from in one call. A read that fails or comes back short only means
// fewer pages are cached.
void NtxIndex::readAhead(uint32_t from) {
    constexpr uint32_t kPages = 32;
    if (from >= fileSize_) return;
    const uint32_t pages =
        static_cast<uint32_t>(std::min<uint64_t>(kPages, (fileSize_ - from) / kNtxPage));
    std::vector<char> buf(static_cast<size_t>(pages) * kNtxPage);
    size_t got = 0;
    if (!file_->read(from, buf.data(), buf.size(), &got).isOk()) return;
    // Only pages that read cleanly are kept; any other is met, and
    // reported, when the tree leads to it.
    for (uint32_t i = 0; i < pages && (i + 1) * size_t(kNtxPage) <= got; ++i) {
        const uint32_t off = from + i * kNtxPage;
        // Pages that are already cached are kept as they are, because they may hold changes not
        // yet written.
        if (nodes_.count(off) != 0) continue;
        auto n = std::make_shared<Node>();
        n->off = off;
        n->changed = changed_.get();
        if (decodeNtxPage(buf.data() + size_t(i) * kNtxPage, shape(), off, fileSize_, n.get()) !=
            NtxPageFault::None)
            continue;
        n->lastUse = ++tick_;
        nodes_[off] = std::move(n);
    }
    // Counts the read-ahead as a miss at its last page, so a walk continuing just past it stays
    // along.
    lastMiss_ = from + (pages - 1) * kNtxPage;
}

// Shrinks the cache once it holds more than kMaxNodes pages. It is called only at the start of
// walks and changes, while no page pointer is held.
Status NtxIndex::maybeEvict() {
    if (nodes_.size() <= kMaxNodes) return Status::ok();
    // The epoch moves first: a cursor's remembered leaf may be a page about to be erased, and the
    // epoch check keeps the cursor from using it.
    epoch_ = nextEpoch();
    // Changed pages are written only once they fill half the cache, so that
    // a run of changes writes each page once rather than at every eviction.
    // A failed write keeps them cached, and fails the operation that wanted
    // the room: the tag may now be out of step with its table.
    if (changed_->size() > kMaxNodes / 2) {
        Status s = flush();
        if (!s.isOk()) return s;
    }
    // Only clean pages can be dropped; dropping a dirty one would lose its changes.
    std::vector<std::pair<uint64_t, uint32_t>> ages;
    for (auto& e : nodes_)
        if (!e.second->dirty) ages.emplace_back(e.second->lastUse, e.first);
    // Down to three quarters of the cache: evictions stay rare.
    size_t drop = std::min(ages.size(), nodes_.size() - kMaxNodes * 3 / 4);
    std::nth_element(ages.begin(), ages.begin() + static_cast<long>(drop), ages.end());
    for (size_t i = 0; i < drop; ++i) nodes_.erase(ages[i].second);
    return Status::ok();
}

// True while the header or any page listed in changed_ is still dirty.
bool NtxIndex::unwritten() const {
    if (headerDirty_) return true;
    for (uint32_t off : *changed_) {
        auto it = nodes_.find(off);
        if (it != nodes_.end() && it->second->dirty) return true;
    }
    return false;
}

// Parking needs the file's identity, so that a reopening can check it finds the same file.
bool NtxIndex::canPark() {
    std::string id;
    return file_ && file_->identity(&id);
}

// Keeps x for a reopening of its path; x is destroyed when it cannot be kept.
void NtxIndex::park(std::unique_ptr<NtxIndex> x) {
    if (!x || !x->file_) return;
    x->beforeWrite_ = nullptr;  // it belonged to the table being closed
    x->writing_ = false;
    std::string id;
    // An index with nothing cached and nothing unwritten saves nothing by being kept, so it is
    // destroyed instead.
    if (!x->file_->identity(&id) || (x->nodes_.empty() && !x->unwritten())) return;
    auto& all = parked();
    const std::string path = x->path_;
    // Replaces, and so destroys, any index parked under this path before.
    all[path] = {id, std::chrono::steady_clock::now(), std::move(x)};
    // Only the last few that hold nothing unwritten: each holds a whole page
    // cache. The others wait for their reopening or for the end of the work.
    for (;;) {
        size_t kept = 0;
        auto oldest = all.end();
        for (auto it = all.begin(); it != all.end(); ++it) {
            if (it->second.index->unwritten()) continue;
            ++kept;
            if (oldest == all.end() || it->second.when < oldest->second.when) oldest = it;
        }
        // While more than eight entries hold nothing unwritten, the one parked longest ago goes.
        // Entries with unwritten pages are neither counted nor dropped.
        if (kept <= 8) break;
        all.erase(oldest);
    }
}

// Writes out and removes whatever is parked under path; when nothing is parked it succeeds at
// once.
Status writeKeptIndex(const std::string& path) {
    auto found = parked().find(path);
    if (found == parked().end()) return Status::ok();
    ParkedIndex p = std::move(found->second);
    parked().erase(found);
    return p.index->flushKept(p.identity);
}

// Writes the parked pages only if the file still has the identity it had at parking.
Status NtxIndex::flushKept(const std::string& identity) {
    if (!unwritten()) return Status::ok();
    // Only into the file as it was left: a file changed by anyone else in
    // the meantime no longer matches the pages.
    std::string id;
    if (!file_->identity(&id) || id != identity)
        return Status::error(XB_ERR_INDEX, path_ + " changed while its pages were kept");
    return flush();
}

// Must precede any change to pages or header: it refuses read-only indexes and drops any parked
// copy of this path.
Status NtxIndex::markWriting() {
    if (readOnly_) return Status::error(XB_ERR_WRITE, path_ + " is read-only");
    forgetParked(path_);
    // beforeWrite_ is called once per run of writes. writing_ stays set until flush finishes or
    // finds nothing to write.
    if (!writing_ && beforeWrite_) {
        Status s = beforeWrite_();
        if (!s.isOk()) return s;
    }
    writing_ = true;
    return Status::ok();
}

// Takes the head of the free list if there is one, and otherwise a new page at the end of the
// file.
Status NtxIndex::allocate(std::shared_ptr<Node>* out) {
    uint32_t off = 0;
    if (freeHead_ != 0) {
        // The link to the next free page sits in the child pointer of the
        // item that the page's first offset-table entry names.
        off = freeHead_;
        uint32_t next = 0;
        auto it = nodes_.find(off);
        // A page freed in this session is still cached, with its link in child[0]; otherwise the
        // link is read from the page on disk with ntxFreeLink.
        if (it != nodes_.end() && it->second->free) {
            next = it->second->child[0];
        } else {
            char page[kNtxPage];
            size_t got = 0;
            Status s = file_->read(off, page, kNtxPage, &got);
            if (!s.isOk()) return s;
            if (got == kNtxPage) next = ntxFreeLink(page);
        }
        // A link that is not page-aligned, lies past the file or points to its own page ends the
        // list instead of being followed.
        if (next % kNtxPage != 0 || next >= fileSize_ || next == off) next = 0;
        freeHead_ = next;
        headerDirty_ = true;
    } else {
        // The new page's offset must still fit in 32 bits.
        if (fileSize_ + kNtxPage > (uint64_t(1) << 32))
            return Status::error(XB_ERR_WRITE, path_ + " is full");
        // The new page lies at the old end of the file. fileSize_ grows now; the file itself grows
        // only when flush writes the page.
        off = static_cast<uint32_t>(fileSize_);
        fileSize_ += kNtxPage;
    }
    auto n = std::make_shared<Node>();
    n->off = off;
    n->changed = changed_.get();
    // No keys and a single child pointer of 0: an empty leaf, which the caller fills in.
    n->child.assign(1, 0);
    // Dirty from the start, so flush writes it even if nothing more changes.
    n->touch();
    n->lastUse = ++tick_;
    nodes_[off] = n;
    *out = std::move(n);
    return Status::ok();
}

// Puts n at the head of the free list. The caller must already have unlinked it from the tree.
void NtxIndex::release(const std::shared_ptr<Node>& n) {
    n->free = true;
    n->n = 0;
    n->keys.clear();
    n->rec.clear();
    // The free-list link goes in child[0], the slot allocate reads back from the cache.
    n->child.assign(1, freeHead_);
    n->touch();
    freeHead_ = n->off;
    headerDirty_ = true;
    // Kept in the cache, so allocate finds the link there and load reports the page if the tree
    // still reaches it.
    nodes_[n->off] = n;
}

// Encodes the page and writes it at its offset.
Status NtxIndex::writeNode(Node& n) {
    char page[kNtxPage];
    encodeNtxPage(n, shape(), page);
    Status s = file_->write(n.off, page, kNtxPage);
    // Set whether or not the write succeeded, so the next sync is not skipped.
    unsynced_ = true;
    // On failure the page stays dirty and stays listed in changed_, so a later flush tries it
    // again.
    if (s.isOk()) n.dirty = false;
    return s;
}

Status NtxIndex::writeHeader() {
    // Each header write counts one more update; changeFigures reports this count.
    ++head_.updates;
    head_.root = root_;
    head_.freeList = freeHead_;
    encodeNtxHeader(head_, &header_[0]);
    Status s = file_->write(0, header_.data(), kNtxPage);
    unsynced_ = true;
    if (s.isOk()) headerDirty_ = false;
    return s;
}

// Appends the file size, root, free-list head and update count, the figures a group's stamp of a
// tag is made from.
void NtxIndex::changeFigures(std::vector<uint64_t>* out) const {
    out->push_back(fileSize_);
    out->push_back(root_);
    out->push_back(freeHead_);
    // The count as it stands once what is held unwritten is written, so
    // that a file's figures do not depend on when that happens.
    out->push_back(static_cast<uint16_t>(head_.updates + (unwritten() ? 1 : 0)));
}

// Syncs only when something was written since the last successful sync.
Status NtxIndex::sync() {
    if (!unsynced_) return Status::ok();
    Status s = file_->sync();
    if (s.isOk()) unsynced_ = false;
    return s;
}

// Writes every dirty page and then the header. It leaves the run of writes closed, so the next
// change calls beforeWrite_ again.
Status NtxIndex::flush() {
    std::vector<Node*> dirty;
    for (uint32_t off : *changed_) {
        auto it = nodes_.find(off);
        if (it != nodes_.end() && it->second->dirty) dirty.push_back(it->second.get());
    }
    // Nothing to write: the run of writes is over.
    if (dirty.empty() && !headerDirty_) {
        writing_ = false;
        return Status::ok();
    }
    // markWriting comes before the first byte is written, so beforeWrite_ has run and a read-only
    // index fails without writing anything.
    Status s = markWriting();
    if (!s.isOk()) return s;
    // Sorting by offset makes the writes move forward through the file.
    std::sort(dirty.begin(), dirty.end(),
              [](const Node* a, const Node* b) { return a->off < b->off; });
    for (Node* n : dirty) {
        s = writeNode(*n);
        if (!s.isOk()) return s;
    }
    // Cleared only once every page is written; a failed write has already returned above with
    // changed_ intact.
    changed_->clear();
    // The header's count of updates goes up with every change, so that an
    // older copy of the file is told from this one.
    if (headerDirty_ || !dirty.empty()) {
        s = writeHeader();
        if (!s.isOk()) return s;
    }
    writing_ = false;
    return Status::ok();
}

// Drops the whole cache and rereads size and header from the file, so the index sees what another
// writer left there. Its own changes are written first.
Status NtxIndex::refresh() {
    Status s = flush();
    if (!s.isOk()) return s;
    // Cursors must not use remembered pages after the cache is cleared.
    epoch_ = nextEpoch();
    nodes_.clear();
    s = file_->size(&fileSize_);
    if (!s.isOk()) return s;
    size_t got = 0;
    std::string h(kNtxPage, '\0');
    s = file_->read(0, &h[0], kNtxPage, &got);
    if (!s.isOk()) return s;
    if (got < kNtxPage) return corrupt("the header cannot be read");
    NtxHeader head = decodeNtxHeader(h.data());
    uint32_t root = head.root;
    // The root is checked before any figure is replaced, so a bad header leaves the old figures;
    // the cache is already empty by then.
    if (root == 0 || root % kNtxPage != 0 || root >= fileSize_) return corrupt("bad root page");
    header_ = h;
    head_ = head;
    root_ = root;
    freeHead_ = head.freeList;
    if (freeHead_ % kNtxPage != 0 || freeHead_ >= fileSize_) freeHead_ = 0;
    return Status::ok();
}

// ---- Navigation ---------------------------------------------------------------

namespace {

// Index of the first entry of n at or after the target.
int lowerBound(const NtxIndex::Node& n, int k, const char* key, size_t len, bool useRec,
               uint32_t rec) {
    // Binary search over entries ordered by key, then record. With useRec false only the first len
    // bytes count: for AB/1, AB/5 and AC/2, seeking AB with rec 3 gives index 1, and without a
    // record gives 0.
    int lo = 0, hi = n.n;
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        int c = std::memcmp(n.key(mid, k), key, len);
        bool atOrAfter = c > 0 || (c == 0 && (!useRec || n.rec[static_cast<size_t>(mid)] >= rec));
        if (atOrAfter) {
            hi = mid;
        } else {
            lo = mid + 1;
        }
    }
    return lo;
}

}  // namespace

// Pushes a step for each page along the first children, ending at index 0 of the leftmost leaf.
Status NtxIndex::descendLeft(NtxCursor* c, uint32_t off) {
    for (;;) {
        if (c->path.size() > static_cast<size_t>(kMaxDepth)) return corrupt("the tree is too deep");
        std::shared_ptr<Node> n;
        Status s = load(off, &n);
        if (!s.isOk()) return s;
        c->path.push_back({off, 0});
        if (n->leaf()) {
            if (n->n == 0) {
                if (c->path.size() == 1) {  // an empty index
                    c->path.clear();
                    return Status::ok();
                }
                return corrupt("leaf page " + std::to_string(off) + " is empty");
            }
            return Status::ok();
        }
        // Each branch step keeps index 0, the child descended into.
        off = n->child[0];
    }
}

// Each branch step stands at index n, its last child, and the leaf step at its last key.
Status NtxIndex::descendRight(NtxCursor* c, uint32_t off) {
    for (;;) {
        if (c->path.size() > static_cast<size_t>(kMaxDepth)) return corrupt("the tree is too deep");
        std::shared_ptr<Node> n;
        Status s = load(off, &n);
        if (!s.isOk()) return s;
        if (n->leaf()) {
            if (n->n == 0) {
                // An empty root leaf is an empty index; the path stays empty and the cursor is not
                // valid.
                if (c->path.empty()) return Status::ok();
                return corrupt("leaf page " + std::to_string(off) + " is empty");
            }
            c->path.push_back({off, n->n - 1});
            return Status::ok();
        }
        c->path.push_back({off, n->n});
        off = n->child[static_cast<size_t>(n->n)];
    }
}

// Eviction runs before the path is cleared and rebuilt, so no page this walk loads is dropped
// under it.
Status NtxIndex::firstImpl(NtxCursor* c) {
    Status s = maybeEvict();
    if (!s.isOk()) return s;
    c->path.clear();
    c->steps = 0;
    c->leaf = nullptr;
    return descendLeft(c, root_);
}

Status NtxIndex::lastImpl(NtxCursor* c) {
    Status s = maybeEvict();
    if (!s.isOk()) return s;
    c->path.clear();
    c->steps = 0;
    c->leaf = nullptr;
    return descendRight(c, root_);
}

// Moves the cursor from the end of a leaf to the next entry in order, which is in an ancestor.
Status NtxIndex::ascendNext(NtxCursor* c) {
    // Leave exhausted pages until an ancestor has a key after the child we came from.
    c->path.pop_back();
    while (!c->path.empty()) {
        std::shared_ptr<Node> p;
        Status s = load(c->path.back().page, &p);
        if (!s.isOk()) return s;
        // A branch step's index names the child descended into. While it is below n, key index is
        // the next entry in order, and the cursor stops on it.
        if (c->path.back().index < p->n) return Status::ok();
        c->path.pop_back();
    }
    // An empty path means the cursor has passed the last key and is no longer valid.
    return Status::ok();
}

Status NtxIndex::nextImpl(NtxCursor* c) {
    if (!c->valid()) return Status::ok();
    // No file of this size can hold more entries than its pages times maxItems_ + 1, so more steps
    // than that mean the walk is revisiting pages.
    if (++c->steps > (fileSize_ / kNtxPage) * static_cast<uint64_t>(maxItems_ + 1))
        return corrupt("its pages form a loop");
    // Fast path: currentRec left a pointer to this leaf, and no change or eviction has moved the
    // epoch since.
    if (c->leaf != nullptr && c->epoch == epoch_) {
        const Node* leaf = static_cast<const Node*>(c->leaf);
        if (c->path.back().index + 1 < leaf->n) {
            ++c->path.back().index;
            return Status::ok();
        }
    }
    c->leaf = nullptr;
    std::shared_ptr<Node> n;
    Status s = load(c->path.back().page, &n);
    if (!s.isOk()) return s;
    int i = c->path.back().index;
    // From branch entry i, the next entry is the leftmost one under child i+1.
    if (!n->leaf()) {
        c->path.back().index = i + 1;
        return descendLeft(c, n->child[static_cast<size_t>(i + 1)]);
    }
    if (i + 1 < n->n) {
        c->path.back().index = i + 1;
        return Status::ok();
    }
    return ascendNext(c);
}

// Steps to the next entry of the remembered leaf without loading anything. It returns false when
// it cannot, and the caller then calls next.
bool NtxIndex::stepInLeaf(NtxCursor* c, uint32_t* rec) {
    const Node* leaf = static_cast<const Node*>(c->leaf);
    const int i = c->path.back().index + 1;
    // Also false when the remembered leaf is not the path's page.
    if (i >= leaf->n || leaf->off != c->path.back().page) return false;
    if (++c->steps > (fileSize_ / kNtxPage) * static_cast<uint64_t>(maxItems_ + 1)) return false;
    c->path.back().index = i;
    *rec = leaf->rec[static_cast<size_t>(i)];
    return true;
}

// Mirrors nextImpl without the fast path, and drops the remembered leaf.
Status NtxIndex::prevImpl(NtxCursor* c) {
    if (!c->valid()) return Status::ok();
    c->leaf = nullptr;
    if (++c->steps > (fileSize_ / kNtxPage) * static_cast<uint64_t>(maxItems_ + 1))
        return corrupt("its pages form a loop");
    std::shared_ptr<Node> n;
    Status s = load(c->path.back().page, &n);
    if (!s.isOk()) return s;
    int i = c->path.back().index;
    // From branch entry i, the previous entry is the rightmost one under child i, and this step
    // keeps index i, the child it descends into.
    if (!n->leaf()) return descendRight(c, n->child[static_cast<size_t>(i)]);
    if (i > 0) {
        c->path.back().index = i - 1;
        return Status::ok();
    }
    c->path.pop_back();
    // Climbing up, a branch step with index j > 0 came from child j, whose predecessor is key j-1;
    // index 0 means climbing on.
    while (!c->path.empty()) {
        if (c->path.back().index > 0) {
            --c->path.back().index;
            return Status::ok();
        }
        c->path.pop_back();
    }
    return Status::ok();
}

Status NtxIndex::seekImpl(NtxCursor* c, const char* key, size_t len, bool useRec, uint32_t rec) {
    Status evicted = maybeEvict();
    if (!evicted.isOk()) return evicted;
    c->path.clear();
    c->steps = 0;
    c->leaf = nullptr;
    const int k = keys_.keyLen();
    // A key longer than the index's is compared on its first keyLen bytes.
    if (len > static_cast<size_t>(k)) len = static_cast<size_t>(k);
    uint32_t off = root_;
    for (;;) {
        if (c->path.size() > static_cast<size_t>(kMaxDepth)) return corrupt("the tree is too deep");
        std::shared_ptr<Node> n;
        Status s = load(off, &n);
        if (!s.isOk()) return s;
        // On a branch, j is both the child to follow and the position of the first key not before
        // the target.
        int j = lowerBound(*n, k, key, len, useRec, rec);
        c->path.push_back({off, j});
        if (n->leaf()) {
            if (j < n->n) return Status::ok();
            // When j equals n in a leaf, every key there is before the target. The next entry is
            // the separator in the nearest ancestor that has one, or there is none.
            return ascendNext(c);
        }
        off = n->child[static_cast<size_t>(j)];
    }
}

// A cursor that met a damaged page stands nowhere: a half-made path must
// never be walked on.
static Status settle(NtxCursor* c, Status s) {
    if (!s.isOk()) {
        c->path.clear();
        c->leaf = nullptr;
    }
    return s;
}

Status NtxIndex::first(NtxCursor* c) {
    return settle(c, firstImpl(c));
}
Status NtxIndex::last(NtxCursor* c) {
    return settle(c, lastImpl(c));
}
Status NtxIndex::next(NtxCursor* c) {
    return settle(c, nextImpl(c));
}
Status NtxIndex::prev(NtxCursor* c) {
    return settle(c, prevImpl(c));
}
Status NtxIndex::seek(NtxCursor* c, const char* key, size_t len, bool useRec, uint32_t rec) {
    return settle(c, seekImpl(c, key, len, useRec, rec));
}

// Loads the page again if it was evicted, and returns all keyLen bytes of the key, padding
// included.
Status NtxIndex::current(const NtxCursor& c, std::string* key, uint32_t* rec) {
    std::shared_ptr<Node> n;
    Status s = load(c.path.back().page, &n);
    if (!s.isOk()) return s;
    int i = c.path.back().index;
    if (i < 0 || i >= n->n) return corrupt("lost position");
    const int k = keys_.keyLen();
    key->assign(n->key(i, k), static_cast<size_t>(k));
    *rec = n->rec[static_cast<size_t>(i)];
    return Status::ok();
}

// Like current, but for the record alone. It remembers the leaf so that later calls and steps can
// skip the lookup.
Status NtxIndex::currentRec(NtxCursor* c, uint32_t* rec) {
    const int i = c->path.back().index;
    if (c->leaf != nullptr && c->epoch == epoch_) {
        const Node* leaf = static_cast<const Node*>(c->leaf);
        // The index and page checks keep a stale path from reading past the leaf or from another
        // page.
        if (i >= 0 && i < leaf->n && leaf->off == c->path.back().page) {
            *rec = leaf->rec[static_cast<size_t>(i)];
            return Status::ok();
        }
    }
    std::shared_ptr<Node> n;
    Status s = load(c->path.back().page, &n);
    if (!s.isOk()) return s;
    if (i < 0 || i >= n->n) return corrupt("lost position");
    *rec = n->rec[static_cast<size_t>(i)];
    // The page stays cached until epoch_ moves on.
    c->leaf = n->leaf() ? n.get() : nullptr;
    c->epoch = epoch_;
    return Status::ok();
}

// Finds the entry with exactly this key and record; c then stands on it when found.
Status NtxIndex::find(NtxCursor* c, const char* key, uint32_t rec, bool* found) {
    const size_t k = static_cast<size_t>(keys_.keyLen());
    // First it tries the exact place for the key and record, which is right whenever equal keys
    // are stored in record order.
    Status s = seek(c, key, k, true, rec);
    if (!s.isOk()) return s;
    std::string cur;
    uint32_t r = 0;
    if (c->valid()) {
        s = current(*c, &cur, &r);
        if (!s.isOk()) return s;
        if (r == rec && std::memcmp(cur.data(), key, k) == 0) {
            *found = true;
            return Status::ok();
        }
    }
    // Files from other writers may keep equal keys out of record order: look
    // through the run of equal keys before giving up.
    NtxCursor scan;
    s = seek(&scan, key, k, false, 0);
    while (s.isOk() && scan.valid()) {
        s = current(scan, &cur, &r);
        if (!s.isOk() || std::memcmp(cur.data(), key, k) != 0) break;
        if (r == rec) {
            *c = scan;
            *found = true;
            return Status::ok();
        }
        s = next(&scan);
    }
    // A damaged page met during the scan is reported, not taken as a missing entry.
    if (!s.isOk()) return s;
    *found = false;
    return Status::ok();
}

// ---- Changes ------------------------------------------------------------------

Status NtxIndex::insert(const char* key, uint32_t rec) {
    // Adds key and record, splitting full pages up to the root as needed.
    Status s = markWriting();
    if (!s.isOk()) return s;
    // The epoch moves before any page changes, so cursors drop their remembered leaf pointers.
    epoch_ = nextEpoch();
    // Room is made before the descent. Nothing after it evicts, so the pages held in nodes stay
    // cached.
    s = maybeEvict();
    if (!s.isOk()) return s;
    const int k = keys_.keyLen();
    std::vector<NtxCursor::Step> path;
    std::vector<std::shared_ptr<Node>> nodes;
    uint32_t off = root_;
    for (;;) {
        if (path.size() > static_cast<size_t>(kMaxDepth)) return corrupt("the tree is too deep");
        std::shared_ptr<Node> n;
        s = load(off, &n);
        if (!s.isOk()) return s;
        // Key and then record order, so an equal key goes after those with smaller record numbers.
        int j = lowerBound(*n, k, key, static_cast<size_t>(k), true, rec);
        path.push_back({off, j});
        nodes.push_back(n);
        if (n->leaf()) break;
        off = n->child[static_cast<size_t>(j)];
    }
    // Insert into the leaf; split full pages on the way up, each sending its
    // middle entry to its parent.
    std::string upKey(key, static_cast<size_t>(k));
    uint32_t upRec = rec, upChild = 0;
    for (size_t level = path.size(); level-- > 0;) {
        Node& n = *nodes[level];
        // At the leaf upChild is 0; above it, upChild is the new right page, the child after the
        // key sent up.
        n.insertAt(path[level].index, upKey.data(), upRec, upChild, k);
        if (n.n <= maxItems_) return Status::ok();
        std::shared_ptr<Node> right;
        s = allocate(&right);
        if (!s.isOk()) return s;
        // Each page holds maxItems_ + 1 entries here. With maxItems_ 4, n is 5: entries 0 and 1
        // stay, entry 2 goes up, and entries 3 and 4 move right.
        int mid = n.n / 2;
        upKey.assign(n.key(mid, k), static_cast<size_t>(k));
        upRec = n.rec[static_cast<size_t>(mid)];
        right->n = n.n - mid - 1;
        right->keys.assign(n.keys.begin() + static_cast<long>(mid + 1) * k, n.keys.end());
        right->rec.assign(n.rec.begin() + mid + 1, n.rec.end());
        right->child.assign(n.child.begin() + mid + 1, n.child.end());
        n.n = mid;
        n.keys.resize(static_cast<size_t>(mid) * k);
        n.rec.resize(static_cast<size_t>(mid));
        n.child.resize(static_cast<size_t>(mid) + 1);
        upChild = right->off;
        // The root itself split: a new root holds the one middle entry over the two halves, and
        // the header must be rewritten.
        if (level == 0) {
            std::shared_ptr<Node> root;
            s = allocate(&root);
            if (!s.isOk()) return s;
            root->n = 1;
            root->keys.assign(upKey.begin(), upKey.end());
            root->rec.assign(1, upRec);
            root->child = {n.off, right->off};
            root_ = root->off;
            headerDirty_ = true;
        }
    }
    return Status::ok();
}

// Removes the entry with this key and record, if there is one.
Status NtxIndex::remove(const char* key, uint32_t rec) {
    Status s = markWriting();
    if (!s.isOk()) return s;
    epoch_ = nextEpoch();
    NtxCursor c;
    bool found = false;
    s = find(&c, key, rec, &found);
    // A key and record that are not in the index are no error, and nothing changes.
    if (!s.isOk() || !found) return s;
    const int k = keys_.keyLen();
    std::vector<NtxCursor::Step> path = c.path;
    std::shared_ptr<Node> n;
    s = load(path.back().page, &n);
    if (!s.isOk()) return s;
    int i = path.back().index;
    if (n->leaf()) {
        n->eraseAt(i, k, false);
    } else {
        // Replace the entry by its predecessor, the last entry of the left subtree.
        NtxCursor left;
        left.path = path;
        // left.path starts with the branch step at index i, so it leads from the root through
        // child i to the predecessor's leaf, as fixUnderflow needs.
        s = descendRight(&left, n->child[static_cast<size_t>(i)]);
        if (!s.isOk()) return s;
        std::shared_ptr<Node> leaf;
        s = load(left.path.back().page, &leaf);
        if (!s.isOk()) return s;
        int li = left.path.back().index;
        n->setEntry(i, leaf->key(li, k), leaf->rec[static_cast<size_t>(li)], k);
        // The emptied leaf slot is what may now be short, so the repair starts from that leaf.
        leaf->eraseAt(li, k, false);
        path = left.path;
    }
    return fixUnderflow(path, path.size() - 1);
}

// Restores page fill from path[level] upward after a removal. path must hold, for each branch, the
// index of the child it leads through.
Status NtxIndex::fixUnderflow(std::vector<NtxCursor::Step>& path, size_t level) {
    const int k = keys_.keyLen();
    for (;;) {
        std::shared_ptr<Node> n;
        Status s = load(path[level].page, &n);
        if (!s.isOk()) return s;
        if (level == 0) {
            // A root branch left without keys has one child, which becomes the root; the old root
            // page is freed.
            if (n->n == 0 && !n->leaf()) {
                root_ = n->child[0];
                headerDirty_ = true;
                release(n);
            }
            return Status::ok();
        }
        // half_ is the least a non-root page should hold.
        if (n->n >= half_) return Status::ok();
        std::shared_ptr<Node> p, left, right;
        s = load(path[level - 1].page, &p);
        if (!s.isOk()) return s;
        // The parent step's index is the child the path went through, so the neighbours are
        // children ci-1 and ci+1.
        int ci = path[level - 1].index;
        if (ci > 0) {
            s = load(p->child[static_cast<size_t>(ci - 1)], &left);
            if (!s.isOk()) return s;
        }
        if (ci < p->n) {
            s = load(p->child[static_cast<size_t>(ci + 1)], &right);
            if (!s.isOk()) return s;
        }
        // Merge two neighbours with the separator between them, or borrow one entry.
        auto merge = [&](const std::shared_ptr<Node>& a, const std::shared_ptr<Node>& b, int sep) {
            // a takes the separator and then all of b's keys, records and children. b's first
            // child lands after a's last child, below the separator.
            a->keys.insert(a->keys.end(), p->key(sep, k), p->key(sep, k) + k);
            a->rec.push_back(p->rec[static_cast<size_t>(sep)]);
            a->keys.insert(a->keys.end(), b->keys.begin(), b->keys.end());
            a->rec.insert(a->rec.end(), b->rec.begin(), b->rec.end());
            a->child.insert(a->child.end(), b->child.begin(), b->child.end());
            a->n += 1 + b->n;
            a->touch();
            // The parent loses the separator and the child after it, the pointer to b.
            p->eraseAt(sep, k, true);
            release(b);
        };
        // With maxItems_ 4, a left neighbour of 2 keys and a page of 1 give 2 + 1 + 1 = 4, which
        // fits, so the two merge.
        if (left && left->n + n->n + 1 <= maxItems_) {
            merge(left, n, ci - 1);
        } else if (right && n->n + right->n + 1 <= maxItems_) {
            merge(n, right, ci);
        } else if (left && left->n > n->n) {
            int last = left->n - 1;
            n->keys.insert(n->keys.begin(), p->key(ci - 1, k), p->key(ci - 1, k) + k);
            n->rec.insert(n->rec.begin(), p->rec[static_cast<size_t>(ci - 1)]);
            // left's last child moves over as n's first, keeping the keys under it between the new
            // separator and n's old first key.
            n->child.insert(n->child.begin(), left->child[static_cast<size_t>(left->n)]);
            ++n->n;
            n->touch();
            p->setEntry(ci - 1, left->key(last, k), left->rec[static_cast<size_t>(last)], k);
            left->eraseAt(last, k, true);
            return Status::ok();
        } else if (right && right->n > n->n) {
            n->keys.insert(n->keys.end(), p->key(ci, k), p->key(ci, k) + k);
            n->rec.push_back(p->rec[static_cast<size_t>(ci)]);
            // right's first child moves over as n's last child, before right loses key 0 and that
            // child.
            n->child.push_back(right->child[0]);
            ++n->n;
            n->touch();
            p->setEntry(ci, right->key(0, k), right->rec[0], k);
            right->eraseAt(0, k, false);
            return Status::ok();
        } else {
            return Status::ok();  // a lone short page: still a valid tree
        }
        // After a merge the parent holds one key fewer and may now be short itself, so the loop
        // repeats one level up.
        --level;
    }
}

// ---- Verification -----------------------------------------------------------

Status NtxIndex::verifyNode(uint32_t off, int depth, int* leafDepth,
                            std::unordered_set<uint32_t>* seen,
                            std::vector<std::pair<std::string, uint32_t>>* entries,
                            std::string* problems) {
    // Walks the subtree at off, collecting its entries in order and noting uneven leaves and empty
    // leaves in problems. Damaged pages end the walk with an error.
    if (depth > kMaxDepth) return corrupt("the tree is too deep");
    // A page reached a second time means pages are shared or form a loop.
    if (!seen->insert(off).second)
        return corrupt("page " + std::to_string(off) + " is reached twice");
    std::shared_ptr<Node> n;
    Status s = load(off, &n);
    if (!s.isOk()) return s;
    const int k = keys_.keyLen();
    if (n->leaf()) {
        if (*leafDepth < 0) *leafDepth = depth;
        if (*leafDepth != depth) problems->append(path_ + ": leaves at different depths\n");
        if (n->n == 0 && depth > 0)
            problems->append(path_ + ": empty leaf page " + std::to_string(off) + "\n");
    }
    // In-order walk: child i, then key i, so entries come out in tree order.
    for (int i = 0; i <= n->n; ++i) {
        if (!n->leaf()) {
            s = verifyNode(n->child[static_cast<size_t>(i)], depth + 1, leafDepth, seen, entries,
                           problems);
            if (!s.isOk()) return s;
        }
        if (i < n->n)
            entries->emplace_back(std::string(n->key(i, k), static_cast<size_t>(k)),
                                  n->rec[static_cast<size_t>(i)]);
    }
    return Status::ok();
}

Status NtxIndex::verify(std::vector<std::pair<std::string, uint32_t>>* entries,
                        std::string* problems) {
    // Flushed first, so the pages checked from the cache are also what the file holds.
    Status s = flush();
    if (!s.isOk()) return s;
    std::unordered_set<uint32_t> seen;
    int leafDepth = -1;
    entries->clear();
    s = verifyNode(root_, 0, &leafDepth, &seen, entries, problems);
    if (!s.isOk()) return s;
    // Only the first pair out of order is reported, and equal keys are not checked for record
    // order.
    for (size_t i = 1; i < entries->size(); ++i) {
        if ((*entries)[i - 1].first > (*entries)[i].first) {
            problems->append(path_ + ": keys out of order at position " + std::to_string(i + 1) +
                             "\n");
            break;
        }
    }
    return Status::ok();
}

// ---- Bulk build ---------------------------------------------------------------

struct NtxBuilder::Impl {
    KeyMaker keys;
    std::string name;
    // Key length in bytes, taken from the compiled expression.
    int k = 0;
    std::vector<char> flat;        // the keys, k bytes each, in the order added
    std::vector<uint32_t> recs;    // their records
    std::vector<uint64_t> seen;    // 4 words a key position: the byte values met there
    bool inOrder = true;           // records came in ascending order
    std::vector<uint32_t> order;   // after sort(): positions in flat, in key order
    std::string scratch;

    size_t count() const { return recs.size(); }
    // The i-th entry in sorted order; valid only after sort().
    const char* keyAt(size_t i) const { return flat.data() + static_cast<size_t>(order[i]) * k; }
    uint32_t recAt(size_t i) const { return recs[order[i]]; }
    void sort();
};

NtxBuilder::NtxBuilder() : impl_(new Impl) {}
NtxBuilder::~NtxBuilder() = default;

Status NtxBuilder::init(const std::string& name, const std::string& expr, const std::string& filter,
                        const Layout& layout) {
    // Compiles first and takes the key length whatever the status, so the caller must check the
    // returned status before calling add.
    impl_->name = upperAscii(name);
    Status s = impl_->keys.compile(expr, filter, layout);
    impl_->k = impl_->keys.keyLen();
    impl_->scratch.assign(static_cast<size_t>(impl_->k), ' ');
    // 256 bits per key position: four 64-bit words, one for each quarter of the byte values.
    impl_->seen.assign(static_cast<size_t>(impl_->k) * 4, 0);
    return s;
}

void NtxBuilder::reserve(size_t keys) {
    impl_->flat.reserve(keys * static_cast<size_t>(impl_->k));
    impl_->recs.reserve(keys);
}

void NtxBuilder::add(uint32_t recNo, const char* record) {
    Impl& m = *impl_;
    // Records the filter refuses are left out of the index.
    if (!m.keys.passes(record)) return;
    const size_t k = static_cast<size_t>(m.k);
    const size_t at = m.flat.size();
    m.flat.resize(at + k);
    char* key = m.flat.data() + at;
    m.keys.key(record, key);
    // A record number not above the last one clears inOrder, and sort then uses comparison.
    if (!m.recs.empty() && recNo <= m.recs.back()) m.inOrder = false;
    m.recs.push_back(recNo);
    uint64_t* seen = m.seen.data();
    for (size_t j = 0; j < k; ++j) {
        const unsigned char b = static_cast<unsigned char>(key[j]);
        // The byte value b sets bit b mod 64 of word b/64: a blank (32) sets bit 32 of word 0, and
        // '5' (53) sets bit 53.
        seen[j * 4 + (b >> 6)] |= uint64_t(1) << (b & 63);
    }
}

// Sorts the keys, equal ones in record order. Each key position holds only
// a few of the 256 byte values (digits and blanks, mostly): numbered in
// byte order, they pack a whole key into a few bits, in the same order. A
// stable radix sort of those codes, least significant digit first, keeps
// equal keys in the order they came, which is record order. Keys that do
// not pack into one word are sorted by comparison.
void NtxBuilder::Impl::sort() {
    const size_t n = recs.size();
    order.resize(n);
    for (size_t i = 0; i < n; ++i) order[i] = static_cast<uint32_t>(i);
    if (n < 2) return;
    const size_t kk = static_cast<size_t>(k);
    std::vector<std::array<uint8_t, 256>> rank(kk);
    std::vector<int> bits(kk, 0);
    int total = 0;
    for (size_t j = 0; j < kk; ++j) {
        int values = 0;
        // Ranks number the byte values met at position j from 0, in byte order, so ranks compare
        // as the bytes do.
        for (int b = 0; b < 256; ++b)
            if ((seen[j * 4 + static_cast<size_t>(b >> 6)] >> (b & 63)) & 1)
                rank[j][static_cast<size_t>(b)] = static_cast<uint8_t>(values++);
        while ((1 << bits[j]) < values) ++bits[j];
        total += bits[j];
    }
    int indexBits = 1;
    while ((uint64_t(1) << indexBits) < n) ++indexBits;
    // Falls back when stability would not leave equal keys in record order, or when code and index
    // do not fit in 64 bits.
    if (!inOrder || total + indexBits > 64) {
        const char* base = flat.data();
        std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
            int c = std::memcmp(base + static_cast<size_t>(a) * kk, base + static_cast<size_t>(b) * kk,
                                kk);
            return c != 0 ? c < 0 : recs[a] < recs[b];
        });
        return;
    }
    if (total == 0) return;  // every key the same

    std::vector<size_t> used;
    for (size_t j = 0; j < kk; ++j)
        if (bits[j] > 0) used.push_back(j);
    std::vector<uint64_t> a(n), tmp(n);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(flat.data());
    for (size_t i = 0; i < n; ++i, p += kk) {
        uint64_t code = 0;
        // The ranks of the varying positions are concatenated, first position most significant,
        // with the entry's index below them. Comparing codes compares keys, and equal keys compare
        // by index.
        for (size_t j : used) code = (code << bits[j]) | rank[j][p[j]];
        a[i] = (code << indexBits) | i;
    }
    // Passes of at most 11 bits. Six digit positions give total 24, so passes = 3 and width = 8:
    // each pass sorts by one byte of the code into 256 buckets.
    const int passes = (total + 10) / 11;
    const int width = (total + passes - 1) / passes;
    std::vector<size_t> count;
    for (int pass = 0; pass < passes; ++pass) {
        // Passes start above the index bits. Those bits are never sorted on, but entries start in
        // index order and every pass is stable.
        const int shift = indexBits + pass * width;
        const int w = std::min(width, total - pass * width);
        const uint64_t mask = (uint64_t(1) << w) - 1;
        // One slot more than the buckets: counts are stored shifted by one, so the running sum
        // gives each bucket's start.
        count.assign(static_cast<size_t>(mask) + 2, 0);
        for (uint64_t x : a) ++count[((x >> shift) & mask) + 1];
        for (size_t b = 1; b < count.size(); ++b) count[b] += count[b - 1];
        for (uint64_t x : a) tmp[count[(x >> shift) & mask]++] = x;
        a.swap(tmp);
    }
    const uint64_t indexMask = (uint64_t(1) << indexBits) - 1;
    // The low bits of each sorted code are the entry's position in flat.
    for (size_t i = 0; i < n; ++i) order[i] = static_cast<uint32_t>(a[i] & indexMask);
}

namespace {

// Gathers pages and writes them in large sequential pieces.
class PageWriter {
  public:
    // pages: about how many the file will have, so that a small index
    // needs no large buffer.
    PageWriter(File* f, NtxPageShape shape, uint64_t pages)
        : f_(f), shape_(shape), buf_(std::min<uint64_t>(pages + 1, 2048) * kNtxPage) {}

    // Writes the next page; returns its offset.
    uint32_t page(const NtxEntries& e) {
        // Pages are placed one after another from the first page after the header, since next_
        // starts at one page.
        encodeNtxPage(e, shape_, buf_.data() + used_);
        uint32_t off = next_;
        next_ += kNtxPage;
        used_ += kNtxPage;
        if (used_ == buf_.size()) flushBuffer();
        return off;
    }
    Status finish() {
        flushBuffer();
        return status_;
    }

  private:
    void flushBuffer() {
        if (used_ == 0) return;
        // After a failed write status_ keeps the failure, and later buffers are dropped unwritten;
        // finish reports the first failure.
        if (status_.isOk()) status_ = f_->write(next_ - used_, buf_.data(), used_);
        // The new file is synced once it is whole: let the disk start on it.
        if (status_.isOk()) f_->startWriteBack(next_ - used_, used_);
        used_ = 0;
    }
    File* f_;
    NtxPageShape shape_;
    std::vector<char> buf_;
    size_t used_ = 0;
    uint32_t next_ = kNtxPage;
    Status status_;
};

}  // namespace

// For callers outside this file: drops a parked index of path without writing it.
void forgetKeptPages(const std::string& path) {
    forgetParked(path);
}

// Writes the whole index into f: sorted keys packed into pages bottom-up, then the header.
Status NtxBuilder::writeTo(File* f) {
    Impl& m = *impl_;
    const int k = m.k;
    const size_t n = m.count();
    const int maxItems = ntxMaxItems(k);
    // Counting half-full pages, the file must stay under 4 GiB; the check comes before any sorting
    // or writing.
    if ((static_cast<uint64_t>(n) / static_cast<uint64_t>(std::max(1, maxItems / 2)) + 2) *
            kNtxPage >=
        (uint64_t(1) << 32))
        return Status::error(XB_ERR_WRITE, f->path() + ": too many keys for one index file");
    m.sort();

    // Nine tenths of a page, but never under half: with maxItems 40, fill is max(20, 40 - 4) = 36.
    const int fill = std::max(std::max(maxItems / 2, 1), maxItems - maxItems / 10);
    PageWriter w(f, NtxPageShape{k, maxItems}, n / static_cast<uint64_t>(fill) * 11 / 10 + 2);
    // The entries of the page being written: the sorted keys from lo on
    // (every step-th of them in a branch), and the pages under them.
    NtxEntries entries;
    // Encodes the entries at the sorted positions idx as the next page, with the given children
    // or, for a leaf, none. It returns the page's offset.
    auto writePage = [&](const std::vector<size_t>& idx, const std::vector<uint32_t>* children) {
        entries.n = static_cast<int>(idx.size());
        entries.rec.resize(idx.size());
        entries.keys.resize(idx.size() * static_cast<size_t>(k));
        for (size_t i = 0; i < idx.size(); ++i) {
            entries.rec[i] = m.recAt(idx[i]);
            std::memcpy(entries.keys.data() + i * static_cast<size_t>(k), m.keyAt(idx[i]),
                        static_cast<size_t>(k));
        }
        if (children) {
            entries.child = *children;
        } else {
            // A leaf gets a child pointer of 0 for each of its n + 1 slots.
            entries.child.assign(idx.size() + 1, 0);
        }
        return w.page(entries);
    };

    // Pages are filled to nine tenths (fill, above), so that the keys a save
    // adds later mostly find room in their page rather than split it (the
    // layout allows any fill from half a page up).
    // Keys a subtree of each height can hold when filled so.
    std::vector<uint64_t> cap{0, static_cast<uint64_t>(fill)};
    // A subtree of height h holds fill keys over fill + 1 subtrees of height h-1. With fill 36,
    // cap is 0, 36, 1368 and so on, and height is the first h whose cap reaches n.
    while (cap.back() < n)
        cap.push_back(static_cast<uint64_t>(fill) + static_cast<uint64_t>(fill + 1) * cap.back());
    const int height = static_cast<int>(cap.size()) - 1;

    // Children first, parents after them; the root is the last page written.
    std::function<uint32_t(size_t, size_t, int)> build = [&](size_t lo, size_t cnt,
                                                             int h) -> uint32_t {
        std::vector<size_t> idx;
        if (h == 1) {
            for (size_t i = 0; i < cnt; ++i) idx.push_back(lo + i);
            return writePage(idx, nullptr);
        }
        // Enough children of height h-1 that each holds no more than cap: 100 keys at height 2
        // with fill 36 give c = 137 / 37 = 3, with c - 1 = 2 keys kept here as separators.
        size_t c = static_cast<size_t>((cnt + 1 + cap[static_cast<size_t>(h - 1)]) /
                                       (cap[static_cast<size_t>(h - 1)] + 1));
        c = std::max<size_t>(c, 2);
        size_t inChildren = cnt - (c - 1);
        // The remaining keys are spread as evenly as possible: 98 over 3 gives children of 33, 33
        // and 32, with separators at positions 33 and 67.
        size_t q = inChildren / c, r = inChildren % c;
        std::vector<uint32_t> children;
        size_t pos = lo;
        for (size_t i = 0; i < c; ++i) {
            size_t take = q + (i < r ? 1 : 0);
            children.push_back(build(pos, take, h - 1));
            pos += take;
            if (i + 1 < c) idx.push_back(pos++);
        }
        return writePage(idx, &children);
    };
    // height is at least 1, so an index with no keys is one empty leaf as its root, which a cursor
    // reads as empty.
    uint32_t root = build(0, n, std::max(height, 1));
    Status s = w.finish();

    NtxHeader head;
    head.signature = m.keys.hasFilter() ? ntx::kWithFor : ntx::kPlain;
    // A new file starts at one update and with an empty free list.
    head.updates = 1;
    head.root = root;
    head.freeList = 0;
    head.itemSize = static_cast<uint16_t>(k + ntx::kItemOverhead);
    head.keySize = static_cast<uint16_t>(k);
    head.keyDecimals = static_cast<uint16_t>(m.keys.keyDec());
    head.maxItems = static_cast<uint16_t>(maxItems);
    // The same half that readHeader would derive itself for a bad value.
    head.half = static_cast<uint16_t>(maxItems / 2);
    head.expression = m.keys.expr();
    if (m.keys.hasFilter()) head.forCondition = m.keys.filter();
    head.tagName = m.name;
    char h[kNtxPage] = {};
    encodeNtxHeader(head, h);
    // The header goes last, and only when every page was written.
    if (s.isOk()) s = f->write(0, h, kNtxPage);
    // The keys are no longer needed.
    std::vector<char>().swap(m.flat);
    std::vector<uint32_t>().swap(m.recs);
    std::vector<uint32_t>().swap(m.order);
    return s;
}

// Builds the file under path plus ".new"; replaceWithNew gets the temporary name, the final name
// and the status of the writing.
Status NtxBuilder::write(FileSystem* fs, const std::string& path) {
    // Any parked index of path no longer matches the file about to replace it, so it is dropped
    // unwritten.
    forgetParked(path);
    std::string tmp = path + ".new";
    std::unique_ptr<File> f;
    Status s = fs->open(tmp, OpenMode::Create, &f);
    if (!s.isOk()) return s;
    s = writeTo(f.get());
    return replaceWithNew(fs, &f, tmp, path, s);
}

}  // namespace xbase
