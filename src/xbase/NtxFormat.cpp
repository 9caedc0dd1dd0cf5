/*
 * Converts between the bytes of an .ntx header or page and the NtxHeader and NtxEntries structs,
 * so readers and writers share one layout. Decoding a page checks every offset it follows against
 * the page and the file size. A damaged page therefore comes back as an NtxPageFault rather than
 * as a read outside the buffer. ntxMaxItems gives the per-page capacity that the shape of both
 * directions is built on.
 */
#include "xbase/NtxFormat.h"

#include <algorithm>
#include <cstring>

#include "xbase/Bytes.h"

namespace xbase {

namespace {

// Stops at the first NUL or after max bytes, so a field with no NUL is taken whole.
std::string cString(const char* p, size_t max) {
    size_t n = 0;
    while (n < max && p[n] != '\0') ++n;
    return std::string(p, n);
}

// Writes no terminator. Bytes after the text keep whatever the page already held, which lets a
// header that was read come back unchanged.
void putText(char* p, const std::string& text, size_t max) {
    std::memcpy(p, text.data(), std::min(text.size(), max));
}

}  // namespace

NtxHeader decodeNtxHeader(const char* page) {
    NtxHeader h;
    h.signature = get16(page + ntx::kSignature);
    h.updates = get16(page + ntx::kUpdates);
    h.root = get32(page + ntx::kRoot);
    h.freeList = get32(page + ntx::kFreeList);
    h.itemSize = get16(page + ntx::kItemSize);
    h.keySize = get16(page + ntx::kKeySize);
    h.keyDecimals = get16(page + ntx::kKeyDecimals);
    h.maxItems = get16(page + ntx::kMaxItems);
    h.half = get16(page + ntx::kHalf);
    h.expression = cString(page + ntx::kExpression, ntx::kExpressionSize);
    h.forCondition = cString(page + ntx::kForCondition, ntx::kForConditionSize);
    h.tagName = cString(page + ntx::kTagName, ntx::kTagNameSize);
    h.unique = static_cast<unsigned char>(page[ntx::kUnique]);
    h.descending = static_cast<unsigned char>(page[ntx::kDescending]);
    return h;
}

void encodeNtxHeader(const NtxHeader& h, char* page) {
    put16(page + ntx::kSignature, h.signature);
    put16(page + ntx::kUpdates, h.updates);
    put32(page + ntx::kRoot, h.root);
    put32(page + ntx::kFreeList, h.freeList);
    put16(page + ntx::kItemSize, h.itemSize);
    put16(page + ntx::kKeySize, h.keySize);
    put16(page + ntx::kKeyDecimals, h.keyDecimals);
    put16(page + ntx::kMaxItems, h.maxItems);
    put16(page + ntx::kHalf, h.half);
    // Passing size - 1 never writes the field's last byte. The tag name stores at most 10 of its
    // 12 bytes.
    putText(page + ntx::kExpression, h.expression, ntx::kExpressionSize - 1);
    putText(page + ntx::kForCondition, h.forCondition, ntx::kForConditionSize - 1);
    putText(page + ntx::kTagName, h.tagName, ntx::kTagNameMax);
    page[ntx::kUnique] = static_cast<char>(h.unique);
    page[ntx::kDescending] = static_cast<char>(h.descending);
}

// For example, keyLen 10 gives maxItems 50 and item size 18. The table then ends at byte 2 + 2 ×
// 51 = 104, item 3 starts at 104 + 3 × 18 = 158, and the 51 items end at byte 1022.
void encodeNtxPage(const NtxEntries& e, const NtxPageShape& shape, char* page) {
    std::memset(page, 0, kNtxPage);
    const size_t k = static_cast<size_t>(shape.keyLen);
    const size_t item = static_cast<size_t>(shape.itemSize());
    const size_t base = shape.itemsStart();
    put16(page + ntx::kCount, static_cast<uint32_t>(e.n));
    // The whole table, unused entries included, as other writers leave it.
    for (int i = 0; i <= shape.maxItems; ++i)
        put16(page + ntx::kOffsets + 2 * static_cast<size_t>(i),
              static_cast<uint32_t>(base + static_cast<size_t>(i) * item));
    // Items 0 to n are written, and item n carries only the child after the last key.
    for (int i = 0; i <= e.n; ++i) {
        const size_t at = static_cast<size_t>(i);
        char* it = page + base + at * item;
        put32(it + ntx::kChild, e.child[at]);
        if (i < e.n) {
            put32(it + ntx::kRecord, e.rec[at]);
            std::memcpy(it + ntx::kKey, e.keys.data() + at * k, k);
        }
    }
}

NtxPageFault decodeNtxPage(const char* page, const NtxPageShape& shape, uint32_t self,
                           uint64_t fileSize, NtxEntries* out) {
    // The count is checked before any vector is sized by it.
    const int n = get16(page + ntx::kCount);
    if (n > shape.maxItems) return NtxPageFault::TooManyKeys;
    const size_t k = static_cast<size_t>(shape.keyLen);
    const uint32_t item = static_cast<uint32_t>(shape.itemSize());
    out->n = n;
    out->child.resize(static_cast<size_t>(n) + 1);
    out->rec.resize(static_cast<size_t>(n));
    out->keys.resize(static_cast<size_t>(n) * k);
    for (int i = 0; i <= n; ++i) {
        const size_t at = static_cast<size_t>(i);
        // Item positions come from the page's own table, not from the shape, so a page whose table
        // orders its items differently still reads.
        uint32_t io = get16(page + ntx::kOffsets + 2 * at);
        // An offset below kOffsets would overlap the count, and one too high would run the item
        // past the page.
        if (io < ntx::kOffsets || io + item > kNtxPage) return NtxPageFault::ItemOutsidePage;
        uint32_t c = get32(page + io + ntx::kChild);
        // A nonzero child must start on a page boundary, lie wholly inside the file, and not be
        // this page.
        if (c != 0 && (c % kNtxPage != 0 || c + uint64_t(kNtxPage) > fileSize || c == self))
            return NtxPageFault::ChildOutsideFile;
        out->child[at] = c;
        if (i < n) {
            out->rec[at] = get32(page + io + ntx::kRecord);
            std::memcpy(out->keys.data() + at * k, page + io + ntx::kKey, k);
        }
    }
    // Child 0 decides whether this is a leaf, and all other children must agree with it.
    const bool leaf = out->child[0] == 0;
    for (int i = 1; i <= n; ++i)
        if ((out->child[static_cast<size_t>(i)] == 0) != leaf)
            return NtxPageFault::MixedLeafAndBranch;
    if (!leaf && n == 0) return NtxPageFault::EmptyBranch;
    return NtxPageFault::None;
}

// The first table entry names the item whose child field holds the link. An offset out of range
// reads as the end of the list.
uint32_t ntxFreeLink(const char* page) {
    uint32_t io = get16(page + ntx::kOffsets);
    if (io < ntx::kOffsets || io + 4 > kNtxPage) return 0;
    return get32(page + io + ntx::kChild);
}

// Example: keyLen 10 gives 1022 / 20 − 1 = 50. keyLen 8 gives 1022 / 18 − 1 = 55, which is rounded
// down to 54 because results above 2 are made even.
int ntxMaxItems(int keyLen) {
    // Each key takes an item and an entry of the offset table; one item
    // more holds the last child.
    int m = static_cast<int>(kNtxPage - ntx::kOffsets) / (keyLen + ntx::kItemOverhead + 2) - 1;
    if (m > 2 && (m % 2) == 1) --m;
    return m;
}

}  // namespace xbase
