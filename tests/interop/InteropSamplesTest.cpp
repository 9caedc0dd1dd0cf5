// Tables and tags written by other xBase tools, read and updated through our engine.
//
// The sample tables (tests/fixtures/ntx-samples) come from a Python dBASE
// writer and the tags from a Clipper-compatible engine; keys/<TAG>.txt lists
// every key of a tag in order with its record number, as a raw page dump of
// the file shows it. Tables from further writers (FoxPro-style headers,
// Clipper terminators, torn appends...) are built here byte by byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <ostream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "InteropSupport.h"
#include "support/TestSupport.h"
#include "xbase/CodeBase.h"

using interop::Engine;
using testsupport::copyFile;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

// ---- Key listings -----------------------------------------------------------

struct KeyEntry {
    std::string key;
    long rec;
};

bool operator==(const KeyEntry& a, const KeyEntry& b) {
    return a.key == b.key && a.rec == b.rec;
}
bool operator<(const KeyEntry& a, const KeyEntry& b) {
    return a.key != b.key ? a.key < b.key : a.rec < b.rec;
}
std::ostream& operator<<(std::ostream& os, const KeyEntry& e) {
    return os << '"' << e.key << "\" rec " << e.rec;
}

struct KeyListing {
    std::string expr;
    std::string filter;
    int keySize = 0;
    std::vector<KeyEntry> keys;  // in key order
};

// Reads a page dump: header lines "@14  key size     12", "@22  key expr ...",
// "@282 for expr ...", and one line per key in order: `   45  rec    158  key "..."`.
// Keys are taken by the key size, so a quote inside a key does no harm.
KeyListing readKeyListing(const std::string& path) {
    KeyListing listing;
    std::ifstream in(path);
    EXPECT_TRUE(in.good()) << "cannot read " << path;
    static const std::regex keySizeRe(R"(^@14\s+key size\s+(\d+))");
    static const std::regex exprRe(R"re(^@22\s+key expr\s+"(.*)"\s*$)re");
    static const std::regex forRe(R"re(^@282\s+for expr\s+"(.*)"\s*$)re");
    static const std::regex entryRe(R"re(^\s*\d+\s+rec\s+(\d+)\s+key ")re");
    std::string line;
    std::smatch m;
    while (std::getline(in, line)) {
        if (std::regex_search(line, m, keySizeRe)) {
            listing.keySize = std::stoi(m[1].str());
        } else if (std::regex_search(line, m, exprRe)) {
            listing.expr = m[1].str();
        } else if (std::regex_search(line, m, forRe)) {
            listing.filter = m[1].str();
        } else if (std::regex_search(line, m, entryRe)) {
            const size_t start = static_cast<size_t>(m.length(0));
            const size_t size = static_cast<size_t>(listing.keySize);
            EXPECT_GT(size, 0u) << path << ": key line before the key size";
            EXPECT_GE(line.size(), start + size + 1) << path << ": short key line: " << line;
            if (line.size() < start + size + 1) continue;
            EXPECT_EQ(line[start + size], '"') << path << ": " << line;
            listing.keys.push_back({line.substr(start, size), std::stol(m[1].str())});
        }
    }
    return listing;
}

// Compares two key sequences and names the first difference.
::testing::AssertionResult sameKeys(const std::vector<KeyEntry>& got,
                                    const std::vector<KeyEntry>& want) {
    const size_t n = std::min(got.size(), want.size());
    for (size_t i = 0; i < n; ++i) {
        if (!(got[i] == want[i])) {
            return ::testing::AssertionFailure()
                   << "position " << i + 1 << ": got " << got[i] << ", want " << want[i] << " ("
                   << got.size() << " keys, want " << want.size() << ")";
        }
    }
    if (got.size() != want.size()) {
        auto f = ::testing::AssertionFailure()
                 << got.size() << " keys, want " << want.size() << "; first extra: ";
        if (got.size() > n) return f << "got " << got[n];
        return f << "missing " << want[n];
    }
    return ::testing::AssertionSuccess();
}

// The number a numeric key stands for, as seek text: "0012" -> "12", ",,+*" -> "-12".
std::string numericKeyText(const std::string& key) {
    const bool negative = !key.empty() && key[0] == ',';
    std::string digits;
    for (char c : key) {
        if (c == '.') {
            digits += c;
        } else {
            digits += negative ? static_cast<char>('0' + (0x2C - c)) : c;
        }
    }
    const long value = std::strtol(digits.c_str(), nullptr, 10);
    return std::to_string(negative ? -value : value);
}

std::string text(const char* s) {
    return s != nullptr ? s : "";
}

// ---- The samples ------------------------------------------------------------

// Records marked deleted in the sample tables.
std::set<long> deletedRecords(const std::string& table) {
    if (table == "GSTEXP1") return {3, 10, 11};
    if (table == "GSTINC1") return {2, 7};
    if (table == "ACC") return {6};
    return {};
}

