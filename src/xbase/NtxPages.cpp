// The pages of an index file: opened, cached, allocated, written, and kept
// whole for the reopening of a save.
#include "xbase/NtxPrivate.h"

#include <algorithm>
#include <chrono>
#include <map>

#include "xbase/Errors.h"

namespace xbase {

using namespace detail;

namespace {

constexpr size_t kMaxNodes = 24576;  // cached pages per index: the whole of a tag of a million keys

constexpr auto kParkedFor = std::chrono::milliseconds(200);

std::string layoutSignature(const Layout& layout) {
    std::string sig = std::to_string(layout.recordLength);
    for (const FieldDef& f : layout.fields)
        sig += "|" + f.name + ":" + f.type + ":" + std::to_string(f.len) + ":" +
               std::to_string(f.dec) + ":" + std::to_string(f.offset);
    return sig;
}

}  // namespace

KeptIndexes::KeptIndexes(Census everyone) : everyone_(std::move(everyone)) {}

KeptIndexes::~KeptIndexes() = default;

void KeptIndexes::forget(const std::string& path) {
    for (KeptIndexes* k : everyone_()) k->parked_.erase(path);
}

bool KeptIndexes::take(const std::string& path, Parked* out) {
    for (KeptIndexes* k : everyone_()) {
        auto found = k->parked_.find(path);
        if (found == k->parked_.end()) continue;
        *out = std::move(found->second);
        k->parked_.erase(found);
        return true;
    }
    return false;
}

NtxIndex::~NtxIndex() = default;

Status NtxIndex::corrupt(const std::string& why) const {
    return Status::error(XB_ERR_INDEX, path_ + " is damaged: " + why);
}

Status NtxIndex::open(FileSystem* fs, const std::string& path, const Layout& layout, bool writable,
                      KeptIndexes* kept, std::unique_ptr<NtxIndex>* out) {
    std::unique_ptr<File> file;
    bool readOnly = false;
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
    KeptIndexes::Parked p;
    if (kept->take(path, &p)) {
        std::string id;
        const bool same = p.index->fs_ == fs && file->identity(&id) && id == p.identity;
        const bool unwritten = p.index->unwritten();
        // The same file, untouched since: the index goes on where it stopped,
        // with its own open of the file. Pages it has not written yet are the
        // file's latest state, so it is taken at any age.
        if (same && p.index->readOnly_ == readOnly && p.index->layout_ == sig &&
            (unwritten || std::chrono::steady_clock::now() - p.when <= kParkedFor)) {
            p.index->kept_ = kept;
            p.index->epoch_ = kept->nextEpoch();
            *out = std::move(p.index);
            return Status::ok();
        }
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
    x->kept_ = kept;
    x->path_ = path;
    x->file_ = std::move(file);
    x->readOnly_ = readOnly;
    x->layout_ = sig;
    s = x->readHeader(layout);
    if (!s.isOk()) return s;
    // Room for every page the cache may hold of this file, so that a walk
    // that reads them all never stops to rehash.
    x->nodes_.reserve(static_cast<size_t>(std::min<uint64_t>(kMaxNodes, x->fileSize_ / kNtxPage)));
    *out = std::move(x);
    return Status::ok();
}

Status NtxIndex::readHeader(const Layout& layout) {
    Status s = file_->size(&fileSize_);
    if (!s.isOk()) return s;
    if (fileSize_ < 2 * kNtxPage || fileSize_ % kNtxPage != 0)
        return corrupt("its size is not a whole number of pages");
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
    if (half_ < 1 || half_ > maxItems_) half_ = maxItems_ / 2;
    if (root_ == 0 || root_ % kNtxPage != 0 || root_ >= fileSize_) return corrupt("bad root page");
    if (freeHead_ % kNtxPage != 0 || freeHead_ >= fileSize_) freeHead_ = 0;
    std::string filter = ntx::hasForCondition(sig) ? head_.forCondition : std::string();
    if (head_.unique != 0) return corrupt("unique indexes are not supported");
    if (head_.descending != 0) return corrupt("descending indexes are not supported");
    name_ = head_.tagName;
    if (name_.empty()) {
        name_ = baseName(path_);
        size_t dot = name_.rfind('.');
        if (dot != std::string::npos) name_.resize(dot);
    }
    name_ = upperAscii(name_);
    s = keys_.compile(head_.expression, filter, layout);
    if (!s.isOk())
        return Status::error(XB_ERR_INDEX, path_ + " does not fit its table: " + s.message());
    if (keys_.keyLen() != keyLen || keys_.keyDec() != keyDec)
        return Status::error(XB_ERR_INDEX, path_ + " does not fit its table: its keys are " +
                                               std::to_string(keyLen) +
                                               " bytes, the expression gives " +
                                               std::to_string(keys_.keyLen()));
    return Status::ok();
}

Status NtxIndex::load(uint32_t off, std::shared_ptr<Node>* out) {
    auto it = nodes_.find(off);
    if (it != nodes_.end()) {
        if (it->second->free) return corrupt("a page on the free list is part of the tree");
        it->second->lastUse = ++tick_;
        *out = it->second;
        return Status::ok();
    }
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
    n->changed = changed_.get();
    const std::string at = std::to_string(off);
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
    lastMiss_ = from + (pages - 1) * kNtxPage;
}

Status NtxIndex::maybeEvict() {
    if (nodes_.size() <= kMaxNodes) return Status::ok();
    epoch_ = kept_->nextEpoch();
    // Changed pages are written only once they fill half the cache, so that
    // a run of changes writes each page once rather than at every eviction.
    // A failed write keeps them cached, and fails the operation that wanted
    // the room: the tag may now be out of step with its table.
    if (changed_->size() > kMaxNodes / 2) {
        Status s = flush();
        if (!s.isOk()) return s;
    }
    std::vector<std::pair<uint64_t, uint32_t>> ages;
    for (auto& e : nodes_)
        if (!e.second->dirty) ages.emplace_back(e.second->lastUse, e.first);
    // Down to three quarters of the cache: evictions stay rare.
    size_t drop = std::min(ages.size(), nodes_.size() - kMaxNodes * 3 / 4);
    std::nth_element(ages.begin(), ages.begin() + static_cast<long>(drop), ages.end());
    for (size_t i = 0; i < drop; ++i) nodes_.erase(ages[i].second);
    return Status::ok();
}

bool NtxIndex::unwritten() const {
    if (headerDirty_) return true;
    for (uint32_t off : *changed_) {
        auto it = nodes_.find(off);
        if (it != nodes_.end() && it->second->dirty) return true;
    }
    return false;
}

bool NtxIndex::canPark() {
    std::string id;
    return file_ && file_->identity(&id);
}

void KeptIndexes::park(std::unique_ptr<NtxIndex> x) {
    if (!x || !x->file_) return;
    x->beforeWrite_ = nullptr;  // it belonged to the table being closed
    x->writing_ = false;
    std::string id;
    if (!x->file_->identity(&id) || (x->nodes_.empty() && !x->unwritten())) return;
    auto& all = parked_;
    const std::string path = x->path_;
    forget(path);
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
        if (kept <= 8) break;
        all.erase(oldest);
    }
}

Status KeptIndexes::write(const std::string& path) {
    Parked p;
    if (!take(path, &p)) return Status::ok();
    return p.index->flushKept(p.identity);
}

Status NtxIndex::flushKept(const std::string& identity) {
    if (!unwritten()) return Status::ok();
    // Only into the file as it was left: a file changed by anyone else in
    // the meantime no longer matches the pages.
    std::string id;
    if (!file_->identity(&id) || id != identity)
        return Status::error(XB_ERR_INDEX, path_ + " changed while its pages were kept");
    return flush();
}

Status NtxIndex::markWriting() {
    if (readOnly_) return Status::error(XB_ERR_WRITE, path_ + " is read-only");
    kept_->forget(path_);
    if (!writing_ && beforeWrite_) {
        Status s = beforeWrite_();
        if (!s.isOk()) return s;
    }
    writing_ = true;
    return Status::ok();
}

Status NtxIndex::allocate(std::shared_ptr<Node>* out) {
    uint32_t off = 0;
    if (freeHead_ != 0) {
        // The link to the next free page sits in the child pointer of the
        // item that the page's first offset-table entry names.
        off = freeHead_;
        uint32_t next = 0;
        auto it = nodes_.find(off);
        if (it != nodes_.end() && it->second->free) {
            next = it->second->child[0];
        } else {
            char page[kNtxPage];
            size_t got = 0;
            Status s = file_->read(off, page, kNtxPage, &got);
            if (!s.isOk()) return s;
            if (got == kNtxPage) next = ntxFreeLink(page);
        }
        if (next % kNtxPage != 0 || next >= fileSize_ || next == off) next = 0;
        freeHead_ = next;
        headerDirty_ = true;
    } else {
        if (fileSize_ + kNtxPage > (uint64_t(1) << 32))
            return Status::error(XB_ERR_WRITE, path_ + " is full");
        off = static_cast<uint32_t>(fileSize_);
        fileSize_ += kNtxPage;
    }
    auto n = std::make_shared<Node>();
    n->off = off;
    n->changed = changed_.get();
    n->child.assign(1, 0);
    n->touch();
    n->lastUse = ++tick_;
    nodes_[off] = n;
    *out = std::move(n);
    return Status::ok();
}

void NtxIndex::release(const std::shared_ptr<Node>& n) {
    n->free = true;
    n->n = 0;
    n->keys.clear();
    n->rec.clear();
    n->child.assign(1, freeHead_);
    n->touch();
    freeHead_ = n->off;
    headerDirty_ = true;
    nodes_[n->off] = n;
}

Status NtxIndex::writeNode(Node& n) {
    char page[kNtxPage];
    encodeNtxPage(n, shape(), page);
    Status s = file_->write(n.off, page, kNtxPage);
    unsynced_ = true;
    if (s.isOk()) n.dirty = false;
    return s;
}

Status NtxIndex::writeHeader() {
    ++head_.updates;
    head_.root = root_;
    head_.freeList = freeHead_;
    encodeNtxHeader(head_, &header_[0]);
    Status s = file_->write(0, header_.data(), kNtxPage);
    unsynced_ = true;
    if (s.isOk()) headerDirty_ = false;
    return s;
}

void NtxIndex::changeFigures(std::vector<uint64_t>* out) const {
    out->push_back(fileSize_);
    out->push_back(root_);
    out->push_back(freeHead_);
    // The count as it stands once what is held unwritten is written, so
    // that a file's figures do not depend on when that happens.
    out->push_back(static_cast<uint16_t>(head_.updates + (unwritten() ? 1 : 0)));
}

Status NtxIndex::sync() {
    if (!unsynced_) return Status::ok();
    Status s = file_->sync();
    if (s.isOk()) unsynced_ = false;
    return s;
}

Status NtxIndex::flush() {
    std::vector<Node*> dirty;
    for (uint32_t off : *changed_) {
        auto it = nodes_.find(off);
        if (it != nodes_.end() && it->second->dirty) dirty.push_back(it->second.get());
    }
    if (dirty.empty() && !headerDirty_) {
        writing_ = false;
        return Status::ok();
    }
    Status s = markWriting();
    if (!s.isOk()) return s;
    std::sort(dirty.begin(), dirty.end(),
              [](const Node* a, const Node* b) { return a->off < b->off; });
    for (Node* n : dirty) {
        s = writeNode(*n);
        if (!s.isOk()) return s;
    }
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

Status NtxIndex::refresh() {
    Status s = flush();
    if (!s.isOk()) return s;
    epoch_ = kept_->nextEpoch();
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
    if (root == 0 || root % kNtxPage != 0 || root >= fileSize_) return corrupt("bad root page");
    header_ = h;
    head_ = head;
    root_ = root;
    freeHead_ = head.freeList;
    if (freeHead_ % kNtxPage != 0 || freeHead_ >= fileSize_) freeHead_ = 0;
    return Status::ok();
}

}  // namespace xbase
