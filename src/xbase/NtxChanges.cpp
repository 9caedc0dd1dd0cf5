// Keys added to and taken out of an index, its pages split and merged.
#include "xbase/NtxPrivate.h"

#include "xbase/Errors.h"

namespace xbase {

using namespace detail;

// Adds one key with its record. It walks down from the root, noting at each level the page and the
// slot where the key belongs. It then inserts into the leaf and splits each overfull page on the
// way back up. Only a split of the root changes the header, through root_ and headerDirty_.
Status NtxIndex::insert(const char* key, uint32_t rec) {
    Status s = markWriting();
    if (!s.isOk()) return s;
    epoch_ = kept_->nextEpoch();
    s = maybeEvict();
    if (!s.isOk()) return s;
    const int k = keys_.keyLen();
    std::vector<NtxCursor::Step> path;
    std::vector<std::shared_ptr<Node>> nodes;
    uint32_t off = root_;
    for (;;) {
        // Bounds the descent, so child links that loop in a damaged file end in an error instead
        // of running forever.
        if (path.size() > static_cast<size_t>(kMaxDepth)) return corrupt("the tree is too deep");
        std::shared_ptr<Node> n;
        s = load(off, &n);
        if (!s.isOk()) return s;
        // j is the slot for the new entry; in a branch it is also the child followed next, as the
        // end of the loop shows.
        int j = lowerBound(*n, k, key, static_cast<size_t>(k), true, rec);
        path.push_back({off, j});
        nodes.push_back(n);
        if (n->leaf()) break;
        off = n->child[static_cast<size_t>(j)];
    }
    // Insert into the leaf; split full pages on the way up, each sending its
    // middle entry to its parent.
    std::string upKey(key, static_cast<size_t>(k));
    // The leaf entry gets child 0. At each higher level, upChild is the right half made by the
    // split below it.
    uint32_t upRec = rec, upChild = 0;
    for (size_t level = path.size(); level-- > 0;) {
        Node& n = *nodes[level];
        n.insertAt(path[level].index, upKey.data(), upRec, upChild, k);
        // A page may hold maxItems_ keys, so only an insert that takes it one over the limit
        // forces a split.
        if (n.n <= maxItems_) return Status::ok();
        std::shared_ptr<Node> right;
        s = allocate(&right);
        if (!s.isOk()) return s;
        // For example, with maxItems_ 42 a split page has 43 entries and mid is 21. Entries 0 to
        // 20 stay here, entry 21 goes up, and 22 to 42 (21 entries) move right with their 22
        // children.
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
        // When the root splits, a new root with one key over the two halves raises the tree by
        // one. The loop then ends, because level 0 was the last level.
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

// Removes the entry matching both key and record. If no such entry is found, find's status is
// returned as it is, so removing an absent pair is not an error.
Status NtxIndex::remove(const char* key, uint32_t rec) {
    Status s = markWriting();
    if (!s.isOk()) return s;
    epoch_ = kept_->nextEpoch();
    NtxCursor c;
    bool found = false;
    s = find(&c, key, rec, &found);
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
        s = descendRight(&left, n->child[static_cast<size_t>(i)]);
        if (!s.isOk()) return s;
        std::shared_ptr<Node> leaf;
        s = load(left.path.back().page, &leaf);
        if (!s.isOk()) return s;
        int li = left.path.back().index;
        n->setEntry(i, leaf->key(li, k), leaf->rec[static_cast<size_t>(li)], k);
        leaf->eraseAt(li, k, false);
        // The branch page keeps its count, so underflow is checked from the leaf that actually
        // lost an entry.
        path = left.path;
    }
    return fixUnderflow(path, path.size() - 1);
}

// Restores the minimum fill from path[level] upward. A short page merges with a neighbour or
// borrows one entry through the parent. A merge takes a separator out of the parent, so the loop
// climbs to it; a borrow or a page that is full enough ends the loop.
Status NtxIndex::fixUnderflow(std::vector<NtxCursor::Step>& path, size_t level) {
    const int k = keys_.keyLen();
    for (;;) {
        std::shared_ptr<Node> n;
        Status s = load(path[level].page, &n);
        if (!s.isOk()) return s;
        // The root may hold any count. An empty branch root is replaced by its only child, which
        // lowers the tree by one.
        if (level == 0) {
            if (n->n == 0 && !n->leaf()) {
                root_ = n->child[0];
                headerDirty_ = true;
                release(n);
            }
            return Status::ok();
        }
        if (n->n >= half_) return Status::ok();
        std::shared_ptr<Node> p, left, right;
        s = load(path[level - 1].page, &p);
        if (!s.isOk()) return s;
        // ci is n's slot in the parent, so its neighbours are the children at ci - 1 and ci + 1,
        // when they exist.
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
            a->keys.insert(a->keys.end(), p->key(sep, k), p->key(sep, k) + k);
            a->rec.push_back(p->rec[static_cast<size_t>(sep)]);
            a->keys.insert(a->keys.end(), b->keys.begin(), b->keys.end());
            a->rec.insert(a->rec.end(), b->rec.begin(), b->rec.end());
            a->child.insert(a->child.end(), b->child.begin(), b->child.end());
            a->n += 1 + b->n;
            a->touch();
            p->eraseAt(sep, k, true);
            release(b);
        };
        // Merging is tried first, and only when the result fits one page. For example, with
        // maxItems_ 42 a left page of 21 and a short page of 20 make 21 + 20 + 1 = 42.
        if (left && left->n + n->n + 1 <= maxItems_) {
            merge(left, n, ci - 1);
        } else if (right && n->n + right->n + 1 <= maxItems_) {
            merge(n, right, ci);
        } else if (left && left->n > n->n) {
            int last = left->n - 1;
            n->keys.insert(n->keys.begin(), p->key(ci - 1, k), p->key(ci - 1, k) + k);
            n->rec.insert(n->rec.begin(), p->rec[static_cast<size_t>(ci - 1)]);
            n->child.insert(n->child.begin(), left->child[static_cast<size_t>(left->n)]);
            ++n->n;
            n->touch();
            p->setEntry(ci - 1, left->key(last, k), left->rec[static_cast<size_t>(last)], k);
            left->eraseAt(last, k, true);
            return Status::ok();
        } else if (right && right->n > n->n) {
            n->keys.insert(n->keys.end(), p->key(ci, k), p->key(ci, k) + k);
            n->rec.push_back(p->rec[static_cast<size_t>(ci)]);
            n->child.push_back(right->child[0]);
            ++n->n;
            n->touch();
            p->setEntry(ci, right->key(0, k), right->rec[0], k);
            right->eraseAt(0, k, false);
            return Status::ok();
        } else {
            return Status::ok();  // a lone short page: still a valid tree
        }
        // A merge removed one entry from the parent, which may now be short itself.
        --level;
    }
}

}  // namespace xbase