struct TagSample {
    const char* table;
    const char* tag;
    bool numeric;  // FOLNO: keys are encoded numbers, seeks are numbers
};

std::ostream& operator<<(std::ostream& os, const TagSample& s) {
    return os << s.table << "/" << s.tag;
}

const TagSample kTagSamples[] = {
    {"ACC", "ACCTAG", false},      {"ACC", "ACCTAG_NF", false},
    {"FOLDER", "FOLTAG", true},    {"FOLDER", "FOLTAG_NF", true},
    {"GSTEXP1", "EDATE", false},   {"GSTEXP1", "EDATE_NF", false},
    {"GSTEXP1", "EACC", false},    {"GSTEXP1", "EACC_NF", false},
    {"GSTINC1", "INCDATE", false}, {"GSTINC1", "INCDATE_NF", false},
    {"GSTINC1", "INCACC", false},  {"GSTINC1", "INCACC_NF", false},
};

// A file of the sample folder (tests/fixtures/ntx-samples); one that is
// missing fails the test with its path.
std::string sampleFile(const std::string& name) {
    return testsupport::fixtureFile("ntx-samples/" + name);
}

KeyListing sampleListing(const std::string& tag) {
    return readKeyListing(sampleFile("keys/" + tag + ".txt"));
}

// Copies files (names relative to the samples folder) into dir, flat.
::testing::AssertionResult copySamples(const TempDir& dir, const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        const std::string to = dir.file(name.substr(name.find_last_of('/') + 1));
        if (!copyFile(sampleFile(name), to)) {
            return ::testing::AssertionFailure() << "cannot copy sample " << name;
        }
    }
    return ::testing::AssertionSuccess();
}

// Every (key, record) of the selected tag from the top down to the end.
std::vector<KeyEntry> walkForward(DATA4* d4, TAG4* tag, size_t limit, int* endCode) {
    std::vector<KeyEntry> keys;
    int rc = d4top(d4);
    while (rc == 0 && keys.size() <= limit) {
        keys.push_back({t4keyOfCurrent(tag), d4recNo(d4)});
        rc = d4skip(d4, 1);
    }
    *endCode = rc;
    return keys;
}

class InteropSampleTag : public ::testing::TestWithParam<TagSample> {};

// The walk in both directions gives exactly the keys the other engine wrote, in
// its order (duplicates included); a tag without FOR shows deleted records too.
TEST_P(InteropSampleTag, WalkMatchesListingBothWays) {
    const TagSample& s = GetParam();
    const KeyListing listing = sampleListing(s.tag);
    ASSERT_FALSE(listing.keys.empty());
    const std::string dbf = std::string(s.table) + ".dbf";
    const std::string ntx = std::string(s.tag) + ".ntx";
    TempDir tmp;
    ASSERT_TRUE(copySamples(tmp, {dbf, ntx}));
    {
        Engine e(tmp.path());
        DATA4* d4 = d4open(e.c4(), s.table);
        ASSERT_NE(d4, nullptr) << e.takeError();
        TAG4* tag = i4open(d4, s.tag);
        ASSERT_NE(tag, nullptr) << e.takeError();
        EXPECT_STREQ(t4alias(tag), s.tag);
        EXPECT_EQ(text(t4expr(tag)), listing.expr);
        EXPECT_EQ(text(t4filter(tag)), listing.filter);
        EXPECT_EQ(t4keyLen(tag), listing.keySize);
        d4tagSelect(d4, tag);

        int rc = 0;
        const std::vector<KeyEntry> forward = walkForward(d4, tag, listing.keys.size(), &rc);
        EXPECT_EQ(rc, XB_EOF);
        EXPECT_TRUE(d4eof(d4));
        EXPECT_TRUE(sameKeys(forward, listing.keys)) << "walking down";

        std::vector<KeyEntry> backward;
        std::set<long> deletedSeen;
        rc = d4bottom(d4);
        while (rc == 0 && backward.size() <= listing.keys.size()) {
            backward.push_back({t4keyOfCurrent(tag), d4recNo(d4)});
            if (d4deleted(d4)) deletedSeen.insert(d4recNo(d4));
            rc = d4skip(d4, -1);
        }
        EXPECT_EQ(rc, XB_BOF);
        EXPECT_TRUE(d4bof(d4));
        std::reverse(backward.begin(), backward.end());
        EXPECT_TRUE(sameKeys(backward, listing.keys)) << "walking up";

        const std::set<long> expectDeleted =
            listing.filter.empty() ? deletedRecords(s.table) : std::set<long>{};
        EXPECT_EQ(deletedSeen, expectDeleted) << "deleted records met on the walk";
        EXPECT_EQ(d4close(d4), 0) << e.takeError();
    }
    // Reading alone changes neither file.
    EXPECT_TRUE(readFile(tmp.file(dbf)) == readFile(sampleFile(dbf))) << dbf << " changed";
    EXPECT_TRUE(readFile(tmp.file(ntx)) == readFile(sampleFile(ntx))) << ntx << " changed";
}

