// Writes seed inputs for the fuzz targets that the engine itself makes:
// tables, index files of every kind of key, shapes that only updates give
// (free pages, half-full pages, deep trees), and group files. They change
// with the engine's writers, so they are made at each run rather than kept.
//
//   fuzz_seeds <folder>     writes <folder>/dbf, <folder>/ntx, <folder>/cgp
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "xbase/DbfFormat.h"

using fuzzsupport::Engine;
using fuzzsupport::MemoryFileSystem;
using fuzzsupport::require;

namespace {

void save(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    require(out.good(), "a seed file can be written");
}

struct RawField {
    const char* name;
    char type;
    int len;  // the length byte
    int dec;  // the decimals byte
};

// A table laid out by hand, for header forms the engine never writes.
std::string rawTable(const std::vector<RawField>& fields, const std::vector<std::string>& records,
                     int recordLength, bool clipperTerminator) {
    std::string h(xbase::dbf::kHeaderSize, '\0');
    for (const RawField& f : fields) {
        char d[xbase::dbf::kDescriptorSize];
        xbase::encodeDbfField(
            {f.name, f.type, static_cast<unsigned char>(f.len), static_cast<unsigned char>(f.dec)},
            d);
        h.append(d, sizeof d);
    }
    h.push_back(xbase::dbf::kFieldListEnd);
    if (clipperTerminator) h.push_back('\0');
    xbase::DbfHeader head;
    head.setDate(2024, 5, 17);
    head.recordCount = static_cast<uint32_t>(records.size());
    head.headerLength = static_cast<uint32_t>(h.size());
    head.recordLength = static_cast<uint32_t>(recordLength);
    xbase::encodeDbfHeader(head, &h[0]);
    for (const std::string& r : records) h += r;
    h.push_back(xbase::dbf::kEndMark);
    return h;
}

void tables(const std::filesystem::path& dir) {
    std::string small = fuzzsupport::makeExpenseTable(12);
    save(dir / "expense12.dbf", small);
    save(dir / "expense0.dbf", fuzzsupport::makeExpenseTable(0));
    save(dir / "expense12_torn.dbf", small.substr(0, small.size() - 40));

    std::vector<RawField> plain = {
        {"NAME", 'C', 10, 0}, {"QTY", 'N', 6, 2}, {"DUE", 'D', 8, 0}, {"OK", 'L', 1, 0}};
    std::vector<std::string> recs = {" Alpha     123.45 20240101T", "*Beta      -12.00         F",
                                     " Gamma          0 19991231 ", "?Odd flag  ****** 2024013 ?"};
    save(dir / "clipper_header.dbf", rawTable(plain, recs, 26, true));

    // Clipper keeps the length of a character field over 255 bytes in its
    // decimals byte: 300 = 44 + 256 * 1.
    std::string wide(301, ' ');
    wide.replace(1, 9, "long text");
    save(dir / "wide_char.dbf", rawTable({{"NOTES", 'C', 44, 1}}, {wide, wide}, 301, false));

    // Field kinds the engine reads but never writes.
    std::vector<RawField> odd = {{"RATE", 'F', 8, 3}, {"MEMO", 'M', 10, 0}, {"STAMP", 'T', 8, 0}};
    save(dir / "odd_types.dbf",
         rawTable(odd, {"   1.250         12xxxxxxxx", "  -0.500          0yyyyyyyy"}, 27, false));
}

struct TagSeed {
    const char* name;
    const char* expr;
    const char* filter;
};

const TagSeed kTags[] = {
    {"EDATE", "DTOS(EXPDATE) + STR(ACCNO,4)", ".NOT. DELETED()"},
    {"EACC", "STR(ACCNO,4) + DTOS(EXPDATE)", ".NOT. DELETED()"},
    {"FOLTAG", "FOLNO", ".NOT. DELETED()"},
    {"ACCTAG", "STR(ACCNO, 4)", ".NOT. DELETED()"},
    {"INCDATE", "DTOS(INCDATE)", ".NOT. DELETED()"},
    {"INCACC", "Str(IncAcc,4,0)+DTOS(INCDATE)", ".NOT. DELETED()"},
    {"EDATE_NF", "DTOS(EXPDATE) + STR(ACCNO,4)", ""},
    {"FOLTAG_NF", "FOLNO", ""},
    {"PAYTO", "PAYTO", ""},
    {"AMOUNT", "AMOUNT", ".NOT. DELETED()"},
    {"AMTSTR", "STR(AMOUNT,12,2)", ""},
    // Wide keys leave room for two per page: a deep tree from a few keys.
    {"DEEP", "STR(ACCNO,200)+DTOS(EXPDATE)", "DELETED()"},
};

// Builds one tag on a copy of the table and returns its file.
std::string buildTag(const std::string& table, const TagSeed& t) {
    MemoryFileSystem fs;
    fs.put("T.dbf", table);
    Engine e(&fs, false);
    DATA4* d = d4open(e.c4(), "T");
    require(d != nullptr, "the seed table opens");
    TAG4INFO info[] = {{t.name, t.expr, t.filter, 0, 0}, {nullptr, nullptr, nullptr, 0, 0}};
    require(i4create(d, "T", info) == XB_OK, "a seed tag can be built");
    require(d4close(d) == XB_OK, "a seed tag can be written");
    std::string bytes;
    require(fs.get(std::string(t.name) + ".ntx", &bytes), "the seed tag exists");
    return bytes;
}

// Tags after many deletions, changes and appends through the engine: pages
// merged and split one at a time, and pages on the free list.
std::string updatedTag(const std::string& table, const TagSeed& t, int deletions) {
    MemoryFileSystem fs;
    fs.put("T.dbf", table);
    fs.put("X.ntx", buildTag(table, t));
    Engine e(&fs, false);
    DATA4* d = d4open(e.c4(), "T");
    require(d != nullptr && i4open(d, "X") != nullptr, "the seed tag opens");
    for (int r = 1; r <= deletions; ++r) {
        d4go(d, r);
        d4delete(d);
    }
    for (int r = 151; r <= 180; ++r) {
        d4go(d, r);
        f4assignInt(d4field(d, "ACCNO"), r % 11);
        f4assignInt(d4field(d, "FOLNO"), -r);
    }
    for (int i = 0; i < 20; ++i) {
        d4appendBlank(d);
        f4assign(d4field(d, "EXPDATE"), "20230301");
        f4assignInt(d4field(d, "ACCNO"), i);
    }
    require(d4close(d) == XB_OK, "the updated seed tag can be written");
    std::string bytes;
    require(fs.get("X.ntx", &bytes), "the updated seed tag exists");
    return bytes;
}

void indexes(const std::filesystem::path& dir, MemoryFileSystem* group) {
    std::string table = fuzzsupport::makeExpenseTable(200);
    std::string empty = fuzzsupport::makeExpenseTable(0);
    for (const TagSeed& t : kTags) save(dir / (std::string(t.name) + ".ntx"), buildTag(table, t));
    save(dir / "EDATE_EMPTY.ntx", buildTag(empty, kTags[0]));
    save(dir / "EDATE_UPDATED.ntx", updatedTag(table, kTags[0], 150));
    save(dir / "FOLTAG_UPDATED.ntx", updatedTag(table, kTags[2], 150));
    save(dir / "DEEP_UPDATED.ntx", updatedTag(table, kTags[11], 25));

    // The group of the program's tags, as the group target prepares it.
    group->put("T.dbf", table);
    Engine e(group, false);
    DATA4* d = d4open(e.c4(), "T");
    require(d != nullptr, "the seed table opens");
    require(i4create(d, "T", fuzzsupport::kExpenseTags) == XB_OK, "the seed group can be built");
    require(d4close(d) == XB_OK, "the seed group can be written");
}

void groups(const std::filesystem::path& dir, const MemoryFileSystem& fs) {
    std::string g;
    require(fs.get("T.cgp", &g), "the seed group exists");
    save(dir / "expense.cgp", g);
    std::string open = g;
    open.replace(open.find("STATE CLEAN "), 12, "STATE OPEN  ");
    save(dir / "open.cgp", open);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds <folder>\n");
        return 2;
    }
    std::filesystem::path root(argv[1]);
    for (const char* sub : {"dbf", "ntx", "cgp"}) std::filesystem::create_directories(root / sub);
    tables(root / "dbf");
    MemoryFileSystem group;
    indexes(root / "ntx", &group);
    groups(root / "cgp", group);
    return 0;
}
