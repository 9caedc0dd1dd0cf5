// Damaged and foreign files give error codes, never crashes; failed writes
// are reported and leave the old files readable.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>

#include "EngineFixture.h"
#include "support/FaultyFileSystem.h"
#include "support/PowerCutFileSystem.h"
#include "xbase/DbfFormat.h"
#include "xbase/NtxFormat.h"

namespace {

using testsupport::EngineTest;
using testsupport::readFile;
using testsupport::writeFile;
namespace dbf = xbase::dbf;
namespace ntx = xbase::ntx;

class DamagedFileTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The damage is written over the files: the stamp of their times
        // would stop every open before it reaches the damage.
        timeless.hideTimes(true);
        xbase::setDefaultFileSystem(&timeless);
        code4fileSystem(c4, &timeless);
        DATA4* d = createExp();
        for (int i = 0; i < 300; ++i)
            append(d, (i % 2 ? "20230701" : "20240115"), i % 40, i % 3, i, "payee");
        ASSERT_EQ(i4create(d, nullptr, expTags()), 0);
        ASSERT_EQ(d4close(d), 0);
        dbf = readFile(dir.file("EXP.dbf"));
        ntx = readFile(dir.file("EDate.ntx"));
    }

    // Opens the table and walks every tag; returns the first non-position code.
    int openAndWalk() {
        DATA4* d = d4open(c4, "EXP");
        if (d == nullptr) return code4errorCode(c4, 0);
        int result = 0;
        for (int j = 0; j <= d4numTags(d) && result == 0; ++j) {
            d4tagSelect(d, j == 0 ? nullptr : d4tagJ(d, j));
            long steps = 0;
            int rc = d4top(d);
            while (rc == 0 && ++steps < 100000) rc = d4skip(d, 1);
            if (rc < 0) result = rc;
            rc = d4seek(d, "2023");
            if (j > 0 && rc < 0) result = rc;
            // After a failed move the position must still be safe to move from.
            for (long step : {1L, -1L, -1L}) {
                rc = d4bottom(d);
                if (rc < 0 && result == 0) result = rc;
                rc = d4skip(d, step);
                if (rc < 0 && result == 0) result = rc;
            }
        }
        d4close(d);
        code4errorCode(c4, 0);
        return result;
    }

    void TearDown() override {
        EngineTest::TearDown();
        xbase::setDefaultFileSystem(nullptr);
    }

    testsupport::FaultyFileSystem timeless;
    std::string dbf, ntx;
};

void put16(std::string& b, size_t at, unsigned v) {
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>(v >> 8);
}

// Where the first item of the index page at page starts, from its offset table.
size_t firstItem(const std::string& b, size_t page) {
    const size_t at = page + ntx::kOffsets;
    return uint8_t(b[at]) | uint8_t(b[at + 1]) << 8;
}

