// The walk that checks an index's tree and gives back its keys.
#include "xbase/NtxPrivate.h"

namespace xbase {

using namespace detail;

// Walks the subtree at off in order, descending into child i before taking key i, so entries come
// out in the tree's own order. Faults that make the walk unsafe (too deep, a page met twice, a
// page that will not load) end it with an error. Faults it can walk past are added to problems.
Status NtxIndex::verifyNode(uint32_t off, int depth, int* leafDepth,
                            std::unordered_set<uint32_t>* seen,
                            std::vector<std::pair<std::string, uint32_t>>* entries,
                            std::string* problems) {
    if (depth > kMaxDepth) return corrupt("the tree is too deep");
    if (!seen->insert(off).second)
        return corrupt("page " + std::to_string(off) + " is reached twice");
    std::shared_ptr<Node> n;
    Status s = load(off, &n);
    if (!s.isOk()) return s;
    const int k = keys_.keyLen();
    if (n->leaf()) {
        // The first leaf reached fixes the depth that every other leaf is held to.
        if (*leafDepth < 0) *leafDepth = depth;
        if (*leafDepth != depth) problems->append(path_ + ": leaves at different depths\n");
        // Only the root may be an empty leaf, as in a tag with no keys.
        if (n->n == 0 && depth > 0)
            problems->append(path_ + ": empty leaf page " + std::to_string(off) + "\n");
    }
    // i runs to n inclusive so that the last child, right of the final key, is walked too.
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
    Status s = flush();
    if (!s.isOk()) return s;
    std::unordered_set<uint32_t> seen;
    int leafDepth = -1;
    entries->clear();
    s = verifyNode(root_, 0, &leafDepth, &seen, entries, problems);
    if (!s.isOk()) return s;
    // Only neighbouring keys are compared, and only the first fault is reported, counted from 1:
    // keys B then A give position 2.
    for (size_t i = 1; i < entries->size(); ++i) {
        if ((*entries)[i - 1].first > (*entries)[i].first) {
            problems->append(path_ + ": keys out of order at position " + std::to_string(i + 1) +
                             "\n");
            break;
        }
    }
    return Status::ok();
}

}  // namespace xbase
