// What the files of the .ntx index (Ntx.h) share: the page as the cache
// holds it, and the steps that more than one of them takes. Internal to
// src/xbase.
#pragma once

#include <cstring>
#include <string>

#include "xbase/Ntx.h"

namespace xbase {

struct NtxIndex::Node : NtxEntries {
    uint32_t off = 0;
    bool dirty = false;
    bool free = false;
    uint64_t lastUse = 0;
    // The index's list of changed pages, so that a flush need not look
    // through the whole cache.
    std::vector<uint32_t>* changed = nullptr;

    void touch() {
        if (dirty) return;
        dirty = true;
        if (changed) changed->push_back(off);
    }

    bool leaf() const { return child[0] == 0; }
    const char* key(int i, int k) const { return keys.data() + static_cast<size_t>(i) * k; }

    void insertAt(int i, const char* key, uint32_t r, uint32_t rightChild, int k) {
        keys.insert(keys.begin() + static_cast<long>(i) * k, key, key + k);
        rec.insert(rec.begin() + i, r);
        child.insert(child.begin() + i + 1, rightChild);
        ++n;
        touch();
    }
    void eraseAt(int i, int k, bool rightChild) {
        keys.erase(keys.begin() + static_cast<long>(i) * k,
                   keys.begin() + static_cast<long>(i + 1) * k);
        rec.erase(rec.begin() + i);
        child.erase(child.begin() + i + (rightChild ? 1 : 0));
        --n;
        touch();
    }
    void setEntry(int i, const char* key, uint32_t r, int k) {
        std::memcpy(keys.data() + static_cast<size_t>(i) * k, key, static_cast<size_t>(k));
        rec[static_cast<size_t>(i)] = r;
        touch();
    }
};

namespace detail {

constexpr int kMaxDepth = 48;

// Index of the first entry of n at or after the target.
inline int lowerBound(const NtxIndex::Node& n, int k, const char* key, size_t len, bool useRec,
                      uint32_t rec) {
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

}  // namespace detail

}  // namespace xbase