TEST_F(DamagedFileTest, DamagedTablesGiveADataError) {
    constexpr size_t hl = dbf::kHeaderSize + 6 * dbf::kDescriptorSize + 1;
    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
        int rc;
    } cases[] = {
        {"empty file", [](std::string& b) { b.clear(); }, XB_ERR_DATA},
        {"cut inside the header", [](std::string& b) { b.resize(100); }, XB_ERR_DATA},
        {"unknown version", [](std::string& b) { b[dbf::kVersion] = char(0x7F); }, XB_ERR_DATA},
        {"header length zero", [](std::string& b) { put16(b, dbf::kHeaderLength, 0); },
         XB_ERR_DATA},
        {"header length past the end", [](std::string& b) { put16(b, dbf::kHeaderLength, 65000); },
         XB_ERR_DATA},
        {"record length zero", [](std::string& b) { put16(b, dbf::kRecordLength, 0); },
         XB_ERR_DATA},
        {"record shorter than its fields", [](std::string& b) { put16(b, dbf::kRecordLength, 20); },
         XB_ERR_DATA},
        {"field name garbage", [](std::string& b) { b[dbf::kHeaderSize] = char(1); }, XB_ERR_DATA},
        {"no fields", [](std::string& b) { b[dbf::kHeaderSize] = dbf::kFieldListEnd; },
         XB_ERR_DATA},
        // Torn or overstated counts: the file's own size wins, nothing is lost.
        {"count past the file",
         [](std::string& b) { std::fill_n(&b[dbf::kRecordCount], 4, char(0xFF)); }, 0},
        {"cut inside a record", [](std::string& b) { b.resize(hl + 60 * 150 + 30); }, 0},
        {"missing end mark", [](std::string& b) { b.pop_back(); }, 0},
        {"trailing bytes", [](std::string& b) { b += std::string(500, 'x'); }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string b = dbf;
        c.damage(b);
        ASSERT_TRUE(writeFile(dir.file("EXP.dbf"), b));
        code4autoOpen(c4, 0);  // the tags were built for the whole table
        int rc = openAndWalk();
        code4autoOpen(c4, 1);
        EXPECT_EQ(rc, c.rc) << code4errorText(c4);
    }
    // A count beyond the file is read as what the file holds.
    std::string b = dbf;
    b.resize(hl + 60 * 150 + 30);
    writeFile(dir.file("EXP.dbf"), b);
    code4autoOpen(c4, 0);
    DATA4* d = d4open(c4, "EXP");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d4recCountDo(d), 150);
}