// Seeking each distinct key of the listing lands on the first record with it
// (the first of equal keys in the file's order) and reads that key back.
TEST_P(InteropSampleTag, SeekFindsFirstOfEveryKey) {
    const TagSample& s = GetParam();
    const KeyListing listing = sampleListing(s.tag);
    ASSERT_FALSE(listing.keys.empty());
    TempDir tmp;
    ASSERT_TRUE(copySamples(tmp, {std::string(s.table) + ".dbf", std::string(s.tag) + ".ntx"}));
    Engine e(tmp.path());
    DATA4* d4 = d4open(e.c4(), s.table);
    ASSERT_NE(d4, nullptr) << e.takeError();
    TAG4* tag = i4open(d4, s.tag);
    ASSERT_NE(tag, nullptr) << e.takeError();
    d4tagSelect(d4, tag);

    std::vector<std::string> wrong;
    for (size_t i = 0; i < listing.keys.size(); ++i) {
        const KeyEntry& want = listing.keys[i];
        if (i > 0 && listing.keys[i - 1].key == want.key) continue;
        const std::string seekText = s.numeric ? numericKeyText(want.key) : want.key;
        const int rc = d4seek(d4, seekText.c_str());
        const long rec = d4recNo(d4);
        const std::string key = rc == 0 ? t4keyOfCurrent(tag) : std::string();
        if (rc != 0 || rec != want.rec || key != want.key) {
            std::ostringstream why;
            why << "seek \"" << seekText << "\": rc " << rc << ", rec " << rec << ", key \"" << key
                << "\"; want rec " << want.rec << " key \"" << want.key << "\"";
            wrong.push_back(why.str());
        }
    }
    std::string first;
    for (size_t i = 0; i < wrong.size() && i < 10; ++i) first += "\n  " + wrong[i];
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " seeks went wrong; the first:" << first;
}

INSTANTIATE_TEST_SUITE_P(Samples, InteropSampleTag, ::testing::ValuesIn(kTagSamples),
                         [](const ::testing::TestParamInfo<TagSample>& p) {
                             return std::string(p.param.tag);
                         });

// Seeks that find no exact key, partial keys, and numbers given as text.
TEST(InteropSampleSeek, PartialMissingAndNumericSeeks) {
    struct Case {
        const char* key;
        int rc;
        // Where the seek stands; 0 with XB_EOF: nowhere; 0 otherwise: on the
        // first key of the listing at or after the seek key.
        long rec;
    };
    struct TagCases {
        TagSample sample;
        std::vector<Case> cases;
    };
    const std::vector<TagCases> tags = {
        {{"GSTEXP1", "EDATE", false},
         {{"20230701   7", 0, 61},
          {"20230701", 0, 61},     // date only
          {"        9999", 0, 5},  // blank date
          {"20230701   8", XB_AFTER, 183},
          {"20230722  33", XB_AFTER, 64},  // the key of deleted record 3 is not in the tag
          {"202308309999", 0, 209},        // the last key
          {"20230831", XB_EOF, 0},
          {"A", XB_EOF, 0}}},
        {{"GSTEXP1", "EDATE_NF", false},
         {{"20230722  33", 0, 3}, {"20230710 101", 0, 10}, {"20230701", 0, 61}}},
        {{"GSTEXP1", "EACC", false},
         {{"   7", 0, 61}, {"  3320230722", XB_AFTER, 0}, {"999920230831", XB_EOF, 0}}},
        {{"GSTINC1", "INCDATE", false},
         {{"20240111", 0, 39},  // the first of the date, record 2, is deleted
          {"2024011", 0, 0},
          {"20231231", XB_AFTER, 37},
          {"20240207", XB_EOF, 0}}},
        {{"GSTINC1", "INCDATE_NF", false}, {{"20240111", 0, 2}}},
        {{"GSTINC1", "INCACC", false}, {{"   1", 0, 74}, {"400020240207", XB_EOF, 0}}},
        {{"ACC", "ACCTAG", false},
         {{"   7", 0, 2}, {"  33", 0, 4}, {" 100", XB_AFTER, 1}, {"9999", 0, 5}, {"A", XB_EOF, 0}}},
        {{"ACC", "ACCTAG_NF", false}, {{"   7", 0, 2}}},
        {{"FOLDER", "FOLTAG", true},
         {{"   2", 0, 6},
          {"  -5", 0, 4},
          {"  12", 0, 3},
          {"12", 0, 3},
          {"   1", 0, 2},
          {"   0", 0, 5},
          {" -12", 0, 8},
          {"   5", XB_AFTER, 3},
          {"  -6", XB_AFTER, 4},
          {"-100", XB_AFTER, 8},
          {"  13", XB_EOF, 0}}},
        {{"FOLDER", "FOLTAG_NF", true}, {{"   2", 0, 6}, {"  -5", 0, 4}, {"  12", 0, 3}}},
    };

    for (const TagCases& t : tags) {
        const KeyListing listing = sampleListing(t.sample.tag);
        TempDir tmp;
        ASSERT_TRUE(copySamples(
            tmp, {std::string(t.sample.table) + ".dbf", std::string(t.sample.tag) + ".ntx"}));
        Engine e(tmp.path());
        DATA4* d4 = d4open(e.c4(), t.sample.table);
        ASSERT_NE(d4, nullptr) << e.takeError();
        TAG4* tag = i4open(d4, t.sample.tag);
        ASSERT_NE(tag, nullptr) << e.takeError();
        d4tagSelect(d4, tag);
        for (const Case& c : t.cases) {
            SCOPED_TRACE(std::string(t.sample.tag) + " seek \"" + c.key + "\"");
            // Where the seek should stand: the first key at or after the seek key.
            // A rec of 0 with a result other than XB_EOF means "take it from the listing".
            size_t at = 0;
            if (c.rc != XB_EOF && c.rec == 0) {
                const std::string k = c.key;
                while (at < listing.keys.size() &&
                       listing.keys[at].key.compare(0, k.size(), k) < 0) {
                    ++at;
                }
                ASSERT_LT(at, listing.keys.size());
            } else {
                while (at < listing.keys.size() && listing.keys[at].rec != c.rec) ++at;
                if (c.rc != XB_EOF) {
                    ASSERT_LT(at, listing.keys.size());
                }
            }
            EXPECT_EQ(d4seek(d4, c.key), c.rc);
            if (c.rc == XB_EOF) {
                EXPECT_TRUE(d4eof(d4));
                EXPECT_EQ(d4recNo(d4), 0);
                continue;
            }
            EXPECT_EQ(d4recNo(d4), listing.keys[at].rec);
            EXPECT_EQ(t4keyOfCurrent(tag), listing.keys[at].key);
            // The tag's order goes on from there.
            const int rc = d4skip(d4, 1);
            if (at + 1 < listing.keys.size()) {
                EXPECT_EQ(rc, 0);
                EXPECT_EQ(d4recNo(d4), listing.keys[at + 1].rec) << "after skipping on";
            } else {
                EXPECT_EQ(rc, XB_EOF);
            }
        }
        EXPECT_EQ(d4close(d4), 0) << e.takeError();
    }
}

