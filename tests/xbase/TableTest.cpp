// Tables: records, fields, navigation in record order, and the bytes on disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "EngineFixture.h"

namespace {

using testsupport::EngineTest;
using testsupport::readFile;

// Builds an unsigned 32-bit little-endian value from the four bytes starting at `at`. Each char
// goes through uint8_t first, so a byte of 0x80 or more is not sign-extended into the higher
// bytes. The bytes 02 00 00 00 give 2. The caller must make sure at + 3 is inside the string.
uint32_t le32(const std::string& b, size_t at) {
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 |
           uint32_t(uint8_t(b[at + 2])) << 16 | uint32_t(uint8_t(b[at + 3])) << 24;
}

TEST_F(EngineTest, AppendedRecordsAreGenuineDbaseRecords) {
    DATA4* d = createExp();
    append(d, "20230715", 33, 2, 1234.5, "Payee 001");
    append(d, "", -12, 0, -0.5, "");
    // The file is read only after the close, so the header count, update date and end mark checked
    // below are the ones the close left on disk.
    ASSERT_EQ(d4close(d), 0);

    std::string f = readFile(dir.file("EXP.dbf"));
    ASSERT_GE(f.size(), 32u);
    EXPECT_EQ(uint8_t(f[0]), 0x03);
    EXPECT_EQ(le32(f, 4), 2u);
    // The header length is the 16-bit little-endian value at bytes 8-9, and the record length is
    // the one at bytes 10-11. Both are used below as offsets into the file.
    size_t hl = uint8_t(f[8]) | uint8_t(f[9]) << 8;
    size_t rl = uint8_t(f[10]) | uint8_t(f[11]) << 8;
    // A 32-byte header, one 32-byte descriptor for each of the six fields, and one terminator
    // byte: 32 + 192 + 1 = 225.
    EXPECT_EQ(hl, 32u + 6 * 32 + 1);
    // One deletion-flag byte plus the six field widths (date 8, two 4-wide numbers, amount 12,
    // logical 1, text 30) gives 60.
    EXPECT_EQ(rl, 1u + 8 + 4 + 4 + 12 + 1 + 30);
    EXPECT_EQ(f[hl - 1], 0x0D);
    // Two records of 60 bytes after the 225-byte header, plus one end-of-file byte: 346 in all.
    EXPECT_EQ(f.size(), hl + 2 * rl + 1);
    EXPECT_EQ(f.back(), 0x1A);
    // The first descriptor starts right after the 32-byte header. Its name is at offset 0 and its
    // type byte at offset 11.
    EXPECT_EQ(std::string(&f[32], 7), "EXPDATE");
    EXPECT_EQ(f[32 + 11], 'D');
    // Last update: today's date, year stored from 1900.
    int y, m, dd;
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    // tm_year already counts from 1900, so a year such as 2025 gives 125, which fits in the single
    // header byte.
    y = tm.tm_year, m = tm.tm_mon + 1, dd = tm.tm_mday;
    EXPECT_EQ(uint8_t(f[1]), y);
    EXPECT_EQ(uint8_t(f[2]), m);
    EXPECT_EQ(uint8_t(f[3]), dd);
    // A space as the not-deleted flag, the date as eight digits, then the numbers right-aligned in
    // their widths. 1234.5 is written with its two decimals.
    EXPECT_EQ(f.substr(hl, rl), " 20230715  33   2     1234.50TPayee 001                     ");
    // A blank date is eight spaces and negative numbers keep their minus sign inside the width. An
    // empty payee is thirty spaces.
    EXPECT_EQ(f.substr(hl + rl, rl), std::string(" ") + "        " + " -12" + "   0" +
                                         "       -0.50" + "T" + std::string(30, ' '));
}

TEST_F(EngineTest, FieldsReadBackAsTheyWereAssigned) {
    DATA4* d = createExp();
    append(d, "20240229", 7, 1, 12.345, "Corner Shop Pty Ltd");
    // A skip of zero leaves the pointer on the same record. Only its success is required here
    // before the close.
    ASSERT_EQ(d4skip(d, 0), 0);
    ASSERT_EQ(d4close(d), 0);
    // Opened with a lower-case name, yet the alias checked below reads "EXP", and the field
    // lookups that follow are lower case too.
    d = d4open(c4, "exp");
    ASSERT_NE(d, nullptr) << code4errorText(c4);
    ASSERT_EQ(d4top(d), 0);
    EXPECT_EQ(f4str(d4field(d, "expdate")), "20240229");
    EXPECT_EQ(f4int(d4field(d, "ACCNO")), 7);
    EXPECT_EQ(f4long(d4field(d, "FOLNO")), 1);
    EXPECT_DOUBLE_EQ(f4double2(d4field(d, "AMOUNT")),
                     12.35);  // rounded half up on the decimal value
    EXPECT_EQ(f4true(d4field(d, "LGSTE")), 1);
    // The text field reads back padded with spaces to its width: 19 characters plus 11 spaces make
    // 30.
    EXPECT_EQ(f4str(d4field(d, "PAYTO")), "Corner Shop Pty Ltd           ");
    EXPECT_EQ(f4len(d4field(d, "PAYTO")), 30);
    EXPECT_EQ(f4type(d4field(d, "AMOUNT")), 'N');
    EXPECT_EQ(f4decimals(d4field(d, "AMOUNT")), 2);
    EXPECT_EQ(d4numFields(d), 6);
    EXPECT_STREQ(d4alias(d), "EXP");
}

TEST_F(EngineTest, AssignmentsThatDoNotFitAreRefusedAndLeaveTheField) {
    DATA4* d = createExp();
    append(d, "20230101", 1, 1, 1, "x");
    FIELD4* acc = d4field(d, "ACCNO");
    struct Case {
        std::function<int()> assign;
        int rc;
    } cases[] = {
        {[&] { return f4assignInt(acc, 10000); }, XB_ERR_OVERFLOW},
        {[&] { return f4assignLong(acc, -1000); }, XB_ERR_OVERFLOW},
        {[&] { return f4assignDouble(d4field(d, "AMOUNT"), 1e12); }, XB_ERR_OVERFLOW},
        {[&] { return f4assign(acc, "12x"); }, XB_ERR_PARAM},
        {[&] { return f4assign(d4field(d, "EXPDATE"), "2023-01-01"); }, XB_ERR_PARAM},
        {[&] { return f4assign(d4field(d, "LGSTE"), "maybe"); }, XB_ERR_PARAM},
    };
    for (auto& c : cases) {
        // Each refusal is both returned and left pending in the context. Reading it with a second
        // argument of 0 hands back the code and clears it, so every case starts with no pending
        // error.
        EXPECT_EQ(c.assign(), c.rc);
        EXPECT_EQ(code4errorCode(c4, 0), c.rc);
    }
    // After all six refusals the fields still hold what the append gave them; here 1 is
    // right-aligned in four.
    EXPECT_EQ(f4str(acc), "   1");
    EXPECT_EQ(f4str(d4field(d, "EXPDATE")), "20230101");
    EXPECT_EQ(f4str(d4field(d, "LGSTE")), "T");
    // Blank assignments give blank fields; a text cut to the width.
    EXPECT_EQ(f4assign(d4field(d, "EXPDATE"), ""), 0);
    EXPECT_EQ(f4str(d4field(d, "EXPDATE")), "        ");
    EXPECT_EQ(f4assign(d4field(d, "PAYTO"), std::string(40, 'x').c_str()), 0);
    EXPECT_EQ(f4str(d4field(d, "PAYTO")), std::string(30, 'x'));
    // Surrounding spaces are accepted in numeric text.
    EXPECT_EQ(f4assign(acc, " 42 "), 0);
    EXPECT_EQ(f4int(acc), 42);
}

TEST_F(EngineTest, RecordOrderNavigation) {
    DATA4* d = createExp();
    // On an empty table top and bottom both report XB_EOF and leave the record number at 0.
    EXPECT_EQ(d4top(d), XB_EOF);
    EXPECT_EQ(d4bottom(d), XB_EOF);
    EXPECT_EQ(d4recNo(d), 0);
    EXPECT_EQ(d4recCountDo(d), 0);
    // ACCNO equals the record number for each of these records, which lets a read of ACCNO confirm
    // where the pointer stands.
    for (int i = 1; i <= 5; ++i) append(d, "20230101", i, 1, i, "");
    EXPECT_EQ(d4recCountDo(d), 5);
    d4delete(d);  // record 5 marked: record order still visits it
    EXPECT_EQ(walk(d), (std::vector<long>{1, 2, 3, 4, 5}));
    EXPECT_EQ(walkBack(d), (std::vector<long>{5, 4, 3, 2, 1}));
    EXPECT_EQ(d4go(d, 3), 0);
    EXPECT_EQ(f4int(d4field(d, "ACCNO")), 3);
    // From record 3, a skip of 2 lands on record 5, the one marked deleted.
    EXPECT_EQ(d4skip(d, 2), 0);
    EXPECT_EQ(d4recNo(d), 5);
    EXPECT_NE(d4deleted(d), 0);
    // Skipping past the last record gives XB_EOF with record number 0, and a skip of -1 from there
    // comes back to the last record.
    EXPECT_EQ(d4skip(d, 1), XB_EOF);
    EXPECT_EQ(d4recNo(d), 0);
    EXPECT_EQ(d4skip(d, -1), 0);
    EXPECT_EQ(d4recNo(d), 5);
    EXPECT_EQ(d4go(d, 1), 0);
    // Skipping before the first record gives XB_BOF but, unlike the end case, leaves the pointer
    // on record 1.
    EXPECT_EQ(d4skip(d, -1), XB_BOF);
    EXPECT_EQ(d4recNo(d), 1);
    EXPECT_EQ(d4go(d, 6), XB_ERR_RECNO);
    EXPECT_EQ(d4go(d, 0), XB_ERR_RECNO);
    EXPECT_EQ(code4errorCode(c4, 0), XB_ERR_RECNO);
    // The previous read cleared the code, so a second read finds nothing pending.
    EXPECT_EQ(code4errorCode(c4, 0), 0);
}

TEST_F(EngineTest, PendingChangesReachTheFileWhenThePointerMovesOrOnClose) {
    DATA4* d = createExp();
    append(d, "20230101", 1, 1, 10, "first");
    append(d, "20230102", 2, 1, 20, "second");
    ASSERT_EQ(d4go(d, 1), 0);
    ASSERT_EQ(f4assign(d4field(d, "PAYTO"), "changed"), 0);
    // The pending change adds no record to the count.
    EXPECT_EQ(d4recCountDo(d), 2);
    ASSERT_EQ(d4go(d, 2), 0);  // the move commits record 1
    ASSERT_EQ(d4go(d, 1), 0);
    EXPECT_EQ(f4str(d4field(d, "PAYTO")).substr(0, 7), "changed");
    // Discarded changes never reach the table; nor does a discarded append.
    ASSERT_EQ(f4assign(d4field(d, "PAYTO"), "discarded"), 0);
    // d4changed reports the unsaved assignment, and d4discard drops it, so the field returns to
    // the value committed by the earlier move.
    EXPECT_NE(d4changed(d), 0);
    d4discard(d);
    EXPECT_EQ(d4changed(d), 0);
    EXPECT_EQ(f4str(d4field(d, "PAYTO")).substr(0, 7), "changed");
    // A blank append is counted at once: 2 becomes 3.
    ASSERT_EQ(d4appendBlank(d), 0);
    EXPECT_EQ(d4recCountDo(d), 3);
    d4discard(d);
    EXPECT_EQ(d4recCountDo(d), 2);
    // After a discarded append the pointer is on no record, hence the d4go before the deletion.
    EXPECT_EQ(d4recNo(d), 0);
    ASSERT_EQ(d4go(d, 1), 0);
    // A change made just before close is kept too.
    d4delete(d);
    ASSERT_EQ(d4close(d), 0);
    d = d4open(c4, "EXP");
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d4go(d, 1), 0);
    EXPECT_NE(d4deleted(d), 0);
    d4recall(d);
    ASSERT_EQ(d4refresh(d), 0);
    // The recall must still show after the refresh.
    EXPECT_EQ(d4deleted(d), 0);
    // d4flush leaves the header's count and the end mark right while open.
    append(d, "20230103", 3, 1, 30, "third");
    ASSERT_EQ(d4flush(d), 0);
    std::string f = readFile(dir.file("EXP.dbf"));
    EXPECT_EQ(le32(f, 4), 3u);
    EXPECT_EQ(f.back(), 0x1A);
}