TEST_F(DamagedFileTest, DamagedOrForeignIndexesGiveAnIndexError) {
    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
    } cases[] = {
        {"cut short", [](std::string& b) { b.resize(1000); }},
        {"not whole pages", [](std::string& b) { b.resize(b.size() - 3); }},
        {"partial-index signature", [](std::string& b) { put16(b, ntx::kSignature, 0x0E); }},
        {"key size", [](std::string& b) { put16(b, ntx::kKeySize, 8); }},
        {"items per page", [](std::string& b) { put16(b, ntx::kMaxItems, 1000); }},
        {"root outside", [](std::string& b) { put16(b, ntx::kRoot + 2, 0x7FFF); }},
        {"root zero", [](std::string& b) { put16(b, ntx::kRoot, 0); }},
        {"expression we cannot read",
         [](std::string& b) { std::memcpy(&b[ntx::kExpression], "UPPER(PAYTO)\0", 13); }},
        {"expression of another table",
         [](std::string& b) { std::memcpy(&b[ntx::kExpression], "DTOS(INCDATE)\0", 14); }},
        {"unique index", [](std::string& b) { b[ntx::kUnique] = 1; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string b = ntx;
        c.damage(b);
        ASSERT_TRUE(writeFile(dir.file("EDate.ntx"), b));
        EXPECT_EQ(openAndWalk(), XB_ERR_INDEX) << code4errorText(c4);
    }
    // A missing tag file and a damaged group are index errors too, not a missing table.
    std::filesystem::remove(dir.file("EDate.ntx"));
    EXPECT_EQ(openAndWalk(), XB_ERR_INDEX);
    writeFile(dir.file("EDate.ntx"), ntx);
    std::string group = readFile(dir.file("EXP.cgp"));
    for (const std::string& g : {std::string("garbage"), group.substr(0, group.size() - 1),
                                 group + "TAG ../x\tFOLNO\t\n", group + "TAG X\n"}) {
        writeFile(dir.file("EXP.cgp"), g);
        EXPECT_EQ(openAndWalk(), XB_ERR_INDEX) << g;
    }
    writeFile(dir.file("EXP.cgp"), group);
    EXPECT_EQ(openAndWalk(), 0);
}

TEST_F(DamagedFileTest, DamagedPagesAreReportedWhenReached) {
    const size_t page = xbase::kNtxPage;  // the first leaf
    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
    } cases[] = {
        {"too many keys", [](std::string& b) { put16(b, page + ntx::kCount, 999); }},
        {"item outside the page", [](std::string& b) { put16(b, page + ntx::kOffsets, 1020); }},
        {"child outside the file",
         [](std::string& b) {
             // The root is the last page; its first child pointer goes astray.
             size_t root = b.size() - xbase::kNtxPage;
             size_t child = root + firstItem(b, root) + ntx::kChild;
             b[child + 3] = 0x40;
         }},
        {"child is the page itself",
         [](std::string& b) {
             size_t root = b.size() - xbase::kNtxPage;
             size_t child = root + firstItem(b, root) + ntx::kChild;
             put16(b, child, static_cast<unsigned>(root & 0xFFFF));
             put16(b, child + 2, static_cast<unsigned>(root >> 16));
         }},
        {"record number past the table",
         [](std::string& b) { b[page + firstItem(b, page) + ntx::kRecord + 3] = 0x7F; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string b = ntx;
        c.damage(b);
        ASSERT_TRUE(writeFile(dir.file("EDate.ntx"), b));
        EXPECT_EQ(openAndWalk(), XB_ERR_INDEX) << code4errorText(c4);
    }
}

TEST_F(DamagedFileTest, RandomDamageNeverCrashes) {
    std::mt19937 rng(7);
    const int allowed[] = {0, XB_ERR_DATA, XB_ERR_INDEX};
    for (int i = 0; i < 300; ++i) {
        std::string b = i % 2 ? ntx : dbf;
        int flips = 1 + static_cast<int>(rng() % 8);
        for (int f = 0; f < flips; ++f) {
            // Mostly headers and the first pages, where the structure is.
            size_t at = rng() % std::min<size_t>(b.size(), i % 3 ? 3072 : b.size());
            b[at] = static_cast<char>(rng());
        }
        writeFile(dir.file(i % 2 ? "EDate.ntx" : "EXP.dbf"), b);
        int rc = openAndWalk();
        EXPECT_NE(std::find(std::begin(allowed), std::end(allowed), rc), std::end(allowed)) << rc;
        writeFile(dir.file("EDate.ntx"), ntx);
        writeFile(dir.file("EXP.dbf"), dbf);
    }
}

TEST_F(DamagedFileTest, IndexOutOfStepWithItsTableIsDetected) {
    // Keys of another table's state: the check names what is wrong.
    DATA4* d = d4open(c4, "EXP");
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d4go(d, 5), 0);
    ASSERT_EQ(f4assign(d4field(d, "EXPDATE"), "19991231"), 0);
    ASSERT_EQ(d4close(d), 0);
    writeFile(dir.file("EDate.ntx"), ntx);  // the old file comes back
    // Opening tells at once, from the group's stamp, without reading a key.
    EXPECT_EQ(d4open(c4, "EXP"), nullptr);
    EXPECT_NE(code4errorText(c4).find("may not match"), std::string::npos) << code4errorText(c4);
    EXPECT_EQ(code4errorCode(c4, 0), XB_ERR_INDEX);
    code4autoOpen(c4, 0);
    d = d4open(c4, "EXP");
    code4autoOpen(c4, 1);
    ASSERT_NE(d, nullptr);
    ASSERT_NE(i4open(d, "EDate"), nullptr);
    std::string report;
    EXPECT_EQ(d4check(d, &report), XB_ERR_INDEX);
    EXPECT_NE(report.find("record 5 should not be there"), std::string::npos) << report;
    EXPECT_NE(report.find("\"19991231   4\" for record 5 is missing"), std::string::npos) << report;
    code4errorCode(c4, 0);
    ASSERT_EQ(d4close(d), 0);
}

TEST_F(DamagedFileTest, ATableNotClosedProperlyAsksForItsIndexesToBeRebuilt) {
    DATA4* d = d4open(c4, "EXP");
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d4go(d, 1), 0);
    ASSERT_EQ(f4assignInt(d4field(d, "ACCNO"), 77), 0);
    ASSERT_EQ(d4go(d, 2), 0);  // the change is under way: the group says so
    testsupport::TempDir crashed;
    for (const char* f : {"EXP.dbf", "EXP.cgp", "EDate.ntx", "EAcc.ntx", "FolTag.ntx"})
        testsupport::copyFile(dir.file(f), crashed.file(f));
    ASSERT_EQ(d4close(d), 0);
    CODE4* other = code4initP();
    code4directory(other, crashed.path());
    EXPECT_EQ(d4open(other, "EXP"), nullptr);
    EXPECT_EQ(code4errorCode(other, 0), XB_ERR_INDEX);
    // The rebuild path: open without the group, recreate the tags.
    code4autoOpen(other, 0);
    code4safety(other, 0);
    DATA4* r = d4open(other, "EXP");
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(i4create(r, nullptr, expTags()), 0);
    std::string report;
    EXPECT_EQ(d4check(r, &report), 0) << report;
    code4initUndoP(other);
    // The properly closed original opens as usual.
    EXPECT_EQ(openAndWalk(), 0);
}