// ---- Tables: fields and values --------------------------------------------

uint32_t le16(const std::string& b, size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1])
                                                                   << 8);
}
uint32_t le32(const std::string& b, size_t at) {
    return le16(b, at) | le16(b, at + 2) << 16;
}

// A plain reading of a table's bytes, to compare the engine with.
struct RawField {
    std::string name;
    char type;
    size_t len;
    int dec;
    size_t offset;  // in the record, after the deletion flag
};

struct RawTable {
    std::string bytes;
    size_t headerLen = 0;
    size_t recLen = 0;
    long count = 0;
    std::vector<RawField> fields;

    std::string record(long k) const {
        return bytes.substr(headerLen + static_cast<size_t>(k - 1) * recLen, recLen);
    }
};

RawTable parseRaw(const std::string& bytes) {
    RawTable t;
    t.bytes = bytes;
    t.count = static_cast<long>(le32(bytes, 4));
    t.headerLen = le16(bytes, 8);
    t.recLen = le16(bytes, 10);
    size_t offset = 1;
    for (size_t at = 32; at + 32 <= t.headerLen && bytes[at] != '\x0D'; at += 32) {
        RawField f;
        f.name = bytes.substr(at, 11);
        f.name.resize(f.name.find('\0') == std::string::npos ? 11 : f.name.find('\0'));
        f.type = bytes[at + 11];
        f.len = static_cast<uint8_t>(bytes[at + 16]);
        f.dec = static_cast<uint8_t>(bytes[at + 17]);
        f.offset = offset;
        offset += f.len;
        t.fields.push_back(f);
    }
    return t;
}

struct FieldInfo {
    std::string name;
    char type;
    int len;
    int dec;
};

// What a table summary (keys/<TABLE>.dbfinfo.txt) tells: the record count and
// "    field ACCNO      N len   4 dec 0 ..." lines.
void readTableInfo(const std::string& path, long* count, std::vector<FieldInfo>* fields) {
    std::ifstream in(path);
    EXPECT_TRUE(in.good()) << "cannot read " << path;
    static const std::regex countRe(R"(^@4\s+records\s+(\d+))");
    static const std::regex fieldRe(R"(^\s*field\s+(\S+)\s+(\S)\s+len\s+(\d+)\s+dec\s+(\d+))");
    std::string line;
    std::smatch m;
    while (std::getline(in, line)) {
        if (std::regex_search(line, m, countRe)) {
            *count = std::stol(m[1].str());
        } else if (std::regex_search(line, m, fieldRe)) {
            fields->push_back(
                {m[1].str(), m[2].str()[0], std::stoi(m[3].str()), std::stoi(m[4].str())});
        }
    }
}

bool isTrue(char c) {
    return c == 'T' || c == 't' || c == 'Y' || c == 'y';
}