TEST_F(EngineTest, PackAndZapRemoveRecords) {
    DATA4* d = createExp();
    for (int i = 1; i <= 10; ++i) append(d, "20230101", i, 1, i, "");
    // Records 2, 5 and 10 are marked; the pack then leaves seven, and ACCNO still shows which
    // original record each one was.
    for (long r : {2L, 5L, 10L}) {
        ASSERT_EQ(d4go(d, r), 0);
        d4delete(d);
    }
    ASSERT_EQ(d4pack(d), 0);
    EXPECT_EQ(d4recCountDo(d), 7);
    std::vector<int> accs;
    for (int rc = d4top(d); rc == 0; rc = d4skip(d, 1)) accs.push_back(f4int(d4field(d, "ACCNO")));
    EXPECT_EQ(accs, (std::vector<int>{1, 3, 4, 6, 7, 8, 9}));
    // The arguments are a start and a count: from record 2, three records go (ACCNO 3, 4 and 6),
    // leaving 1, 7, 8, 9.
    ASSERT_EQ(d4zap(d, 2, 3), 0);
    accs.clear();
    for (int rc = d4top(d); rc == 0; rc = d4skip(d, 1)) accs.push_back(f4int(d4field(d, "ACCNO")));
    EXPECT_EQ(accs, (std::vector<int>{1, 7, 8, 9}));
    ASSERT_EQ(d4zap(d, 1, d4recCountDo(d)), 0);
    EXPECT_EQ(d4recCountDo(d), 0);
    EXPECT_EQ(d4top(d), XB_EOF);
    ASSERT_EQ(d4close(d), 0);
    std::string f = readFile(dir.file("EXP.dbf"));
    EXPECT_EQ(le32(f, 4), 0u);
    // An empty table is just the 225-byte header plus the end-of-file byte: 226.
    EXPECT_EQ(f.size(), 32u + 6 * 32 + 1 + 1);
    // No working file is left behind in the directory once the zap and close are done.
    EXPECT_FALSE(testsupport::fileExists(dir.file("EXP.dbf.new")));
}