TEST_F(DamagedFileTest, AFailedWriteIsReportedAndTheOldTableStaysReadable) {
    testsupport::FaultyFileSystem faulty;
    for (bool readOnly : {true, false}) {
        SCOPED_TRACE(readOnly ? "read-only disk" : "full disk");
        code4fileSystem(c4, &faulty);
        DATA4* d = d4open(c4, "EXP");
        ASSERT_NE(d, nullptr) << code4errorText(c4);
        ASSERT_EQ(d4go(d, 3), 0);
        ASSERT_EQ(f4assign(d4field(d, "PAYTO"), "lost?"), 0);
        faulty.setReadOnly(readOnly);
        if (!readOnly) faulty.failAfter(2);  // the group's mark goes through, then the disk fills
        EXPECT_EQ(d4close(d), XB_ERR_WRITE);
        EXPECT_NE(code4errorText(c4).find("refused"), std::string::npos) << code4errorText(c4);
        EXPECT_EQ(code4errorCode(c4, 0), XB_ERR_WRITE);
        faulty.setReadOnly(false);
        faulty.failAfter(0);
        code4fileSystem(c4, nullptr);
        // The table itself reads; its indexes are rebuilt when in doubt.
        code4autoOpen(c4, 0);
        d = d4open(c4, "EXP");
        ASSERT_NE(d, nullptr) << code4errorText(c4);
        EXPECT_EQ(d4recCountDo(d), 300);
        EXPECT_EQ(d4go(d, 3), 0);
        if (readOnly) {
            EXPECT_EQ(f4str(d4field(d, "PAYTO")).substr(0, 5), "payee");
        }
        code4safety(c4, 0);
        ASSERT_EQ(i4create(d, nullptr, expTags()), 0);
        code4safety(c4, 1);
        code4autoOpen(c4, 1);
        ASSERT_EQ(d4close(d), 0);
    }
}