// Compares every field of records 1..count, read through the engine in record
// order, with the bytes of the file; and the deletion marks with `deleted`.
void expectRecordsMatch(DATA4* d4, const RawTable& raw, long count, const std::set<long>& deleted) {
    ASSERT_EQ(static_cast<size_t>(d4numFields(d4)), raw.fields.size());
    std::set<long> deletedSeen;
    for (long k = 1; k <= count; ++k) {
        ASSERT_EQ(d4go(d4, k), 0) << "record " << k;
        if (d4deleted(d4)) deletedSeen.insert(k);
        const std::string rec = raw.record(k);
        for (size_t j = 0; j < raw.fields.size(); ++j) {
            const RawField& rf = raw.fields[j];
            const FIELD4* f = d4fieldJ(d4, static_cast<int>(j + 1));
            const std::string stored = rec.substr(rf.offset, rf.len);
            SCOPED_TRACE("record " + std::to_string(k) + " field " + rf.name + " \"" + stored +
                         "\"");
            EXPECT_EQ(f4str(f), stored);
            if (rf.type == 'N' || rf.type == 'F') {
                EXPECT_DOUBLE_EQ(f4double2(f), std::strtod(stored.c_str(), nullptr));
            } else if (rf.type == 'L') {
                EXPECT_EQ(f4true(f) != 0, isTrue(stored[0]));
            }
        }
    }
    EXPECT_EQ(deletedSeen, deleted) << "records marked deleted";
}

class InteropSampleTable : public ::testing::TestWithParam<const char*> {};

TEST_P(InteropSampleTable, FieldsAndRecordsMatchTheFile) {
    const std::string table = GetParam();
    long count = -1;
    std::vector<FieldInfo> info;
    readTableInfo(sampleFile("keys/" + table + ".dbfinfo.txt"), &count, &info);
    ASSERT_FALSE(info.empty());
    TempDir tmp;
    ASSERT_TRUE(copySamples(tmp, {table + ".dbf"}));
    const RawTable raw = parseRaw(readFile(tmp.file(table + ".dbf")));
    ASSERT_EQ(raw.count, count);

    Engine e(tmp.path());
    DATA4* d4 = d4open(e.c4(), table.c_str());
    ASSERT_NE(d4, nullptr) << e.takeError();
    EXPECT_STREQ(d4alias(d4), table.c_str());
    EXPECT_EQ(d4recCountDo(d4), count);
    ASSERT_EQ(d4numFields(d4), static_cast<int>(info.size()));
    for (size_t j = 0; j < info.size(); ++j) {
        const FIELD4* f = d4fieldJ(d4, static_cast<int>(j + 1));
        ASSERT_NE(f, nullptr);
        SCOPED_TRACE("field " + info[j].name);
        EXPECT_STREQ(f4name(f), info[j].name.c_str());
        EXPECT_EQ(f4type(f), info[j].type);
        EXPECT_EQ(f4len(f), info[j].len);
        EXPECT_EQ(f4decimals(f), info[j].dec);
    }
    expectRecordsMatch(d4, raw, count, deletedRecords(table));
    EXPECT_EQ(d4go(d4, count + 1), XB_ERR_RECNO);
    code4errorCode(e.c4(), 0);
    EXPECT_EQ(d4close(d4), 0) << e.takeError();
}

INSTANTIATE_TEST_SUITE_P(Samples, InteropSampleTable,
                         ::testing::Values("ACC", "FOLDER", "GSTEXP1", "GSTINC1"),
                         [](const ::testing::TestParamInfo<const char*>& p) {
                             return std::string(p.param);
                         });

// Values the samples were made with.
TEST(InteropSampleTable, KnownValues) {
    TempDir tmp;
    ASSERT_TRUE(copySamples(tmp, {"FOLDER.dbf", "GSTEXP1.dbf"}));
    Engine e(tmp.path());

    DATA4* folder = d4open(e.c4(), "FOLDER");
    ASSERT_NE(folder, nullptr) << e.takeError();
    FIELD4* folno = d4field(folder, "folno");
    ASSERT_NE(folno, nullptr);
    const int folders[] = {3, 1, 12, -5, 0, 2, 1, -12};
    for (long k = 1; k <= 8; ++k) {
        ASSERT_EQ(d4go(folder, k), 0);
        EXPECT_EQ(f4int(folno), folders[k - 1]) << "record " << k;
        EXPECT_EQ(f4long(folno), folders[k - 1]) << "record " << k;
    }

    DATA4* expenses = d4open(e.c4(), "GSTEXP1");
    ASSERT_NE(expenses, nullptr) << e.takeError();
    ASSERT_EQ(d4go(expenses, 5), 0);
    EXPECT_EQ(f4str(d4field(expenses, "EXPDATE")), "        ");
    ASSERT_EQ(d4go(expenses, 1), 0);
    EXPECT_EQ(f4str(d4field(expenses, "EXPDATE")), "20230708");
    EXPECT_EQ(f4int(d4field(expenses, "ACCNO")), 7);
    EXPECT_EQ(code4close(e.c4()), 0) << e.takeError();
}

