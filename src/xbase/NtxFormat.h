// The bytes of a Clipper-style .ntx index file, in one place for the reader
// and the writers. The file is a run of 1024-byte pages addressed by byte
// offset; the first page is the header (numbers little-endian):
//
//   offset  size
//     0      2    signature: 6, or 7 with a FOR condition (3 from older writers)
//     2      2    count of updates, raised by every change of the file
//     4      4    offset of the root page
//     8      4    offset of the first free page, 0 for none
//    12      2    item size: key size + 8
//    14      2    key size
//    16      2    key decimals
//    18      2    keys a page holds at most
//    20      2    keys a page other than the root holds at least
//    22    256    key expression, NUL-terminated
//   278      1    unique flag
//   280      1    descending flag
//   282    256    FOR condition, NUL-terminated
//   538     12    tag name, NUL-terminated
//
// Every other page holds a count of keys (2 bytes), a table of max + 1 item
// offsets from the start of the page (2 bytes each), and the items: child
// page offset (4), record number (4), key. Item i holds the i-th key and the
// child page of the keys before it; the last item only the child after the
// last key. The children of a leaf are 0. A free page links to the next one
// through the child of the item its first table entry names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace xbase {

constexpr uint32_t kNtxPage = 1024;
constexpr int kNtxMaxKey = 256;

namespace ntx {

// The header.
constexpr size_t kSignature = 0;
constexpr size_t kUpdates = 2;
constexpr size_t kRoot = 4;
constexpr size_t kFreeList = 8;
constexpr size_t kItemSize = 12;
constexpr size_t kKeySize = 14;
constexpr size_t kKeyDecimals = 16;
constexpr size_t kMaxItems = 18;
constexpr size_t kHalf = 20;
constexpr size_t kExpression = 22;
constexpr size_t kExpressionSize = 256;
constexpr size_t kUnique = 278;
constexpr size_t kDescending = 280;
constexpr size_t kForCondition = 282;
constexpr size_t kForConditionSize = 256;
constexpr size_t kTagName = 538;
constexpr size_t kTagNameSize = 12;
constexpr size_t kTagNameMax = 10;  // characters our writers store

constexpr uint16_t kPlain = 6;
constexpr uint16_t kWithFor = 7;
constexpr uint16_t kOlder = 3;

// A page.
constexpr size_t kCount = 0;
constexpr size_t kOffsets = 2;
// An item.
constexpr size_t kChild = 0;
constexpr size_t kRecord = 4;
constexpr size_t kKey = 8;
constexpr int kItemOverhead = 8;

inline bool knownSignature(uint16_t s) {
    return s == kPlain || s == kWithFor || s == kOlder;
}
inline bool hasForCondition(uint16_t signature) {
    return (signature & 1) != 0;
}

}  // namespace ntx

struct NtxHeader {
    uint16_t signature = ntx::kPlain;
    uint16_t updates = 0;
    uint32_t root = 0;
    uint32_t freeList = 0;
    uint16_t itemSize = 0;
    uint16_t keySize = 0;
    uint16_t keyDecimals = 0;
    uint16_t maxItems = 0;
    uint16_t half = 0;
    std::string expression;
    std::string forCondition;  // read whatever the signature says
    std::string tagName;
    unsigned char unique = 0;
    unsigned char descending = 0;
};

// page holds kNtxPage bytes.
NtxHeader decodeNtxHeader(const char* page);
// Writes every field into page and leaves the bytes of no field, and those
// after a text's end, as they are: a header as read comes back byte for byte.
// Texts are cut so that a NUL still ends them.
void encodeNtxHeader(const NtxHeader& h, char* page);

// How the pages of one file are laid out.
struct NtxPageShape {
    int keyLen = 0;
    int maxItems = 0;

    int itemSize() const { return keyLen + ntx::kItemOverhead; }
    size_t itemsStart() const { return ntx::kOffsets + 2 * static_cast<size_t>(maxItems + 1); }
    bool fitsPage() const {
        return itemsStart() + static_cast<size_t>(maxItems + 1) * itemSize() <= kNtxPage;
    }
};

// The entries of a page: n keys in order with their records, and the n + 1
// child pages around them (all 0 in a leaf).
struct NtxEntries {
    int n = 0;
    std::vector<uint32_t> child;  // n + 1
    std::vector<uint32_t> rec;    // n
    std::vector<char> keys;       // n * keyLen
};

// A whole page: the count, the full table of item offsets, the items, and
// zeros after them.
void encodeNtxPage(const NtxEntries& e, const NtxPageShape& shape, char* page);

// What makes a page unreadable, in the order a reader meets it.
enum class NtxPageFault {
    None,
    TooManyKeys,
    ItemOutsidePage,
    ChildOutsideFile,  // not a whole page inside the file, or the page itself
    MixedLeafAndBranch,
    EmptyBranch,
};

// Reads the page found at offset self of a file of fileSize bytes.
NtxPageFault decodeNtxPage(const char* page, const NtxPageShape& shape, uint32_t self,
                           uint64_t fileSize, NtxEntries* out);

// The next free page after a free one; 0 when it names none.
uint32_t ntxFreeLink(const char* page);

// Max keys per page for a key size, as Clipper-compatible writers compute it.
int ntxMaxItems(int keyLen);

}  // namespace xbase