TEST_F(DamagedFileTest, APackThatFailsPartWayLeavesTheOldTable) {
    // Each record as text, deletion mark first, in record order.
    auto records = [](DATA4* d) {
        std::vector<std::string> out;
        for (long r = 1; r <= d4recCountDo(d) && d4go(d, r) == 0; ++r) {
            std::string text = d4deleted(d) ? "*" : " ";
            for (int j = 1; j <= d4numFields(d); ++j) text += f4str(d4fieldJ(d, j));
            out.push_back(text);
        }
        return out;
    };
    DATA4* d = d4open(c4, "EXP");
    ASSERT_NE(d, nullptr) << code4errorText(c4);
    for (long r = 1; r <= 300; r += 3) {
        ASSERT_EQ(d4go(d, r), 0);
        d4delete(d);
    }
    const std::vector<std::string> before = records(d);
    ASSERT_EQ(d4close(d), 0);
    ASSERT_EQ(code4close(c4), 0);  // the context's work is done: its groups say CLEAN
    std::vector<std::string> packed;
    for (const std::string& r : before)
        if (r[0] != '*') packed.push_back(r);
    const testsupport::FolderImage prepared = testsupport::takeFolderImage(dir.path());

    // The table is opened through the failing file system, so that the
    // failures reach the writing of the packed table, not only the tags
    // made after it.
    testsupport::FaultyFileSystem faulty;
    int inTableRewrite = 0, inTagRebuild = 0;
    // A full disk (every write from the nth on fails) and a single failure.
    for (bool sticky : {true, false}) {
        for (long n = 1;; ++n) {
            SCOPED_TRACE(std::string(sticky ? "failing from" : "failing only") + " write call " +
                         std::to_string(n));
            testsupport::putFolderImage(dir.path(), prepared);
            code4fileSystem(c4, &faulty);
            d = d4open(c4, "EXP");
            ASSERT_NE(d, nullptr) << code4errorText(c4);
            faulty.failAfter(n, sticky);
            int rc = d4pack(d);
            const std::string why = code4errorText(c4);
            faulty.failAfter(0);
            code4errorCode(c4, 0);
            d4close(d);
            code4errorCode(c4, 0);
            code4fileSystem(c4, nullptr);

            if (rc != 0 && why.find("EXP.dbf.new") != std::string::npos) {
                // Writing the new table failed: the old one is untouched, and
                // nothing is left beside it unless the disk refuses that too.
                ++inTableRewrite;
                EXPECT_EQ(readFile(dir.file("EXP.dbf")), prepared.at("EXP.dbf")) << why;
                if (!sticky) EXPECT_FALSE(testsupport::fileExists(dir.file("EXP.dbf.new"))) << why;
            }
            if (rc != 0 && why.find(".ntx") != std::string::npos) ++inTagRebuild;
            // Either the old table whole, or the packed one: never a mix.
            // Tags half made again are never opened as if they matched it.
            d = d4open(c4, "EXP");
            if (d == nullptr) {
                EXPECT_EQ(code4errorCode(c4, 0), XB_ERR_INDEX) << code4errorText(c4);
                code4autoOpen(c4, 0);
                code4safety(c4, 0);
                d = d4open(c4, "EXP");
                ASSERT_NE(d, nullptr) << code4errorText(c4);
                ASSERT_EQ(i4create(d, nullptr, expTags()), 0);
                code4autoOpen(c4, 1);
                code4safety(c4, 1);
            }
            std::string report;
            EXPECT_EQ(d4check(d, &report), 0) << why << "\n" << report;
            code4errorCode(c4, 0);
            std::vector<std::string> after = records(d);
            if (rc == 0) {
                EXPECT_TRUE(after == packed) << after.size() << " records";
            } else {
                EXPECT_TRUE(after == before || after == packed) << after.size() << " records";
            }
            d4close(d);
            code4close(c4);
            code4errorCode(c4, 0);
            if (rc == 0) break;
            ASSERT_LT(n, 100);
        }
    }
    // The new table's create, write, sync and rename, and the tag files' too,
    // each with both kinds of failure.
    EXPECT_GE(inTableRewrite, 8);
    EXPECT_GE(inTagRebuild, 8);
}

// ---- Failures that must reach the caller ------------------------------------