// ---- A tag with free pages --------------------------------------------------

// The keys the EDATE tag must hold: DTOS(EXPDATE) + STR(ACCNO,4) of every record
// not marked deleted, in key order (equal keys in record order).
std::vector<KeyEntry> expectedEdateKeys(DATA4* d4) {
    FIELD4* date = d4field(d4, "EXPDATE");
    FIELD4* acc = d4field(d4, "ACCNO");
    std::vector<KeyEntry> keys;
    const long n = d4recCountDo(d4);
    for (long k = 1; k <= n; ++k) {
        EXPECT_EQ(d4go(d4, k), 0);
        if (!d4deleted(d4)) keys.push_back({f4str(date) + f4str(acc), k});
    }
    std::sort(keys.begin(), keys.end());
    return keys;
}

// A walk in key order, with equal keys put in record order (writers differ there).
std::vector<KeyEntry> walkSorted(DATA4* d4, TAG4* tag, size_t limit) {
    int rc = 0;
    std::vector<KeyEntry> keys = walkForward(d4, tag, limit, &rc);
    EXPECT_EQ(rc, XB_EOF);
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end(), [](const KeyEntry& a, const KeyEntry& b) {
        return a.key < b.key;
    })) << "the walk is out of key order";
    std::sort(keys.begin(), keys.end());
    return keys;
}

uint32_t firstFreePage(const std::string& ntxPath) {
    const std::string bytes = readFile(ntxPath);
    return bytes.size() >= 12 ? le32(bytes, 8) : 0xFFFFFFFFu;
}

// The other engine deleted records 1..250 and left five pages on its free
// list (linked through the child pointer of each page's first item). We read
// the 50 keys left, then change the table: the tag must stay right, and the
// 300 keys added, more than the eight pages can hold, take every free page
// before the file grows.
TEST(InteropFreeList, UpdatesKeepTheTagRightAndReuseFreePages) {
    const KeyListing listing = readKeyListing(sampleFile("freelist/EDATE.txt"));
    ASSERT_EQ(listing.keys.size(), 50u);
    TempDir tmp;
    ASSERT_TRUE(copySamples(tmp, {"freelist/GSTEXP1.dbf", "freelist/EDATE.ntx"}));
    const std::string ntxPath = tmp.file("EDATE.ntx");
    ASSERT_EQ(firstFreePage(ntxPath), 0x1400u);

    std::vector<KeyEntry> afterChanges;
    {
        Engine e(tmp.path());
        DATA4* d4 = d4open(e.c4(), "GSTEXP1");
        ASSERT_NE(d4, nullptr) << e.takeError();
        TAG4* tag = i4open(d4, "EDATE");
        ASSERT_NE(tag, nullptr) << e.takeError();
        d4tagSelect(d4, tag);
        int rc = 0;
        EXPECT_TRUE(sameKeys(walkForward(d4, tag, 60, &rc), listing.keys));
        EXPECT_EQ(rc, XB_EOF);
        std::string report;
        EXPECT_EQ(d4check(d4, &report), 0) << report;

        FIELD4* date = d4field(d4, "EXPDATE");
        FIELD4* acc = d4field(d4, "ACCNO");
        ASSERT_EQ(d4go(d4, 279), 0);  // "20230702  33" moves to the end
        ASSERT_EQ(f4assign(date, "20231015"), 0);
        ASSERT_EQ(d4go(d4, 300), 0);  // "20230727 101" goes
        d4delete(d4);
        ASSERT_EQ(d4go(d4, 100), 0);  // "20230730 101" comes back
        d4recall(d4);
        // New records, half before every key and half after.
        for (int i = 0; i < 300; ++i) {
            ASSERT_EQ(d4appendBlank(d4), 0) << e.takeError();
            const int month = i / 2 % 12 + 1;
            const int day = i / 24 + 1;
            const std::string when = std::string(i % 2 == 0 ? "2022" : "2024") +
                                     (month < 10 ? "0" : "") + std::to_string(month) +
                                     (day < 10 ? "0" : "") + std::to_string(day);
            ASSERT_EQ(f4assign(date, when.c_str()), 0);
            ASSERT_EQ(f4assignInt(acc, 7 + i), 0);
        }
        ASSERT_EQ(d4flush(d4), 0) << e.takeError();

        EXPECT_EQ(d4check(d4, &report), 0) << report;
        d4tagSelect(d4, nullptr);
        const std::vector<KeyEntry> expected = expectedEdateKeys(d4);
        ASSERT_EQ(expected.size(), 350u);
        d4tagSelect(d4, tag);
        afterChanges = walkSorted(d4, tag, 400);
        EXPECT_TRUE(sameKeys(afterChanges, expected));
        EXPECT_EQ(d4close(d4), 0) << e.takeError();
    }
    EXPECT_EQ(firstFreePage(ntxPath), 0u) << "the file grew while pages were free";

    // What was written reads back the same in a new session.
    Engine e(tmp.path());
    DATA4* d4 = d4open(e.c4(), "GSTEXP1");
    ASSERT_NE(d4, nullptr) << e.takeError();
    TAG4* tag = i4open(d4, "EDATE");
    ASSERT_NE(tag, nullptr) << e.takeError();
    std::string report;
    EXPECT_EQ(d4check(d4, &report), 0) << report;
    d4tagSelect(d4, tag);
    EXPECT_TRUE(sameKeys(walkSorted(d4, tag, 400), afterChanges));
    EXPECT_EQ(d4close(d4), 0) << e.takeError();
}

