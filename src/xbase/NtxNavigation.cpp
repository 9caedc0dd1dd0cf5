// Moving a cursor through an index: first, last, next, previous, seek, find.
#include "xbase/NtxPrivate.h"

#include "xbase/Errors.h"

namespace xbase {

using namespace detail;

// Walks from off down the first child of each page to the leftmost leaf, pushing index 0 at every
// level so the cursor stands on that leaf's first key. The depth check turns a cycle of child
// pointers into an error instead of an endless loop. Only an empty root leaf means an empty index
// and leaves the path empty; an empty leaf below a branch is damage.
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
        off = n->child[0];
    }
}

// Mirror of descendLeft: a branch records index n, meaning its last child was taken and no key of
// its own follows, and the leaf records n - 1, its last key. The leaf is pushed only when it holds
// keys, so an empty root leaves the path empty.
Status NtxIndex::descendRight(NtxCursor* c, uint32_t off) {
    for (;;) {
        if (c->path.size() > static_cast<size_t>(kMaxDepth)) return corrupt("the tree is too deep");
        std::shared_ptr<Node> n;
        Status s = load(off, &n);
        if (!s.isOk()) return s;
        if (n->leaf()) {
            if (n->n == 0) {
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

// Eviction runs only at the start of a walk, before any path is built; when it evicts it moves
// epoch_ on, which retires every leaf pointer that cursors cached earlier.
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

// Branch keys are positions too: index i on a branch stands on key i, which follows everything
// under child[i]. An emptied path means the cursor has gone past the last key.
Status NtxIndex::ascendNext(NtxCursor* c) {
    // Leave exhausted pages until an ancestor has a key after the child we came from.
    c->path.pop_back();
    while (!c->path.empty()) {
        std::shared_ptr<Node> p;
        Status s = load(c->path.back().page, &p);
        if (!s.isOk()) return s;
        if (c->path.back().index < p->n) return Status::ok();
        c->path.pop_back();
    }
    return Status::ok();
}

Status NtxIndex::nextImpl(NtxCursor* c) {
    if (!c->valid()) return Status::ok();
    // A sound walk takes at most one step per item slot. With 10 pages of up to 100 keys, for
    // example, the limit is 10 * 101 = 1010 steps, and any more means some page was visited twice.
    if (++c->steps > (fileSize_ / kNtxPage) * static_cast<uint64_t>(maxItems_ + 1))
        return corrupt("its pages form a loop");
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
    // On branch key i, the next key is the leftmost one under child[i + 1]; the index moves first
    // so that climbing back later resumes at key i + 1.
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

// Expects c->leaf to be set. It returns false at the leaf's end, when the cached page is not the
// one the path names, or when the step budget runs out, and in each of these cases it leaves the
// path where it was.
bool NtxIndex::stepInLeaf(NtxCursor* c, uint32_t* rec) {
    const Node* leaf = static_cast<const Node*>(c->leaf);
    const int i = c->path.back().index + 1;
    if (i >= leaf->n || leaf->off != c->path.back().page) return false;
    if (++c->steps > (fileSize_ / kNtxPage) * static_cast<uint64_t>(maxItems_ + 1)) return false;
    c->path.back().index = i;
    *rec = leaf->rec[static_cast<size_t>(i)];
    return true;
}

Status NtxIndex::prevImpl(NtxCursor* c) {
    if (!c->valid()) return Status::ok();
    c->leaf = nullptr;
    if (++c->steps > (fileSize_ / kNtxPage) * static_cast<uint64_t>(maxItems_ + 1))
        return corrupt("its pages form a loop");
    std::shared_ptr<Node> n;
    Status s = load(c->path.back().page, &n);
    if (!s.isOk()) return s;
    int i = c->path.back().index;
    // The key before branch key i is the rightmost one under child[i]; the branch keeps index i,
    // so leaving that subtree later lands on key i - 1.
    if (!n->leaf()) return descendRight(c, n->child[static_cast<size_t>(i)]);
    if (i > 0) {
        c->path.back().index = i - 1;
        return Status::ok();
    }
    // From a leaf's first key, climb to the first ancestor whose index is above 0; its key at
    // index - 1 comes just before the child we left. An ancestor that descendRight entered with
    // index n thus yields its last key.
    c->path.pop_back();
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
    if (len > static_cast<size_t>(k)) len = static_cast<size_t>(k);
    uint32_t off = root_;
    for (;;) {
        if (c->path.size() > static_cast<size_t>(kMaxDepth)) return corrupt("the tree is too deep");
        std::shared_ptr<Node> n;
        Status s = load(off, &n);
        if (!s.isOk()) return s;
        // Each level records the position lowerBound gives, so when the leaf has nothing at or
        // after the sought key, ascendNext lands on branch key j, the next key in order.
        int j = lowerBound(*n, k, key, len, useRec, rec);
        c->path.push_back({off, j});
        if (n->leaf()) {
            if (j < n->n) return Status::ok();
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

// Every public move goes through settle, so any error leaves the cursor with an empty path.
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

// Reads the page the path names rather than the cached leaf, so it also serves a cursor standing
// on a branch key. The path must not be empty.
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

// The cached leaf is used only while its epoch is current and it is still the page the path names.
// Otherwise the page is loaded, and cached for later calls only if it is a leaf.
Status NtxIndex::currentRec(NtxCursor* c, uint32_t* rec) {
    const int i = c->path.back().index;
    if (c->leaf != nullptr && c->epoch == epoch_) {
        const Node* leaf = static_cast<const Node*>(c->leaf);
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

Status NtxIndex::find(NtxCursor* c, const char* key, uint32_t rec, bool* found) {
    const size_t k = static_cast<size_t>(keys_.keyLen());
    // The record number breaks ties among equal keys, which finds the entry at once when equal
    // keys are stored in record order.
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
    // A separate cursor does the scan, so if the record is never found, c keeps the position that
    // the first seek gave it.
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
    if (!s.isOk()) return s;
    *found = false;
    return Status::ok();
}

}  // namespace xbase