// Tag pages changed in a long run of work are written early, once they
// crowd the page cache. That write failing is the failure of the change that
// called for the room, and leaves the tag out of step: the group stays OPEN.
TEST_F(EngineTest, AFailedWriteOfTagPagesToMakeRoomFailsTheChangeAndTheCommit) {
    // Keys this wide leave two to a page: the cache fills after some tens of
    // thousands of records.
    static const TAG4INFO wide[] = {{"Wide", "STR(ACCNO,200) + DTOS(EXPDATE)", "", 0, 0},
                                    {nullptr, nullptr, nullptr, 0, 0}};
    DATA4* d = createExp();
    ASSERT_EQ(i4create(d, nullptr, wide), 0);
    ASSERT_EQ(d4close(d), 0);
    ASSERT_EQ(code4close(c4), 0);
    testsupport::FaultyFileSystem faulty;
    ASSERT_EQ(code4fileSystem(c4, &faulty), 0);
    d = d4open(c4, "EXP");
    ASSERT_NE(d, nullptr) << code4errorText(c4);
    append(d, "20230101", 1, 0, 1);
    // Committed, and the group marked OPEN: nothing more is written until
    // the tag's pages must go.
    ASSERT_EQ(d4flush(d), 0);
    faulty.failAfter(1);
    const long limit = 120000;
    long records = 1;
    int rc = 0;
    while (rc == 0 && records < limit) {
        rc = d4appendBlank(d);
        if (rc == 0) rc = f4assignLong(d4field(d, "ACCNO"), records++ % 9000);
    }
    const std::string why = code4errorText(c4);
    EXPECT_LT(records, limit) << "no failure reached the caller";
    EXPECT_EQ(rc, XB_ERR_WRITE) << why;
    EXPECT_NE(why.find("Wide.ntx"), std::string::npos) << why;
    EXPECT_EQ(code4errorCode(c4, 0), XB_ERR_WRITE);
    // The disk takes writes again, but the tag lacks keys: no commit may
    // vouch for it.
    faulty.failAfter(0);
    EXPECT_EQ(d4flush(d), XB_ERR_WRITE);
    EXPECT_NE(d4close(d), 0);
    code4close(c4);
    code4errorCode(c4, 0);
    ASSERT_EQ(code4fileSystem(c4, nullptr), 0);
    EXPECT_EQ(d4open(c4, "EXP"), nullptr);
    EXPECT_EQ(code4errorCode(c4, 0), XB_ERR_INDEX) << code4errorText(c4);
}

// A file system that goes away once a packed table is renamed into place, so
// that the table cannot be opened again.
class GoneAfterRename : public testsupport::FaultyFileSystem {
  public:
    xbase::Status rename(const std::string& from, const std::string& to) override {
        xbase::Status s = FaultyFileSystem::rename(from, to);
        if (s.isOk() && to.size() > 4 && to.compare(to.size() - 4, 4, ".dbf") == 0) gone_ = true;
        return s;
    }
    xbase::Status open(const std::string& path, xbase::OpenMode mode,
                       std::unique_ptr<xbase::File>* file) override {
        if (gone_) return xbase::Status::error(XB_ERR_OPEN, "open " + path + ": the disk is gone");
        return FaultyFileSystem::open(path, mode, file);
    }

  private:
    bool gone_ = false;
};