// ---- Tables from other writers, built here ---------------------------------

struct FieldDef {
    std::string name;
    char type;
    int len;
    int dec;
};

// The bytes of a table as some writer lays it out.
struct DbfImage {
    uint8_t version = 0x03;
    uint8_t yearByte = 123;  // 2023, stored as year - 1900
    std::vector<FieldDef> fields = {
        {"NAME", 'C', 10, 0}, {"QTY", 'N', 5, 0}, {"PRICE", 'N', 8, 2},
        {"WHEN", 'D', 8, 0},  {"OK", 'L', 1, 0},
    };
    // Records as stored, deletion flag first.
    std::vector<std::string> records = {
        std::string(" ") + "Alpha     " + "   42" + "   12.50" + "20230715" + "T",
        std::string("*") + "Beta      " + "   -7" + "   -0.25" + "        " + "F",
        std::string(" ") + "Gamma     " + "     " + "  100.00" + "19991231" + " ",
    };
    std::string afterDescriptors = "\x0D";  // the terminator and whatever precedes record 1
    bool reservedFilled = false;            // descriptor bytes 12..15 and 18..31 not zero
    long headerCount = -1;      // the count written in the header; -1 = the records given
    std::string tail = "\x1A";  // what follows the records

    size_t recordLength() const {
        size_t n = 1;
        for (const FieldDef& f : fields) n += static_cast<size_t>(f.len);
        return n;
    }
    size_t headerLength() const { return 32 + 32 * fields.size() + afterDescriptors.size(); }

    // Adds a column with its values (one per record).
    void addField(const FieldDef& f, const std::vector<std::string>& values) {
        fields.push_back(f);
        for (size_t i = 0; i < records.size(); ++i) records[i] += values[i];
    }
};

void putLe(std::string* b, size_t at, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) (*b)[at + static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
}

std::string buildDbf(const DbfImage& im) {
    std::string b(32, '\0');
    b[0] = static_cast<char>(im.version);
    b[1] = static_cast<char>(im.yearByte);
    b[2] = 7;
    b[3] = 15;
    const long count = im.headerCount >= 0 ? im.headerCount : static_cast<long>(im.records.size());
    putLe(&b, 4, static_cast<uint32_t>(count), 4);
    putLe(&b, 8, static_cast<uint32_t>(im.headerLength()), 2);
    putLe(&b, 10, static_cast<uint32_t>(im.recordLength()), 2);
    size_t offset = 1;
    for (const FieldDef& f : im.fields) {
        std::string d(32, '\0');
        d.replace(0, f.name.size(), f.name);
        d[11] = f.type;
        d[16] = static_cast<char>(f.len);
        d[17] = static_cast<char>(f.dec);
        if (im.reservedFilled) {
            putLe(&d, 12, static_cast<uint32_t>(offset), 4);  // the field's place in the record
            for (size_t i = 18; i < 32; ++i) d[i] = static_cast<char>(0xA5 ^ (i * 7));
        }
        offset += static_cast<size_t>(f.len);
        b += d;
    }
    b += im.afterDescriptors;
    for (const std::string& r : im.records) {
        EXPECT_EQ(r.size(), im.recordLength()) << "bad test record \"" << r << "\"";
        b += r;
    }
    return b + im.tail;
}

struct ForeignCase {
    const char* label;
    std::function<void(DbfImage*)> shape;
    long expectedCount;  // records the engine must see
    bool appendAfter;    // also append through the engine and check the file it leaves
};

std::ostream& operator<<(std::ostream& os, const ForeignCase& c) {
    return os << c.label;
}

const std::string kVfpBacklink(263, '\0');