TEST_F(EngineTest, ContextSettingsAndErrors) {
    EXPECT_EQ(d4open(c4, "MISSING"), nullptr);
    EXPECT_EQ(code4errorCode(c4, 0), XB_ERR_OPEN);
    DATA4* d = createExp();
    EXPECT_EQ(d4field(d, "NOPE"), nullptr);
    EXPECT_EQ(code4errorCode(c4, 0), XB_ERR_FIELD_NAME);
    // Unknown tag names: an error unless tag-name errors are off.
    EXPECT_EQ(d4tag(d, "NOPE"), nullptr);
    EXPECT_EQ(code4errorCode(c4, 0), XB_ERR_TAG_NAME);
    // Passing 0 turns tag-name errors off and returns the old setting, 1. With them off, the empty
    // name below yields null and no pending code.
    EXPECT_EQ(code4errTagName(c4, 0), 1);
    EXPECT_EQ(d4tag(d, ""), nullptr);
    EXPECT_EQ(code4errorCode(c4, 0), 0);
    code4errTagName(c4, 1);
    // No tag is selected, so a seek has nothing to search and is refused.
    EXPECT_EQ(d4seek(d, "x"), XB_ERR_NO_TAG);
    // Safety: d4create and i4create do not overwrite unless told to.
    EXPECT_EQ(d4create(c4, "EXP", expFields()), nullptr);
    EXPECT_EQ(code4errorCode(c4, 0), XB_ERR_EXISTS);
    ASSERT_EQ(i4create(d, nullptr, expTags()), 0);
    EXPECT_EQ(i4create(d, nullptr, expTags()), XB_ERR_EXISTS);
    // Turning safety off lets the same i4create overwrite; it is turned back on right after.
    EXPECT_EQ(code4safety(c4, 0), 1);
    EXPECT_EQ(i4create(d, nullptr, expTags()), 0);
    code4safety(c4, 1);
    // The exit seam: nothing pending, nothing happens; an error ends the program.
    code4errorCode(c4, 0);
    EXPECT_EQ(error4exitTest(c4), 0);
    EXPECT_TRUE(exits.empty());
    EXPECT_EQ(d4go(d, 99), XB_ERR_RECNO);
    // The failed d4go leaves XB_ERR_RECNO pending; the exit test returns it, records one exit with
    // that code, and its text names record 99.
    EXPECT_EQ(error4exitTest(c4), XB_ERR_RECNO);
    ASSERT_EQ(exits.size(), 1u);
    EXPECT_EQ(exits[0], XB_ERR_RECNO);
    EXPECT_NE(exitText.find("no record 99"), std::string::npos);
    // code4exit records an exit of its own even with no error pending.
    code4exit(c4);
    EXPECT_EQ(exits.size(), 2u);
    EXPECT_EQ(code4close(c4), 0);
}