TEST_F(EngineTest, ATableThatCannotBeOpenedAgainAfterItsPackRefusesEveryCall) {
    DATA4* d = createExp();
    for (int i = 1; i <= 20; ++i) append(d, "20230101", i, 0, i);
    ASSERT_EQ(i4create(d, nullptr, expTags()), 0);
    ASSERT_EQ(d4close(d), 0);
    ASSERT_EQ(code4close(c4), 0);
    GoneAfterRename gone;
    ASSERT_EQ(code4fileSystem(c4, &gone), 0);
    d = d4open(c4, "EXP");
    ASSERT_NE(d, nullptr) << code4errorText(c4);
    for (long r = 1; r <= 20; r += 2) {
        ASSERT_EQ(d4go(d, r), 0);
        d4delete(d);
    }
    EXPECT_EQ(d4pack(d), XB_ERR_OPEN);
    EXPECT_NE(code4errorText(c4).find("EXP.dbf"), std::string::npos) << code4errorText(c4);
    code4errorCode(c4, 0);

    TAG4* tag = d4tag(d, "EDATE");
    ASSERT_NE(tag, nullptr);
    const struct {
        const char* what;
        std::function<int()> call;
    } calls[] = {
        {"top", [&] { return d4top(d); }},
        {"bottom", [&] { return d4bottom(d); }},
        {"skip", [&] { return d4skip(d, 1); }},
        {"go", [&] { return d4go(d, 1); }},
        {"seek",
         [&] {
             d4tagSelect(d, tag);
             int rc = d4seek(d, "2023");
             d4tagSelect(d, nullptr);
             return rc;
         }},
        {"append and flush",
         [&] {
             int rc = d4appendBlank(d);
             return rc != 0 ? rc : d4flush(d);
         }},
        {"refresh", [&] { return d4refresh(d); }},
        {"check", [&] { return d4check(d, nullptr); }},
        {"settle", [&] { return d4settle(d); }},
        {"pack", [&] { return d4pack(d); }},
        {"zap", [&] { return d4zap(d, 1, 1); }},
    };
    for (const auto& c : calls) {
        SCOPED_TRACE(c.what);
        EXPECT_LT(c.call(), 0);
        EXPECT_NE(code4errorText(c4).find("EXP.dbf"), std::string::npos) << code4errorText(c4);
        code4errorCode(c4, 0);
    }
    // The close lets the table go, saying what became of it.
    EXPECT_LT(d4close(d), 0);
    EXPECT_NE(code4errorText(c4).find("EXP.dbf"), std::string::npos) << code4errorText(c4);
    code4errorCode(c4, 0);
    EXPECT_EQ(code4close(c4), 0);
    // The packed table is in place; its tags are made again.
    ASSERT_EQ(code4fileSystem(c4, nullptr), 0);
    EXPECT_EQ(d4open(c4, "EXP"), nullptr);
    EXPECT_EQ(code4errorCode(c4, 0), XB_ERR_INDEX);
    code4autoOpen(c4, 0);
    code4safety(c4, 0);
    d = d4open(c4, "EXP");
    ASSERT_NE(d, nullptr) << code4errorText(c4);
    EXPECT_EQ(d4recCountDo(d), 10);
    ASSERT_EQ(i4create(d, nullptr, expTags()), 0);
    expectConsistent(d);
}

// The files of an open table were opened through the file system it was
// opened with, and its group is written through the context's.
TEST_F(EngineTest, TheFileSystemIsNotReplacedUnderOpenTables) {
    DATA4* d = createExp();
    append(d, "20230101", 1, 0, 1);
    ASSERT_EQ(i4create(d, nullptr, expTags()), 0);
    ASSERT_EQ(d4close(d), 0);
    ASSERT_EQ(code4close(c4), 0);
    testsupport::FaultyFileSystem readOnlyDisk;
    readOnlyDisk.setReadOnly(true);
    d = d4open(c4, "EXP");
    ASSERT_NE(d, nullptr) << code4errorText(c4);
    ASSERT_EQ(d4go(d, 1), 0);
    ASSERT_EQ(f4assign(d4field(d, "PAYTO"), "changed"), 0);
    EXPECT_EQ(code4fileSystem(c4, &readOnlyDisk), XB_ERR_PARAM);
    EXPECT_NE(code4errorText(c4).find("EXP.dbf"), std::string::npos) << code4errorText(c4);
    EXPECT_EQ(code4errorCode(c4, 0), XB_ERR_PARAM);
    // The table goes on as it was opened: its group is marked on the real disk.
    EXPECT_EQ(d4close(d), 0) << code4errorText(c4);
    EXPECT_EQ(code4close(c4), 0) << code4errorText(c4);
    // With every table closed the change is made.
    ASSERT_EQ(code4fileSystem(c4, &readOnlyDisk), 0);
    d = d4open(c4, "EXP");
    ASSERT_NE(d, nullptr) << code4errorText(c4);
    ASSERT_EQ(d4go(d, 1), 0);
    ASSERT_EQ(f4assign(d4field(d, "PAYTO"), "refused"), 0);
    EXPECT_EQ(d4close(d), XB_ERR_WRITE);
    code4errorCode(c4, 0);
    EXPECT_EQ(code4fileSystem(c4, nullptr), 0);
}

}  // namespace