const ForeignCase kForeignCases[] = {
    {"Dbase3", [](DbfImage*) {}, 3, false},
    {"ClipperTerminator", [](DbfImage* im) { im->afterDescriptors = std::string("\x0D\x00", 2); },
     3, false},
    {"Dbase3Memo",
     [](DbfImage* im) {
         im->version = 0x83;
         im->addField({"NOTE", 'M', 10, 0}, {"         1", "          ", "        12"});
     },
     3, false},
    {"VisualFoxPro",
     [](DbfImage* im) {
         im->version = 0x30;
         im->afterDescriptors = "\x0D" + kVfpBacklink;
         im->reservedFilled = true;
     },
     3, false},
    {"FoxPro2Memo", [](DbfImage* im) { im->version = 0xF5; }, 3, false},
    {"Dbase4Memo", [](DbfImage* im) { im->version = 0x8B; }, 3, false},
    {"FloatField", [](DbfImage* im) { im->fields[2].type = 'F'; }, 3, false},
    {"ReservedBytesFilled", [](DbfImage* im) { im->reservedFilled = true; }, 3, false},
    {"YearModulo100", [](DbfImage* im) { im->yearByte = 23; }, 3, false},
    {"NoEndMark", [](DbfImage* im) { im->tail.clear(); }, 3, true},
    {"CountBeyondFile",  // a torn append: the count says 5, half of record 4 made it
     [](DbfImage* im) {
         im->headerCount = 5;
         im->tail = std::string(" Delta        ");
     },
     3, true},
    // Record 3 and the end mark lie past the count: read as not there, and
    // not written over by an append either (PastCountTest: it is refused).
    {"FileBeyondCount", [](DbfImage* im) { im->headerCount = 2; }, 2, false},
};

class InteropForeignDbf : public ::testing::TestWithParam<ForeignCase> {};

TEST_P(InteropForeignDbf, OpensAndReads) {
    const ForeignCase& c = GetParam();
    DbfImage im;
    c.shape(&im);
    const std::string bytes = buildDbf(im);
    TempDir tmp;
    const std::string path = tmp.file("OTHER.dbf");
    ASSERT_TRUE(writeFile(path, bytes));

    std::set<long> deleted;
    for (long k = 1; k <= c.expectedCount; ++k) {
        if (im.records[static_cast<size_t>(k - 1)][0] == '*') deleted.insert(k);
    }
    RawTable raw = parseRaw(bytes);
    // The plain reading goes by the header length, so it skips the backlink area too.
    ASSERT_EQ(raw.fields.size(), im.fields.size());
    {
        Engine e(tmp.path());
        DATA4* d4 = d4open(e.c4(), "OTHER");
        ASSERT_NE(d4, nullptr) << e.takeError();
        EXPECT_EQ(d4recCountDo(d4), c.expectedCount);
        ASSERT_EQ(d4numFields(d4), static_cast<int>(im.fields.size()));
        for (size_t j = 0; j < im.fields.size(); ++j) {
            const FieldDef& fd = im.fields[j];
            const FIELD4* f = d4fieldJ(d4, static_cast<int>(j + 1));
            SCOPED_TRACE("field " + fd.name);
            EXPECT_STREQ(f4name(f), fd.name.c_str());
            EXPECT_EQ(f4type(f), fd.type == 'F' ? 'N' : fd.type);
            EXPECT_EQ(f4len(f), fd.len);
            EXPECT_EQ(f4decimals(f), fd.dec);
        }
        expectRecordsMatch(d4, raw, c.expectedCount, deleted);
        EXPECT_EQ(d4go(d4, c.expectedCount + 1), XB_ERR_RECNO);
        code4errorCode(e.c4(), 0);
        if (c.appendAfter) {
            ASSERT_EQ(d4appendBlank(d4), 0) << e.takeError();
            EXPECT_EQ(d4recNo(d4), c.expectedCount + 1);
            ASSERT_EQ(f4assign(d4field(d4, "NAME"), "Epsilon"), 0);
            ASSERT_EQ(f4assignInt(d4field(d4, "QTY"), 5), 0);
        }
        EXPECT_EQ(d4close(d4), 0) << e.takeError();
    }
    if (!c.appendAfter) return;

    // The appended record follows the ones the engine saw; count and end mark
    // agree with it, whatever the file said before.
    const long n = c.expectedCount + 1;
    const std::string after = readFile(path);
    raw = parseRaw(after);
    EXPECT_EQ(raw.count, n);
    ASSERT_EQ(after.size(), im.headerLength() + static_cast<size_t>(n) * im.recordLength() + 1);
    EXPECT_EQ(after.back(), '\x1A');
    for (long k = 1; k < n; ++k) {
        EXPECT_EQ(raw.record(k), im.records[static_cast<size_t>(k - 1)]) << "record " << k;
    }
    EXPECT_EQ(raw.record(n), " Epsilon       5" + std::string(im.recordLength() - 16, ' '));

    Engine e(tmp.path());
    DATA4* d4 = d4open(e.c4(), "OTHER");
    ASSERT_NE(d4, nullptr) << e.takeError();
    EXPECT_EQ(d4recCountDo(d4), n);
    ASSERT_EQ(d4go(d4, n), 0);
    EXPECT_EQ(f4str(d4field(d4, "NAME")), "Epsilon   ");
    EXPECT_EQ(f4int(d4field(d4, "QTY")), 5);
    EXPECT_EQ(d4close(d4), 0) << e.takeError();
}

INSTANTIATE_TEST_SUITE_P(Writers, InteropForeignDbf, ::testing::ValuesIn(kForeignCases),
                         [](const ::testing::TestParamInfo<ForeignCase>& p) {
                             return std::string(p.param.label);
                         });

}  // namespace
