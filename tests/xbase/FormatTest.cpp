// The encodings of index headers and pages against files written by another
// Clipper-compatible engine (tests/fixtures/ntx-samples).
#include <gtest/gtest.h>

#include <string>

#include "support/TestSupport.h"
#include "xbase/NtxFormat.h"

namespace {

using testsupport::readFile;

std::string sample(const std::string& name) {
    std::string bytes = readFile(testsupport::fixtureFile("ntx-samples/" + name));
    EXPECT_GE(bytes.size(), 2 * xbase::kNtxPage) << name;
    return bytes;
}

const char* const kAllSamples[] = {
    "ACCTAG.ntx",   "ACCTAG_NF.ntx",  "EACC.ntx",          "EACC_NF.ntx", "EDATE.ntx",
    "EDATE_NF.ntx", "FOLTAG.ntx",     "FOLTAG_NF.ntx",     "INCACC.ntx",  "INCACC_NF.ntx",
    "INCDATE.ntx",  "INCDATE_NF.ntx", "freelist/EDATE.ntx"};

// Every flush of a tag rewrites its header from the decoded fields: a header
// of another writer must come back as it was, and one made from its fields
// alone must equal it too (so that our new files carry nothing less).
TEST(NtxFormatTest, HeadersOfAnotherWriterEncodeToTheirOwnBytes) {
    for (const char* name : kAllSamples) {
        SCOPED_TRACE(name);
        const std::string file = sample(name);
        if (file.size() < xbase::kNtxPage) continue;
        const std::string header = file.substr(0, xbase::kNtxPage);
        const xbase::NtxHeader h = xbase::decodeNtxHeader(header.data());
        std::string over = header;
        xbase::encodeNtxHeader(h, &over[0]);
        EXPECT_EQ(over, header);
        std::string fresh(xbase::kNtxPage, '\0');
        xbase::encodeNtxHeader(h, &fresh[0]);
        EXPECT_EQ(fresh, header);
    }
    const xbase::NtxHeader edate = xbase::decodeNtxHeader(sample("EDATE.ntx").data());
    EXPECT_EQ(edate.signature, xbase::ntx::kWithFor);
    EXPECT_EQ(edate.keySize, 12);
    EXPECT_EQ(edate.itemSize, 20);
    EXPECT_EQ(edate.maxItems, 44);
    EXPECT_EQ(edate.half, 22);
    EXPECT_EQ(edate.expression, "DTOS(EXPDATE) + STR(ACCNO,4)");
    EXPECT_EQ(edate.forCondition, ".NOT. DELETED()");
    EXPECT_EQ(edate.tagName, "EDATE");
}

// Tags the other engine built in one go: each page, decoded and encoded
// again, is the page it wrote, offset table and empty space included.
TEST(NtxFormatTest, PagesOfAnotherWriterEncodeToTheirOwnBytes) {
    for (const char* name :
         {"ACCTAG.ntx", "EACC.ntx", "EDATE_NF.ntx", "FOLTAG_NF.ntx", "INCACC.ntx"}) {
        SCOPED_TRACE(name);
        const std::string file = sample(name);
        const xbase::NtxHeader h = xbase::decodeNtxHeader(file.data());
        const xbase::NtxPageShape shape{h.keySize, h.maxItems};
        int branches = 0;
        for (size_t off = xbase::kNtxPage; off + xbase::kNtxPage <= file.size();
             off += xbase::kNtxPage) {
            SCOPED_TRACE("page " + std::to_string(off));
            xbase::NtxEntries e;
            ASSERT_EQ(xbase::decodeNtxPage(file.data() + off, shape, static_cast<uint32_t>(off),
                                           file.size(), &e),
                      xbase::NtxPageFault::None);
            if (e.child[0] != 0) ++branches;
            std::string page(xbase::kNtxPage, 'x');
            xbase::encodeNtxPage(e, shape, &page[0]);
            EXPECT_EQ(page, file.substr(off, xbase::kNtxPage));
        }
        EXPECT_EQ(branches, file.size() > 2 * xbase::kNtxPage ? 1 : 0);
    }
}

// After deletions the other engine keeps its emptied pages on a list that
// starts in the header; reusing them must follow its links.
TEST(NtxFormatTest, FreePagesOfAnotherWriterLinkUpAsItLeftThem) {
    const std::string file = sample("freelist/EDATE.ntx");
    uint32_t page = xbase::decodeNtxHeader(file.data()).freeList;
    EXPECT_EQ(page, 0x1400u);
    int free = 0;
    while (page != 0 && free < 100) {
        ASSERT_EQ(page % xbase::kNtxPage, 0u);
        ASSERT_LE(page + xbase::kNtxPage, file.size());
        ++free;
        page = xbase::ntxFreeLink(file.data() + page);
    }
    EXPECT_EQ(free, 5);
}

}  // namespace