TEST_F(EngineTest, FilesAreFoundWithoutRegardToCase) {
    DATA4* d = createExp("acc");
    ASSERT_EQ(i4create(d, "Acc", expTags()), 0);
    ASSERT_EQ(d4close(d), 0);
    ASSERT_TRUE(testsupport::fileExists(dir.file("acc.dbf")));
    ASSERT_TRUE(testsupport::fileExists(dir.file("Acc.cgp")));
    ASSERT_TRUE(testsupport::fileExists(dir.file("EDate.ntx")));
    // Only the table and one tag file are renamed to upper case. The open below must still find
    // the table and all three tags.
    ASSERT_EQ(std::rename(dir.file("acc.dbf").c_str(), dir.file("ACC.DBF").c_str()), 0);
    ASSERT_EQ(std::rename(dir.file("EDate.ntx").c_str(), dir.file("EDATE.NTX").c_str()), 0);
    d = d4open(c4, "ACC");
    ASSERT_NE(d, nullptr) << code4errorText(c4);
    EXPECT_EQ(d4numTags(d), 3);
    EXPECT_NE(d4tag(d, "edate"), nullptr);
    // Lookups in any case find the tag, whose alias is reported in upper case.
    EXPECT_STREQ(t4alias(d4tag(d, "eDate")), "EDATE");
}

