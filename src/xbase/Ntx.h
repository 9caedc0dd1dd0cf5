// Clipper-style .ntx index files: one key expression per file, a B-tree of
// 1024-byte pages addressed by byte offsets (their bytes are described in
// NtxFormat.h). Every key is held exactly once, in a leaf or a
// branch page; equal keys are kept in record-number order.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "xbase/Expr.h"
#include "xbase/FileSystem.h"
#include "xbase/Layout.h"
#include "xbase/NtxFormat.h"

namespace xbase {

// A tag's key expression and filter, compiled against a table's layout.
class KeyMaker {
  public:
    // Returns XB_ERR_EXPR when either cannot be evaluated on the layout, or
    // gives a key of a kind or size we cannot index.
    Status compile(const std::string& expr, const std::string& filter, const Layout& layout);

    int keyLen() const { return keyLen_; }
    int keyDec() const { return keyDec_; }
    bool numeric() const { return numeric_; }
    bool hasFilter() const { return hasFilter_; }
    const std::string& expr() const { return exprText_; }
    const std::string& filter() const { return filterText_; }

    bool passes(const char* record) const { return !hasFilter_ || filter_.evalLogical(record); }
    // Writes exactly keyLen() bytes.
    void key(const char* record, char* out) const;
    // A seek text made into key bytes: a numeric tag reads it as a number;
    // other tags take it as it is, cut to the key length.
    std::string seekKey(const std::string& text) const;

  private:
    bool copyKey(const char* record, char* out) const;

    Expr key_, filter_;
    std::vector<ExprPiece> pieces_;  // when the key is a plain copy (see Expr::copyPieces)
    bool copies_ = false;
    bool hasFilter_ = false, numeric_ = false;
    int keyLen_ = 0, keyDec_ = 0;
    std::string exprText_, filterText_;
};

// Numeric key bytes as Clipper lays them out, so that byte order is numeric order.
std::string numericKey(double v, int len, int dec);

// A position in an index: the path from the root to the current key.
struct NtxCursor {
    struct Step {
        uint32_t page;
        int index;
    };
    std::vector<Step> path;  // empty = no position (before the first or after the last)
    uint64_t steps = 0;      // keys passed since the last seek, to stop a looping damaged tree
    // The leaf page the cursor stands in, while the index has not changed
    // since (epoch): walking along a leaf then needs no page lookup.
    const void* leaf = nullptr;
    uint64_t epoch = 0;
    bool valid() const { return !path.empty(); }
};

class KeptIndexes;

class NtxIndex {
  public:
    ~NtxIndex();

    // Opens and checks the header of an index file against the table's
    // layout: XB_ERR_OPEN when missing, XB_ERR_INDEX when damaged or not an
    // index of this table.
    // An index kept of the file (KeptIndexes::park), by any context, is
    // taken over when it may be; it works for kept's context from then on.
    static Status open(FileSystem* fs, const std::string& path, const Layout& layout, bool writable,
                       KeptIndexes* kept, std::unique_ptr<NtxIndex>* out);

    const std::string& path() const { return path_; }
    const std::string& name() const { return name_; }  // the stored tag name, or the file's
    const KeyMaker& keys() const { return keys_; }
    int keyLen() const { return keys_.keyLen(); }

    // Navigation. A cursor that leaves the index becomes invalid.
    Status first(NtxCursor* c);
    Status last(NtxCursor* c);
    Status next(NtxCursor* c);
    // The step of a walk that stays in the cursor's leaf page: moves to the
    // next key there and gives its record. False (the cursor untouched) when
    // the step leaves the page or the page may have changed; next() then.
    bool nextInLeaf(NtxCursor* c, uint32_t* rec) {
        if (c->leaf == nullptr || c->epoch != epoch_ || c->path.empty()) return false;
        return stepInLeaf(c, rec);
    }
    Status prev(NtxCursor* c);
    // The first key at or after key (compared on its first len bytes); with
    // useRec, at or after the pair (key, rec), key then being a whole key.
    Status seek(NtxCursor* c, const char* key, size_t len, bool useRec, uint32_t rec);
    // Positions on the entry (key, rec) itself; *found false when absent (the
    // cursor then stands where the pair would go).
    Status find(NtxCursor* c, const char* key, uint32_t rec, bool* found);
    Status current(const NtxCursor& c, std::string* key, uint32_t* rec);
    Status currentRec(NtxCursor* c, uint32_t* rec);

    // Changes. Pages are written on flush().
    Status insert(const char* key, uint32_t rec);
    Status remove(const char* key, uint32_t rec);  // an absent entry is not an error
    Status flush();
    // Makes what flush() wrote durable.
    Status sync();
    // Figures that change whenever the file is written: its size, root, free
    // list and the header's count of updates (raised by every flush that
    // writes a page).
    void changeFigures(std::vector<uint64_t>* out) const;
    // Forgets cached pages and re-reads the header.
    Status refresh();

    // Walks the whole tree checking its shape (page contents, equal leaf
    // depth, key order, no page reached twice); appends the entries in order.
    Status verify(std::vector<std::pair<std::string, uint32_t>>* entries, std::string* problems);

    // Whether KeptIndexes::park() can keep this index (its file system
    // tells files apart).
    bool canPark();
    // Changes held in memory and not yet written to the file.
    bool unwritten() const;

    struct Node;

    // Called once before the first write to the file after open or flush.
    void setBeforeWrite(std::function<Status()> fn) { beforeWrite_ = std::move(fn); }

