// An index built in one go from a table's records: sorted, then written
// page by page.
#include "xbase/NtxPrivate.h"

#include <algorithm>
#include <array>

#include "xbase/Errors.h"

namespace xbase {

using namespace detail;

struct NtxBuilder::Impl {
    KeyMaker keys;
    std::string name;
    int k = 0;
    std::vector<char> flat;       // the keys, k bytes each, in the order added
    std::vector<uint32_t> recs;   // their records
    std::vector<uint64_t> seen;   // 4 words a key position: the byte values met there
    bool inOrder = true;          // records came in ascending order
    std::vector<uint32_t> order;  // after sort(): positions in flat, in key order
    std::string scratch;

    size_t count() const { return recs.size(); }
    const char* keyAt(size_t i) const { return flat.data() + static_cast<size_t>(order[i]) * k; }
    uint32_t recAt(size_t i) const { return recs[order[i]]; }
    void sort();
};

NtxBuilder::NtxBuilder() : impl_(new Impl) {}
NtxBuilder::~NtxBuilder() = default;

Status NtxBuilder::init(const std::string& name, const std::string& expr, const std::string& filter,
                        const Layout& layout) {
    impl_->name = upperAscii(name);
    Status s = impl_->keys.compile(expr, filter, layout);
    impl_->k = impl_->keys.keyLen();
    impl_->scratch.assign(static_cast<size_t>(impl_->k), ' ');
    impl_->seen.assign(static_cast<size_t>(impl_->k) * 4, 0);
    return s;
}

void NtxBuilder::reserve(size_t keys) {
    impl_->flat.reserve(keys * static_cast<size_t>(impl_->k));
    impl_->recs.reserve(keys);
}

void NtxBuilder::add(uint32_t recNo, const char* record) {
    Impl& m = *impl_;
    if (!m.keys.passes(record)) return;
    const size_t k = static_cast<size_t>(m.k);
    const size_t at = m.flat.size();
    m.flat.resize(at + k);
    char* key = m.flat.data() + at;
    m.keys.key(record, key);
    if (!m.recs.empty() && recNo <= m.recs.back()) m.inOrder = false;
    m.recs.push_back(recNo);
    uint64_t* seen = m.seen.data();
    for (size_t j = 0; j < k; ++j) {
        const unsigned char b = static_cast<unsigned char>(key[j]);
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
        for (int b = 0; b < 256; ++b)
            if ((seen[j * 4 + static_cast<size_t>(b >> 6)] >> (b & 63)) & 1)
                rank[j][static_cast<size_t>(b)] = static_cast<uint8_t>(values++);
        while ((1 << bits[j]) < values) ++bits[j];
        total += bits[j];
    }
    int indexBits = 1;
    while ((uint64_t(1) << indexBits) < n) ++indexBits;
    if (!inOrder || total + indexBits > 64) {
        const char* base = flat.data();
        std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
            int c = std::memcmp(base + static_cast<size_t>(a) * kk,
                                base + static_cast<size_t>(b) * kk, kk);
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
        for (size_t j : used) code = (code << bits[j]) | rank[j][p[j]];
        a[i] = (code << indexBits) | i;
    }
    const int passes = (total + 10) / 11;
    const int width = (total + passes - 1) / passes;
    std::vector<size_t> count;
    for (int pass = 0; pass < passes; ++pass) {
        const int shift = indexBits + pass * width;
        const int w = std::min(width, total - pass * width);
        const uint64_t mask = (uint64_t(1) << w) - 1;
        count.assign(static_cast<size_t>(mask) + 2, 0);
        for (uint64_t x : a) ++count[((x >> shift) & mask) + 1];
        for (size_t b = 1; b < count.size(); ++b) count[b] += count[b - 1];
        for (uint64_t x : a) tmp[count[(x >> shift) & mask]++] = x;
        a.swap(tmp);
    }
    const uint64_t indexMask = (uint64_t(1) << indexBits) - 1;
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

Status NtxBuilder::writeTo(File* f) {
    Impl& m = *impl_;
    const int k = m.k;
    const size_t n = m.count();
    const int maxItems = ntxMaxItems(k);
    if ((static_cast<uint64_t>(n) / static_cast<uint64_t>(std::max(1, maxItems / 2)) + 2) *
            kNtxPage >=
        (uint64_t(1) << 32))
        return Status::error(XB_ERR_WRITE, f->path() + ": too many keys for one index file");
    m.sort();

    const int fill = std::max(std::max(maxItems / 2, 1), maxItems - maxItems / 10);
    PageWriter w(f, NtxPageShape{k, maxItems}, n / static_cast<uint64_t>(fill) * 11 / 10 + 2);
    // The entries of the page being written: the sorted keys from lo on
    // (every step-th of them in a branch), and the pages under them.
    NtxEntries entries;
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
            entries.child.assign(idx.size() + 1, 0);
        }
        return w.page(entries);
    };

    // Pages are filled to nine tenths (fill, above), so that the keys a save
    // adds later mostly find room in their page rather than split it (the
    // layout allows any fill from half a page up).
    // Keys a subtree of each height can hold when filled so.
    std::vector<uint64_t> cap{0, static_cast<uint64_t>(fill)};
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
        size_t c = static_cast<size_t>((cnt + 1 + cap[static_cast<size_t>(h - 1)]) /
                                       (cap[static_cast<size_t>(h - 1)] + 1));
        c = std::max<size_t>(c, 2);
        size_t inChildren = cnt - (c - 1);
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
    uint32_t root = build(0, n, std::max(height, 1));
    Status s = w.finish();

    NtxHeader head;
    head.signature = m.keys.hasFilter() ? ntx::kWithFor : ntx::kPlain;
    head.updates = 1;
    head.root = root;
    head.freeList = 0;
    head.itemSize = static_cast<uint16_t>(k + ntx::kItemOverhead);
    head.keySize = static_cast<uint16_t>(k);
    head.keyDecimals = static_cast<uint16_t>(m.keys.keyDec());
    head.maxItems = static_cast<uint16_t>(maxItems);
    head.half = static_cast<uint16_t>(maxItems / 2);
    head.expression = m.keys.expr();
    if (m.keys.hasFilter()) head.forCondition = m.keys.filter();
    head.tagName = m.name;
    char h[kNtxPage] = {};
    encodeNtxHeader(head, h);
    if (s.isOk()) s = f->write(0, h, kNtxPage);
    // The keys are no longer needed.
    std::vector<char>().swap(m.flat);
    std::vector<uint32_t>().swap(m.recs);
    std::vector<uint32_t>().swap(m.order);
    return s;
}

Status NtxBuilder::write(FileSystem* fs, KeptIndexes* kept, const std::string& path) {
    kept->forget(path);
    std::string tmp = path + ".new";
    std::unique_ptr<File> f;
    Status s = fs->open(tmp, OpenMode::Create, &f);
    if (!s.isOk()) return s;
    s = writeTo(f.get());
    return replaceWithNew(fs, &f, tmp, path, s);
}

}  // namespace xbase