// Two contexts on one table, as two programs would be: one writer at a time,
// readers beside a writer, and nobody beside sole use.
TEST_F(EngineTest, OpenModesKeepWritersApart) {
    ASSERT_EQ(d4close(createExp()), 0);
    CODE4* other = code4initP();
    code4directory(other, dir.path());
    struct Case {
        const char* what;
        int firstMode, firstReadOnly, secondMode, secondReadOnly;
        bool secondOpens;
    } cases[] = {
        {"writer, then writer", 0, 0, 0, 0, false},   {"writer, then reader", 0, 0, 0, 1, true},
        {"reader, then writer", 0, 1, 0, 0, true},    {"reader, then reader", 0, 1, 0, 1, true},
        {"sole use, then reader", 1, 0, 0, 1, false}, {"reader, then sole use", 0, 1, 1, 0, false},
        {"writer, then sole use", 0, 0, 1, 0, false},
    };
    // Each case opens the table first in c4 and then in the second context. The second open either
    // succeeds or fails with XB_ERR_LOCKED.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        code4accessMode(c4, c.firstMode);
        code4readOnly(c4, c.firstReadOnly);
        DATA4* first = d4open(c4, "EXP");
        ASSERT_NE(first, nullptr) << code4errorText(c4);
        code4accessMode(other, c.secondMode);
        code4readOnly(other, c.secondReadOnly);
        DATA4* second = d4open(other, "EXP");
        EXPECT_EQ(second != nullptr, c.secondOpens);
        EXPECT_EQ(code4errorCode(other, 0), c.secondOpens ? 0 : XB_ERR_LOCKED);
        // The second handle is closed before the first, so every case starts with the table free.
        if (second) d4close(second);
        ASSERT_EQ(d4close(first), 0);
    }
    // Both settings go back to 0, the mode of a plain writer.
    code4accessMode(c4, 0);
    code4readOnly(c4, 0);
    code4initUndoP(other);
}