  private:
    NtxIndex() = default;
    Status readHeader(const Layout& layout);
    Status firstImpl(NtxCursor* c);
    Status lastImpl(NtxCursor* c);
    Status nextImpl(NtxCursor* c);
    Status prevImpl(NtxCursor* c);
    Status seekImpl(NtxCursor* c, const char* key, size_t len, bool useRec, uint32_t rec);
    Status load(uint32_t off, std::shared_ptr<Node>* out);
    void readAhead(uint32_t from);
    bool stepInLeaf(NtxCursor* c, uint32_t* rec);
    Status allocate(std::shared_ptr<Node>* out);
    void release(const std::shared_ptr<Node>& n);
    Status writeNode(Node& n);
    Status writeHeader();
    Status markWriting();
    Status flushKept(const std::string& identity);
    friend class KeptIndexes;
    Status maybeEvict();
    NtxPageShape shape() const { return {keys_.keyLen(), maxItems_}; }
    Status ascendNext(NtxCursor* c);
    Status descendLeft(NtxCursor* c, uint32_t off);
    Status descendRight(NtxCursor* c, uint32_t off);
    Status fixUnderflow(std::vector<NtxCursor::Step>& path, size_t level);
    Status corrupt(const std::string& why) const;
    Status verifyNode(uint32_t off, int depth, int* leafDepth, std::unordered_set<uint32_t>* seen,
                      std::vector<std::pair<std::string, uint32_t>>* entries,
                      std::string* problems);

    FileSystem* fs_ = nullptr;
    KeptIndexes* kept_ = nullptr;  // of the context the index works for
    std::unique_ptr<File> file_;
    std::string path_;
    std::string name_;
    std::string layout_;  // the table layout the keys were compiled for
    bool readOnly_ = false;
    KeyMaker keys_;
    std::string header_;  // the 1024 header bytes as read, with our changes
    NtxHeader head_;      // the same, decoded
    uint32_t root_ = 0;
    uint32_t freeHead_ = 0;
    int itemSize_ = 0, maxItems_ = 0, half_ = 0;
    uint64_t fileSize_ = 0;
    bool headerDirty_ = false;
    bool writing_ = false;
    bool unsynced_ = false;  // written since the last sync
    std::function<Status()> beforeWrite_;
    std::unordered_map<uint32_t, std::shared_ptr<Node>> nodes_;
    uint64_t tick_ = 0;
    uint32_t lastMiss_ = 0;  // the page last read from the file
    int missRun_ = 0;        // misses in a row, each just past the one before
    uint64_t epoch_ = 0;     // renewed whenever cached pages may change or go
    // Offsets of the pages changed since the last flush. Shared with the
    // pages themselves, and handed on with them when they are parked.
    std::shared_ptr<std::vector<uint32_t>> changed_ = std::make_shared<std::vector<uint32_t>>();
};

// Collects the keys of a table's records and writes a new index file with
// them, the tree built bottom-up from the sorted keys.
class NtxBuilder {
  public:
    NtxBuilder();
    ~NtxBuilder();
    // name: the tag name stored in the header (upper case, at most 10 characters).
    Status init(const std::string& name, const std::string& expr, const std::string& filter,
                const Layout& layout);
    // Room for this many keys, so that adding them moves nothing.
    void reserve(size_t keys);
    // Records are best added in ascending order of number (as a table is
    // read): equal keys then need no sorting of their own.
    void add(uint32_t recNo, const char* record);
    // Writes the whole index into f, a new empty file: the pages in one
    // sequence of large writes, children before their parents, then the
    // header. Nothing is synced. The keys are released afterwards.
    Status writeTo(File* f);
    // Writes path + ".new", syncs it and renames it over path (dropping
    // what kept holds of the old file).
    Status write(FileSystem* fs, KeptIndexes* kept, const std::string& path);

    struct Impl;

  private:
    std::unique_ptr<Impl> impl_;
};

// Indexes closed a moment ago, kept whole for the next opening of their
// file. Every save closes its table and opens it again at once: park()
// keeps an index being closed for that opening (see NtxIndex::open), which
// goes on with it when the file is as the index left it (same identity, and
// within a moment unless the index holds pages not yet written). Pages not
// yet written are written when another opening takes the file, or by
// write().
//
// Each engine context holds the indexes its closes kept, and lets them go
// with its end. The contexts of a process share their files (a check or a
// backup opens the tables that the books' own context has just closed), so
// an opening, a write or a replacement of a file looks through the sets of
// every context, which the census gives.
class KeptIndexes {
  public:
    // Every set of the process, this one included.
    using Census = std::function<std::vector<KeptIndexes*>()>;
    explicit KeptIndexes(Census everyone);
    ~KeptIndexes();
    KeptIndexes(const KeptIndexes&) = delete;
    KeptIndexes& operator=(const KeptIndexes&) = delete;

    // Keeps an index being closed, in place of any kept of its file.
    void park(std::unique_ptr<NtxIndex> index);
    // Drops the index kept of the file at path, wherever it is kept,
    // without writing it: the file is about to change or to be replaced.
    void forget(const std::string& path);
    // Writes what the index kept of the file at path holds unwritten, and
    // lets it go. 0 when there is none or nothing to write; XB_ERR_INDEX
    // when the file changed in the meantime (the pages are then dropped).
    Status write(const std::string& path);
    // Epochs are unique across the indexes of the context, so a cursor can
    // never mistake another index's page for its own.
    uint64_t nextEpoch() { return ++epoch_; }

  private:
    friend class NtxIndex;
    struct Parked {
        std::string identity;  // of the file as the index left it
        std::chrono::steady_clock::time_point when;
        std::unique_ptr<NtxIndex> index;
    };
    // Takes the index kept of path out of whichever set holds it; false when none does.
    bool take(const std::string& path, Parked* out);

    Census everyone_;
    std::map<std::string, Parked> parked_;  // by path
    uint64_t epoch_ = 1;
};

}  // namespace xbase
