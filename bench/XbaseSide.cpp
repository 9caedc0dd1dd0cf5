/*
 * Runs the benchmark's steps on our engine: a table GSTEXP1 of fixed-width fields and one tag
 * group with two orders, EDate and EAcc, each filtered on records not deleted. reset points the
 * engine at a fresh directory, append creates and fills the table, and buildTags builds both
 * orders. The walks seek into an order and skip forward while the key still belongs to the month
 * or account. Return codes go to check and pending errors to checkPending, which report through
 * fail as EngineError. The digests add record numbers and field values so they can be set beside
 * SQLite's.
 */
#include "XbaseSide.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "xbase/CodeBase.h"

namespace bench {
namespace {

using Clock = std::chrono::steady_clock;

double secondsBetween(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

constexpr const char* kTable = "GSTEXP1";

// Each entry gives name, type letter, width and decimals, and a null-named entry ends the list;
// AMOUNT and GSTE keep two decimals, so money goes in as cents divided by 100.
const FIELD4INFO kFields[] = {
    {"EXPDATE", 'D', 8, 0}, {"CHECKNO", 'N', 8, 0}, {"ACCNO", 'N', 4, 0}, {"FOLNO", 'N', 4, 0},
    {"PAYTO", 'C', 30, 0},  {"AMOUNT", 'N', 12, 2}, {"LGSTE", 'L', 1, 0}, {"GSTE", 'N', 12, 2},
    {"EMEMO", 'C', 30, 0},  {"ARCHIVE", 'L', 1, 0}, {nullptr, 0, 0, 0},
};

// The date as yyyymmdd text is joined with the account as a four-wide string, with the date first
// in EDate and the account first in EAcc.
const TAG4INFO kTags[] = {
    {"EDate", "DTOS(EXPDATE) + STR(ACCNO,4)", ".NOT. DELETED()", 0, 0},
    {"EAcc", "STR(ACCNO,4) + DTOS(EXPDATE)", ".NOT. DELETED()", 0, 0},
    {nullptr, nullptr, nullptr, 0, 0},
};

int64_t cents(const FIELD4* f) {
    // Rounds to the nearest cent, so an amount read back as 12.3399999 still gives 1234.
    return std::llround(f4double2(f) * 100.0);
}

// "yyyymmdd" as a number; a blank date is 0.
int64_t dateNumber(const std::string& text) {
    // Anything not a digit is skipped, so a blank date of spaces gives 0.
    int64_t v = 0;
    for (char ch : text) {
        if (ch >= '0' && ch <= '9') v = v * 10 + (ch - '0');
    }
    return v;
}

void addTrimmed(Checksum& sum, const std::string& text) {
    sum.addText(text.data(), trimmedLength(text));
}

// The match ignores case, so the file is found whatever case the engine gave its name.
void removeNoCase(const std::string& dir, const std::string& name) {
    auto upper = [](std::string s) {
        std::transform(s.begin(), s.end(), s.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        return s;
    };
    const std::string wanted = upper(name);
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (upper(entry.path().filename().string()) == wanted) {
            std::filesystem::remove(entry.path());
        }
    }
}

}  // namespace

XbaseSide::XbaseSide() : c4_(code4initP()) {
    // The default handler ends the process; the benchmark wants to report the
    // error itself, which it does from the pending code.
    code4exitHandler(c4_, [](int code, const std::string& text) {
        std::fprintf(stderr, "engine error %d: %s\n", code, text.c_str());
    });
    code4errTagName(c4_, 1);
    // The single-tag builds and every new run write over the tag files.
    code4safety(c4_, 0);
    code4autoOpen(c4_, 1);
}

// The table is closed before the engine state is undone.
XbaseSide::~XbaseSide() {
    if (d4_ != nullptr) d4close(d4_);
    code4initUndoP(c4_);
}

// Builds the message from the engine's error code and text, with the failing call's name first.
void XbaseSide::fail(const char* call) const {
    const int code = code4errorCode(c4_, 0);
    const std::string& text = code4errorText(c4_);
    throw EngineError(std::string("our engine: ") + call + " failed (code " + std::to_string(code) +
                      ")" + (text.empty() ? "" : ": " + text));
}

void XbaseSide::checkPending(const char* call) const {
    if (code4errorCode(c4_, 0) < 0) fail(call);
}

void XbaseSide::reset(const std::string& dir) {
    close();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    // dir_ is kept for buildOneTag, which deletes its tag files from this directory.
    dir_ = dir;
    code4directory(c4_, dir);
    code4errorCode(c4_, 0);
}

// The tag handles are cleared first as they belong to the open table; d4_ is nulled before the
// result is checked, so a failed close is not tried again by the destructor.
void XbaseSide::close() {
    eDate_ = nullptr;
    eAcc_ = nullptr;
    if (d4_ == nullptr) return;
    const int rc = d4close(d4_);
    d4_ = nullptr;
    check(rc, "d4close");
}

// Looks fields up by the names in kFields, in order, so f_ is indexed in kFields' order; a missing
// field fails.
void XbaseSide::takeFields() {
    for (int i = 0; i < kFieldCount; ++i) {
        f_[i] = d4field(d4_, kFields[i].name);
        if (f_[i] == nullptr) fail("d4field");
    }
}

// withGroup decides whether the tag group is opened with the table; without it both tag handles
// stay null.
void XbaseSide::open(bool withGroup) {
    code4autoOpen(c4_, withGroup ? 1 : 0);
    d4_ = d4open(c4_, kTable);
    if (d4_ == nullptr) fail("d4open");
    takeFields();
    eDate_ = nullptr;
    eAcc_ = nullptr;
    if (withGroup) {
        eDate_ = d4tag(d4_, "EDate");
        eAcc_ = d4tag(d4_, "EAcc");
        if (eDate_ == nullptr || eAcc_ == nullptr) fail("d4tag");
    }
}

void XbaseSide::selectTag(TAG4* tag) {
    d4tagSelect(d4_, tag);
    checkPending("d4tagSelect");
}

std::string XbaseSide::tablePath() const {
    return d4fileName(d4_);
}

// Creates the table, so reset must come first, and leaves it open for buildTags. Dates go in as
// eight-digit text and money as dollars; d4flush at the end writes out what is still held in
// memory.
void XbaseSide::append(const DataSet& data) {
    d4_ = d4create(c4_, kTable, kFields);
    if (d4_ == nullptr) fail("d4create");
    takeFields();
    char date[9];
    for (const Expense& e : data.records) {
        check(d4appendBlank(d4_), "d4appendBlank");
        dateText(e.date, date);
        check(f4assign(f_[kDate], date), "f4assign EXPDATE");
        check(f4assignLong(f_[kCheckNo], e.checkNo), "f4assignLong CHECKNO");
        check(f4assignInt(f_[kAccount], e.account), "f4assignInt ACCNO");
        check(f4assignInt(f_[kFolder], e.folder), "f4assignInt FOLNO");
        check(f4assign(f_[kPayTo], data.payees[e.payee].c_str()), "f4assign PAYTO");
        check(f4assignDouble(f_[kAmount], e.cents / 100.0), "f4assignDouble AMOUNT");
        check(f4assign(f_[kLgste], e.includesGst ? "T" : "F"), "f4assign LGSTE");
        check(f4assignDouble(f_[kGste], e.gstCents / 100.0), "f4assignDouble GSTE");
        check(f4assign(f_[kMemo], data.memos[e.memo].c_str()), "f4assign EMEMO");
        check(f4assign(f_[kArchive], e.archived ? "T" : "F"), "f4assign ARCHIVE");
    }
    check(d4flush(d4_), "d4flush");
}

// Times one order built alone: the table is reopened without its group, and only the i4create call
// lies between the two clock reads. The new files are then deleted and the table opened again
// without its group, so later steps do not open that order.
double XbaseSide::buildOneTag(int which) {
    close();
    open(false);
    // Under a name of its own: the table's group watches over its tag files,
    // and one made anew beside it would make the group's stamp fail.
    const std::string group = which == 0 ? "BTAGDATE" : "BTAGACC";
    TAG4INFO tag = kTags[which];
    tag.name = group.c_str();
    const TAG4INFO one[] = {tag, {nullptr, nullptr, nullptr, 0, 0}};
    const auto t0 = Clock::now();
    check(i4create(d4_, group.c_str(), one), "i4create");
    const auto t1 = Clock::now();
    close();
    removeNoCase(dir_, group + ".cgp");
    removeNoCase(dir_, group + ".ntx");
    open(false);
    return secondsBetween(t0, t1);
}

// Builds both orders into a group named after the table and keeps their handles for the walks; the
// table must already be open, as append leaves it.
void XbaseSide::buildTags() {
    check(i4create(d4_, kTable, kTags), "i4create");
    eDate_ = d4tag(d4_, "EDate");
    eAcc_ = d4tag(d4_, "EAcc");
    if (eDate_ == nullptr || eAcc_ == nullptr) fail("d4tag");
}

// Closes and opens the table with its group, so the later steps read the tags from disk.
void XbaseSide::reopen() {
    close();
    open(true);
}

void XbaseSide::verifyTags() {
    std::string report;
    // A non-zero result throws with the report that d4check filled in.
    if (d4check(d4_, &report) != 0) {
        code4errorCode(c4_, 0);
        throw EngineError("our engine: d4check found the tags out of step with the table:\n" +
                          report);
    }
}

// Seeks the key of the month's first day in EDate order, then skips while the date's first six
// characters, yyyymm, still match. Only records in the month folders are added. Example: month
// 202303 seeks 20230301 and stops at the first record dated in April.
uint64_t XbaseSide::monthWalk(const Workload& w) {
    selectTag(eDate_);
    Checksum sum;
    for (int month : w.months) {
        char key[9];
        dateText(month * 100 + 1, key);
        int64_t total = 0;
        long count = 0;
        int rc = d4seek(d4_, key);
        check(rc, "d4seek");
        // Both XB_OK and XB_AFTER start the walk; the month test below ends it.
        while (rc == XB_OK || rc == XB_AFTER) {
            const std::string date = f4str(f_[kDate]);
            if (date.compare(0, 6, key, 6) != 0) break;
            const int folder = f4int(f_[kFolder]);
            if (std::find(w.monthFolders.begin(), w.monthFolders.end(), folder) !=
                w.monthFolders.end()) {
                total += cents(f_[kAmount]);
                ++count;
            }
            rc = d4skip(d4_, 1);
            check(rc, "d4skip");
        }
        sum.add(static_cast<uint64_t>(month));
        sum.add(static_cast<uint64_t>(total));
        sum.add(static_cast<uint64_t>(count));
    }
    checkPending("reading the month");
    return sum.value();
}

// For each account, seeks the key of that account and w.accountFrom in EAcc order, built by
// accountDateKey from a probe record. It then reads until the account changes or the date passes
// w.accountTo. The text comparison orders yyyymmdd dates the same way as numbers.
uint64_t XbaseSide::accountWalk(const Workload& w) {
    selectTag(eAcc_);
    char last[9];
    dateText(w.accountTo, last);
    Checksum sum;
    for (int account = 1; account <= w.accounts; ++account) {
        Expense probe{};
        probe.account = static_cast<int16_t>(account);
        probe.date = w.accountFrom;
        const auto keyBytes = accountDateKey(probe);
        const std::string key(keyBytes.data(), keyBytes.size());
        int64_t total = 0;
        long count = 0;
        int rc = d4seek(d4_, key.c_str());
        check(rc, "d4seek");
        while (rc == XB_OK || rc == XB_AFTER) {
            if (f4int(f_[kAccount]) != account) break;
            if (f4str(f_[kDate]).compare(last) > 0) break;
            total += cents(f_[kAmount]);
            ++count;
            rc = d4skip(d4_, 1);
            check(rc, "d4skip");
        }
        sum.add(static_cast<uint64_t>(account));
        sum.add(static_cast<uint64_t>(total));
        sum.add(static_cast<uint64_t>(count));
    }
    checkPending("reading the account");
    return sum.value();
}

// Each save edits the record, then closes and reopens the table, brings back the selected tag and
// the record, and reads the saved values for the checksum. The four intervals are added into
// split_ as edit, close, open and restore.
uint64_t XbaseSide::saves(const Workload& w) {
    selectTag(eDate_);
    Checksum sum;
    for (const Save& s : w.saves) {
        const auto t0 = Clock::now();
        check(d4go(d4_, s.recNo), "d4go");
        check(f4assignDouble(f_[kAmount], s.cents / 100.0), "f4assignDouble AMOUNT");
        check(f4assignInt(f_[kAccount], s.account), "f4assignInt ACCNO");
        // What the program's commit keeps across the close and the open.
        const long recNo = d4recNo(d4_);
        TAG4* selected = d4tagSelected(d4_);
        const std::string tagName = selected != nullptr ? t4alias(selected) : "";
        const auto t1 = Clock::now();
        const int rc = d4close(d4_);
        // d4_ is nulled before the check, so a failed close is not repeated by close or the
        // destructor.
        d4_ = nullptr;
        check(rc, "d4close");
        const auto t2 = Clock::now();
        open(true);
        if (!tagName.empty()) {
            TAG4* tag = d4tag(d4_, tagName.c_str());
            if (tag == nullptr) fail("d4tag");
            selectTag(tag);
        }
        const auto t3 = Clock::now();
        check(d4go(d4_, recNo), "d4go");
        sum.add(static_cast<uint64_t>(recNo));
        sum.add(static_cast<uint64_t>(cents(f_[kAmount])));
        sum.add(static_cast<uint64_t>(f4int(f_[kAccount])));
        const auto t4 = Clock::now();
        split_.edit += secondsBetween(t0, t1);
        split_.close += secondsBetween(t1, t2);
        split_.open += secondsBetween(t2, t3);
        split_.restore += secondsBetween(t3, t4);
    }
    checkPending("saving");
    return sum.value();
}

// Walks all of EDate order from the top and keeps the record numbers of the browse folder's
// unarchived records, then adds them and their count in that order.
uint64_t XbaseSide::browse(const Workload& w) {
    selectTag(eDate_);
    std::vector<long> recNos;
    int rc = d4top(d4_);
    check(rc, "d4top");
    while (rc == XB_OK) {
        if (f4int(f_[kFolder]) == w.browseFolder && f4true(f_[kArchive]) == 0) {
            recNos.push_back(d4recNo(d4_));
        }
        rc = d4skip(d4_, 1);
        check(rc, "d4skip");
    }
    checkPending("browsing");
    Checksum sum;
    for (long r : recNos) sum.add(static_cast<uint64_t>(r));
    sum.add(recNos.size());
    return sum.value();
}

// Marks every listed record deleted before the pack, as the numbers in w.deletions refer to the
// table before it; the return is the drop in d4recCountDo, the number actually removed.
long XbaseSide::deleteAndPack(const Workload& w) {
    for (long recNo : w.deletions) {
        check(d4go(d4_, recNo), "d4go");
        d4delete(d4_);
    }
    checkPending("d4delete");
    const long before = d4recCountDo(d4_);
    check(d4pack(d4_), "d4pack");
    return before - d4recCountDo(d4_);
}

uint64_t XbaseSide::tableDigest() {
    // With no tag selected the walk runs in record-number order, which after a pack is each
    // record's position.
    selectTag(nullptr);
    Checksum sum;
    long count = 0;
    int rc = d4top(d4_);
    check(rc, "d4top");
    while (rc == XB_OK) {
        ++count;
        sum.add(static_cast<uint64_t>(d4recNo(d4_)));
        sum.add(static_cast<uint64_t>(dateNumber(f4str(f_[kDate]))));
        sum.add(static_cast<uint64_t>(f4long(f_[kCheckNo])));
        sum.add(static_cast<uint64_t>(f4int(f_[kAccount])));
        sum.add(static_cast<uint64_t>(f4int(f_[kFolder])));
        addTrimmed(sum, f4str(f_[kPayTo]));
        sum.add(static_cast<uint64_t>(cents(f_[kAmount])));
        // Logical fields go in as 0 or 1.
        sum.add(static_cast<uint64_t>(f4true(f_[kLgste]) != 0));
        sum.add(static_cast<uint64_t>(cents(f_[kGste])));
        addTrimmed(sum, f4str(f_[kMemo]));
        sum.add(static_cast<uint64_t>(f4true(f_[kArchive]) != 0));
        rc = d4skip(d4_, 1);
        check(rc, "d4skip");
    }
    checkPending("reading the table");
    // Both the records walked and the table's record count are added.
    sum.add(static_cast<uint64_t>(count));
    sum.add(static_cast<uint64_t>(d4recCountDo(d4_)));
    return sum.value();
}

// Walks each order in full, adding record numbers and a count per order; EDate is selected again
// at the end.
uint64_t XbaseSide::orderDigest() {
    Checksum sum;
    for (TAG4* tag : {eDate_, eAcc_}) {
        selectTag(tag);
        long count = 0;
        int rc = d4top(d4_);
        check(rc, "d4top");
        while (rc == XB_OK) {
            ++count;
            sum.add(static_cast<uint64_t>(d4recNo(d4_)));
            rc = d4skip(d4_, 1);
            check(rc, "d4skip");
        }
        sum.add(static_cast<uint64_t>(count));
    }
    selectTag(eDate_);
    return sum.value();
}

}  // namespace bench