// Two writers that each append one record would both report success and
// leave a table that holds one of them: the second writer is kept out.
TEST_F(EngineTest, ASecondWriterCannotLoseTheFirstOnesRecord) {
    ASSERT_EQ(d4close(createExp()), 0);
    CODE4* other = code4initP();
    code4directory(other, dir.path());
    DATA4* d = d4open(c4, "EXP");
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d4appendBlank(d), 0);
    ASSERT_EQ(f4assignInt(d4field(d, "ACCNO"), 1), 0);
    // While the first writer is open, with its appended record not yet closed, the second open is
    // refused.
    EXPECT_EQ(d4open(other, "EXP"), nullptr);
    EXPECT_EQ(code4errorCode(other, 0), XB_ERR_LOCKED);
    ASSERT_EQ(d4close(d), 0);
    DATA4* o = d4open(other, "EXP");
    ASSERT_NE(o, nullptr);
    ASSERT_EQ(d4appendBlank(o), 0);
    ASSERT_EQ(f4assignInt(d4field(o, "ACCNO"), 2), 0);
    ASSERT_EQ(d4close(o), 0);
    d = d4open(c4, "EXP");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d4recCountDo(d), 2);
    std::string report;
    // d4check fills the report; it is printed only if the check fails.
    EXPECT_EQ(d4check(d, &report), 0) << report;
    ASSERT_EQ(d4close(d), 0);
    code4initUndoP(other);
}

}  // namespace

namespace {

using testsupport::EngineTest;

// Far more records than the table's block cache holds, so that blocks are
// written out while records are being appended across their boundaries.
TEST_F(EngineTest, LargeAppendsReadBackWhole) {
    DATA4* d = createExp();
    const int n = 120000;  // about 7 MB of records
    for (int i = 1; i <= n; ++i) {
        ASSERT_EQ(d4appendBlank(d), 0);
        // i % 9999 keeps ACCNO at most 9998, within its four digits. These assignments' return
        // codes are not checked.
        f4assignInt(d4field(d, "ACCNO"), i % 9999);
        f4assignInt(d4field(d, "FOLNO"), i % 20);
        f4assignDouble(d4field(d, "AMOUNT"), i / 100.0);
        f4assign(d4field(d, "PAYTO"), ("Payee " + std::to_string(i)).c_str());
    }
    ASSERT_EQ(d4close(d), 0);
    d = d4open(c4, "EXP");
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d4recCountDo(d), n);
    long i = 0;
    for (int rc = d4top(d); rc == 0; rc = d4skip(d, 1)) {
        ++i;
        ASSERT_EQ(d4recNo(d), i);
        ASSERT_EQ(f4int(d4field(d, "ACCNO")), i % 9999) << i;
        ASSERT_EQ(f4int(d4field(d, "FOLNO")), i % 20) << i;
        // The payee is padded to 30: "Payee " is 6 characters, so the spaces number 24 minus the
        // digits, e.g. 18 for 120000.
        ASSERT_EQ(f4str(d4field(d, "PAYTO")),
                  ("Payee " + std::to_string(i)) + std::string(24 - std::to_string(i).size(), ' '))
            << i;
    }
    EXPECT_EQ(i, n);
}

// A table larger than the cache: changes scattered over it reach the file
// whatever order the cache writes them back in, and records read in place
// stay right while the blocks around them come and go.
TEST_F(EngineTest, ChangesAllOverATableLargerThanTheCacheReachTheFile) {
    DATA4* d = createExp();
    const long n = 450000;  // 27 MB of records
    for (long i = 1; i <= n; ++i) {
        ASSERT_EQ(d4appendBlank(d), 0);
        ASSERT_EQ(f4assignInt(d4field(d, "ACCNO"), static_cast<int>(i % 9000)), 0);
    }
    ASSERT_EQ(d4close(d), 0);
    d = d4open(c4, "EXP");
    ASSERT_NE(d, nullptr);
    std::vector<long> changed;
    // Records 1, 998, 1995 and on every 997 up to 449648, then the last: 453 changes.
    for (long r = 1; r <= n; r += 997) changed.push_back(r);
    changed.push_back(n);
    // A fixed seed makes the scattered order of changes the same on every run.
    std::shuffle(changed.begin(), changed.end(), std::mt19937(3));
    for (long r : changed) {
        ASSERT_EQ(d4go(d, r), 0);
        ASSERT_EQ(f4assignInt(d4field(d, "FOLNO"), static_cast<int>(r % 7) + 1), 0);
        ASSERT_EQ(f4assign(d4field(d, "PAYTO"), ("changed " + std::to_string(r)).c_str()), 0);
    }
    ASSERT_EQ(d4close(d), 0);
    // A fresh context reads the table back, so nothing held in memory by the writing context can
    // supply the values checked below.
    code4initUndoP(c4);
    c4 = code4initP();
    code4directory(c4, dir.path());
    d = d4open(c4, "EXP");
    ASSERT_NE(d, nullptr);
    // Sorted, the list can be walked with one index in step with record order.
    std::sort(changed.begin(), changed.end());
    size_t next = 0;
    long seen = 0;
    for (int rc = d4top(d); rc == 0; rc = d4skip(d, 1)) {
        const long r = d4recNo(d);
        ASSERT_EQ(r, ++seen);
        ASSERT_EQ(f4int(d4field(d, "ACCNO")), r % 9000) << r;
        const bool wasChanged = next < changed.size() && changed[next] == r;
        if (wasChanged) ++next;
        // A record never changed keeps the blank FOLNO of d4appendBlank, which reads as 0.
        ASSERT_EQ(f4int(d4field(d, "FOLNO")), wasChanged ? r % 7 + 1 : 0) << r;
        const std::string payee = f4str(d4field(d, "PAYTO"));
        // Trailing spaces are trimmed. For an all-space payee find_last_not_of gives npos, and
        // npos + 1 wraps to 0, giving "".
        ASSERT_EQ(payee.substr(0, payee.find_last_not_of(' ') + 1),
                  wasChanged ? "changed " + std::to_string(r) : "")
            << r;
    }
    EXPECT_EQ(seen, n);
    // Every changed record was met exactly once on the walk.
    EXPECT_EQ(next, changed.size());
}

}  // namespace
