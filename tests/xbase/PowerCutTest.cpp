// Power cuts in the middle of every writing operation of the engine. Each
// operation's file calls are counted once; then, for every call k, the
// operation runs again on a fresh copy of the tables and the power goes at
// call k (or call k alone fails and the program goes on until the power goes
// at its end). Afterwards, with a fresh engine context on the files the cut
// left, the tables must open (after their tags are made again where the open
// asks for that), hold every record whose commit returned success, with its
// values, and never open tags that are out of step with their table.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "support/PowerCutFileSystem.h"
#include "support/TestSupport.h"
#include "xbase/CodeBase.h"
#include "xbase/FileSystem.h"
#include "xbase/Group.h"

namespace {

using testsupport::CommitLedger;
using testsupport::Cut;
using testsupport::CutRun;
using testsupport::FolderImage;
using testsupport::PowerCutFileSystem;
using testsupport::TempDir;
using xbase::OpenMode;

// The file system the cuts rely on: after a cut the folder holds only what
// was synced, data by the file's sync and names by the folder's.
TEST(PowerCutFileSystemTest, ACutKeepsOnlyWhatWasSynced) {
    auto write = [](xbase::FileSystem& fs, const std::string& path, const std::string& bytes,
                    OpenMode mode, bool sync) {
        std::unique_ptr<xbase::File> f;
        ASSERT_TRUE(fs.open(path, mode, &f).isOk()) << path;
        ASSERT_TRUE(f->write(0, bytes.data(), bytes.size()).isOk());
        if (sync) ASSERT_TRUE(f->sync().isOk());
    };
    struct Case {
        const char* what;
        std::function<void(xbase::FileSystem&, const TempDir&)> steps;
        FolderImage after;
    } cases[] = {
        {"a write not synced",
         [&](auto& fs, auto& d) { write(fs, d.file("t"), "BB", OpenMode::ReadWrite, false); },
         {{"t", "A"}}},
        {"a write synced",
         [&](auto& fs, auto& d) { write(fs, d.file("t"), "BB", OpenMode::ReadWrite, true); },
         {{"t", "BB"}}},
        {"a new file synced, its folder not",
         [&](auto& fs, auto& d) { write(fs, d.file("n"), "N", OpenMode::Create, true); },
         {{"t", "A"}}},
        {"a new file not synced, its folder synced",
         [&](auto& fs, auto& d) {
             write(fs, d.file("n"), "N", OpenMode::Create, false);
             ASSERT_TRUE(fs.syncDir(d.path()).isOk());
         },
         {{"n", ""}, {"t", "A"}}},
        {"a file renamed over another, the folder not synced",
         [&](auto& fs, auto& d) {
             write(fs, d.file("n"), "N", OpenMode::Create, true);
             ASSERT_TRUE(fs.syncDir(d.path()).isOk());
             ASSERT_TRUE(fs.rename(d.file("n"), d.file("t")).isOk());
         },
         {{"n", "N"}, {"t", "A"}}},
        {"a file renamed over another, the folder synced",
         [&](auto& fs, auto& d) {
             write(fs, d.file("n"), "N", OpenMode::Create, true);
             ASSERT_TRUE(fs.rename(d.file("n"), d.file("t")).isOk());
             ASSERT_TRUE(fs.syncDir(d.path()).isOk());
         },
         {{"t", "N"}}},
        {"a removal, the folder synced",
         [&](auto& fs, auto& d) {
             ASSERT_TRUE(fs.remove(d.file("t")).isOk());
             ASSERT_TRUE(fs.syncDir(d.path()).isOk());
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        testsupport::putFolderImage(dir.path(), {{"t", "A"}});
        PowerCutFileSystem fs(dir.path());
        c.steps(fs, dir);
        fs.powerCut();
        EXPECT_EQ(testsupport::takeFolderImage(dir.path()), c.after);
    }
}

TEST(PowerCutFileSystemTest, TheProgramDiesAtTheCallItIsToldTo) {
    TempDir dir;
    testsupport::putFolderImage(dir.path(), {{"t", "A"}});
    PowerCutFileSystem fs(dir.path());
    fs.cutAt(2);
    std::unique_ptr<xbase::File> f;
    ASSERT_TRUE(fs.open(dir.file("t"), OpenMode::ReadWrite, &f).isOk());
    EXPECT_TRUE(f->write(0, "B", 1).isOk());
    EXPECT_FALSE(f->sync().isOk());
    EXPECT_FALSE(f->write(1, "C", 1).isOk());
    char c = 0;
    size_t got = 0;
    EXPECT_FALSE(f->read(0, &c, 1, &got).isOk());
    EXPECT_FALSE(fs.exists(dir.file("t")));
    EXPECT_EQ(fs.operations(), 2);
    fs.powerCut();
    EXPECT_EQ(testsupport::readFile(dir.file("t")), "A");
}

const FIELD4INFO kFields[] = {{"EXPDATE", 'D', 8, 0}, {"ACCNO", 'N', 4, 0},  {"FOLNO", 'N', 4, 0},
                              {"AMOUNT", 'N', 12, 2}, {"PAYTO", 'C', 10, 0}, {nullptr, 0, 0, 0}};
// Enough records for two levels of pages in the 12-byte tags.
const TAG4INFO kTags[] = {{"EDate", "DTOS(EXPDATE) + STR(ACCNO,4)", ".NOT. DELETED()", 0, 0},
                          {"EAcc", "STR(ACCNO,4) + DTOS(EXPDATE)", ".NOT. DELETED()", 0, 0},
                          {"Payee", "PAYTO", "", 0, 0},
                          {nullptr, nullptr, nullptr, 0, 0}};
// The same for a second table in the folder.
const TAG4INFO kNewTags[] = {{"NDate", "DTOS(EXPDATE) + STR(ACCNO,4)", ".NOT. DELETED()", 0, 0},
                             {"NPayee", "PAYTO", "", 0, 0},
                             {nullptr, nullptr, nullptr, 0, 0}};
constexpr int kRecords = 60;

std::string trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// A record as the checks compare it: the deletion mark and every field but
// the payee, which is the record's key.
std::string rowText(DATA4* d) {
    std::string s = d4deleted(d) ? "*" : " ";
    for (const char* f : {"EXPDATE", "ACCNO", "FOLNO", "AMOUNT"}) s += f4str(d4field(d, f)) + "|";
    return s;
}
std::string rowKey(DATA4* d) {
    return trimmed(f4str(d4field(d, "PAYTO")));
}

std::vector<std::pair<std::string, std::string>> readRows(DATA4* d) {
    std::vector<std::pair<std::string, std::string>> rows;
    for (long r = 1; r <= d4recCountDo(d); ++r) {
        if (d4go(d, r) != 0) break;
        rows.emplace_back(rowKey(d), rowText(d));
    }
    return rows;
}

void setRow(DATA4* d, const std::string& date, int acc, int fol, double amount) {
    f4assign(d4field(d, "EXPDATE"), date.c_str());
    f4assignInt(d4field(d, "ACCNO"), acc);
    f4assignInt(d4field(d, "FOLNO"), fol);
    f4assignDouble(d4field(d, "AMOUNT"), amount);
}

// One run of an operation: its engine context on the power-cut file system,
// and what each table may hold afterwards.
struct Trial {
    CODE4* c4 = nullptr;
    struct Table {
        CommitLedger ledger;
        const TAG4INFO* tags = kTags;
        bool mayBeAbsent = false;
    };
    std::map<std::string, Table> tables;
    std::string failure;  // the first call of the operation that returned an error

    bool fail(const char* what) {
        if (failure.empty()) failure = std::string(what) + ": " + code4errorText(c4);
        return false;
    }
    // The result of a call that commits: on success every change attempted
    // on the table is in the files.
    bool commit(const char* alias, int rc) {
        if (rc == 0) {
            tables[alias].ledger.committed();
            return true;
        }
        return fail(alias);
    }
    // The result of making a table: once it returns, the new table is in
    // place, and whatever the file held before is gone.
    bool created(const char* alias, DATA4* d) {
        if (d == nullptr) {
            tables[alias].ledger.forget();
            return fail("create");
        }
        tables[alias].mayBeAbsent = false;
        tables[alias].ledger.committed();
        return true;
    }
    // The result of a call after whose failure nothing retries the changes
    // (a close, a pack): each stays possible, none is certain.
    bool settle(const char* alias, int rc) {
        if (commit(alias, rc)) return true;
        tables[alias].ledger.forget();
        return false;
    }
    void add(const char* alias, DATA4* d, const std::string& key, const std::string& date, int acc,
             int fol, double amount) {
        if (d4appendBlank(d) != 0) return void(fail("append"));
        f4assign(d4field(d, "PAYTO"), key.c_str());
        setRow(d, date, acc, fol, amount);
        tables[alias].ledger.attempt(key, rowText(d));
    }
    // Marks every step-th record from the first on deleted; their keys go
    // to gone. False when a move fails.
    bool markDeleted(const char* alias, DATA4* d, long first, long step,
                     std::vector<std::string>* gone) {
        for (long rec = first; rec <= kRecords; rec += step) {
            if (d4go(d, rec) != 0) return fail("go");
            d4delete(d);
            tables[alias].ledger.attempt(rowKey(d), rowText(d));
            gone->push_back(rowKey(d));
        }
        return true;
    }
    // Rows marked deleted may be gone once the pack that follows is tried.
    void packTakes(const char* alias, const std::vector<std::string>& gone) {
        for (const std::string& key : gone) tables[alias].ledger.attempt(key, std::nullopt);
    }
    // Changes the current record's fields; the keys of every tag move.
    void change(const char* alias, DATA4* d, const std::string& date, int acc, int fol,
                double amount) {
        setRow(d, date, acc, fol, amount);
        tables[alias].ledger.attempt(rowKey(d), rowText(d));
    }
};

struct Scenario {
    const char* name;
    std::function<void(Trial&)> operate;
    // The table has a second name in a folder of its own (a restore point's
    // link) when the operation starts; that file must stay as it was.
    bool linked = false;
};
void PrintTo(const Scenario& s, std::ostream* os) {
    *os << s.name;
}

std::string date(int i) {
    return "2024" + std::string(i % 12 < 9 ? "0" : "") + std::to_string(i % 12 + 1) +
           std::string(i % 28 < 9 ? "0" : "") + std::to_string(i % 28 + 1);
}

const Scenario kScenarios[] = {
    {"AppendAndCommit",
     [](Trial& r) {
         DATA4* d = d4open(r.c4, "EXP");
         if (d == nullptr) return void(r.fail("open"));
         r.add("EXP", d, "new1", "20250101", 7, 1, 10.5);
         if (!r.commit("EXP", d4flush(d))) return;
         r.add("EXP", d, "new2", "20250102", 7, 2, 11.25);
         r.add("EXP", d, "new3", "20231231", 1, 3, -4);
         r.settle("EXP", d4close(d));
     }},
    {"ChangeOfKeyFields",
     [](Trial& r) {
         DATA4* d = d4open(r.c4, "EXP");
         if (d == nullptr) return void(r.fail("open"));
         if (d4go(d, 5) != 0) return void(r.fail("go"));
         r.change("EXP", d, "20300101", 99, 9, 1);
         if (!r.commit("EXP", d4flush(d))) return;
         if (d4go(d, 40) != 0) return void(r.fail("go"));
         r.change("EXP", d, "19991231", 1, 1, 2);
         if (d4go(d, 41) != 0) return void(r.fail("go"));
         r.change("EXP", d, "20240615", 50, 4, 3);
         r.settle("EXP", d4close(d));
     }},
    {"RebuildAfterAFailedClose",
     [](Trial& r) {
         // What the data store does when a save's close fails: it makes the
         // tags again from the table.
         DATA4* d = d4open(r.c4, "EXP");
         if (d == nullptr) return void(r.fail("open"));
         if (d4go(d, 8) != 0) return void(r.fail("go"));
         r.change("EXP", d, "20310101", 77, 7, 7);
         if (r.settle("EXP", d4close(d))) return;
         code4autoOpen(r.c4, 0);
         code4safety(r.c4, 0);
         d = d4open(r.c4, "EXP");
         if (d == nullptr) return;
         i4create(d, nullptr, kTags);
         d4close(d);
     }},
    {"DeleteAndPack",
     [](Trial& r) {
         DATA4* d = d4open(r.c4, "EXP");
         if (d == nullptr) return void(r.fail("open"));
         std::vector<std::string> gone;
         if (!r.markDeleted("EXP", d, 3, 7, &gone)) return;
         if (!r.commit("EXP", d4flush(d))) return;
         r.packTakes("EXP", gone);
         if (!r.settle("EXP", d4pack(d))) return;
         r.settle("EXP", d4close(d));
     }},
    {"SavesOneAfterAnother",
     [](Trial& r) {
         // A save closes its table and opens it again; the tag pages its
         // close did not write go on with the reopened table, and the end of
         // the work writes them before the group is marked clean.
         DATA4* d = d4open(r.c4, "EXP");
         if (d == nullptr) return void(r.fail("open"));
         const long recs[] = {7, 30, 7, 51};
         for (size_t i = 0; i < sizeof recs / sizeof recs[0]; ++i) {
             if (d4go(d, recs[i]) != 0) return void(r.fail("go"));
             r.change("EXP", d, date(static_cast<int>(i) * 3 + 2), 40 + static_cast<int>(i), 2,
                      static_cast<double>(i));
             if (!r.settle("EXP", d4close(d))) return;
             d = d4open(r.c4, "EXP");
             if (d == nullptr) return void(r.fail("reopen"));
         }
         r.add("EXP", d, "saved", "20250505", 3, 3, 3);
         r.settle("EXP", d4close(d));
     }},
    {"DeletionsLeftForThePackThenClose",
     [](Trial& r) {
         // Deletions leave their keys in the tags; the change after them
         // takes them out, and the close writes them.
         DATA4* d = d4open(r.c4, "EXP");
         if (d == nullptr) return void(r.fail("open"));
         for (long rec = 2; rec <= kRecords; rec += 9) {
             if (d4go(d, rec) != 0) return void(r.fail("go"));
             d4delete(d);
             r.tables["EXP"].ledger.attempt(rowKey(d), rowText(d));
         }
         if (d4go(d, 5) != 0) return void(r.fail("go"));
         r.change("EXP", d, "20300101", 99, 9, 1);
         r.settle("EXP", d4close(d));
     }},
    {"DeletionsLeftToThePack",
     [](Trial& r) {
         DATA4* d = d4open(r.c4, "EXP");
         if (d == nullptr) return void(r.fail("open"));
         std::vector<std::string> gone;
         if (!r.markDeleted("EXP", d, 4, 5, &gone)) return;
         r.packTakes("EXP", gone);
         if (!r.settle("EXP", d4pack(d))) return;
         r.settle("EXP", d4close(d));
     }},
    {"DeletionsClosedThenPacked",
     [](Trial& r) {
         // The close leaves the deleted records' keys to the pack that follows.
         DATA4* d = d4open(r.c4, "EXP");
         if (d == nullptr) return void(r.fail("open"));
         std::vector<std::string> gone;
         if (!r.markDeleted("EXP", d, 2, 3, &gone)) return;
         if (!r.settle("EXP", d4close(d))) return;
         r.packTakes("EXP", gone);
         d = d4open(r.c4, "EXP");
         if (d == nullptr) return void(r.fail("open again"));
         if (!r.settle("EXP", d4pack(d))) return;
         r.settle("EXP", d4close(d));
     }},
    {"ManyDeletionsThenClose",
     [](Trial& r) {
         // So many that the tags are made again from the table: by the end
         // of the work, as the close leaves them for a pack.
         DATA4* d = d4open(r.c4, "EXP");
         if (d == nullptr) return void(r.fail("open"));
         for (int i = 0; i < 1100; ++i)
             r.add("EXP", d, "m" + std::to_string(i), date(i), i % 50, i % 3, i);
         if (!r.commit("EXP", d4flush(d))) return;
         for (long rec = kRecords + 1; rec <= kRecords + 1050; ++rec) {
             if (d4go(d, rec) != 0) return void(r.fail("go"));
             d4delete(d);
             r.tables["EXP"].ledger.attempt(rowKey(d), rowText(d));
         }
         r.settle("EXP", d4close(d));
     }},
    {"ChangesOfALinkedTable",
     [](Trial& r) {
         // The first write gives the table a copy of its own; the writes
         // after it, and the next save's, go to that copy.
         DATA4* d = d4open(r.c4, "EXP");
         if (d == nullptr) return void(r.fail("open"));
         if (d4go(d, 6) != 0) return void(r.fail("go"));
         r.change("EXP", d, "20300101", 99, 9, 1);
         r.add("EXP", d, "linked1", "20250101", 7, 1, 10.5);
         if (!r.commit("EXP", d4flush(d))) return;
         r.add("EXP", d, "linked2", "20250102", 7, 2, 11.25);
         r.settle("EXP", d4close(d));
     },
     true},
    {"IndexRebuild",
     [](Trial& r) {
         code4autoOpen(r.c4, 0);
         code4safety(r.c4, 0);
         DATA4* d = d4open(r.c4, "EXP");
         if (d == nullptr) return void(r.fail("open"));
         if (!r.settle("EXP", i4create(d, "EXP", kTags))) return;
         r.settle("EXP", d4close(d));
     }},
    {"NewTable",
     [](Trial& r) {
         r.tables["NEWEXP"].tags = kNewTags;
         r.tables["NEWEXP"].mayBeAbsent = true;
         DATA4* d = d4create(r.c4, "NEWEXP", kFields);
         if (!r.created("NEWEXP", d)) return;
         r.add("NEWEXP", d, "first", "20250101", 1, 1, 1);
         r.add("NEWEXP", d, "second", "20250102", 2, 2, 2);
         if (!r.settle("NEWEXP", i4create(d, nullptr, kNewTags))) return;
         r.add("NEWEXP", d, "third", "20250103", 3, 3, 3);
         r.settle("NEWEXP", d4close(d));
     }},
    {"NewTableOverAnOldOne",
     [](Trial& r) {
         // The old table's group and tags stay beside the new table until
         // its own are made.
         code4safety(r.c4, 0);
         for (const std::string& key : r.tables["EXP"].ledger.keys())
             r.tables["EXP"].ledger.attempt(key, std::nullopt);
         DATA4* d = d4create(r.c4, "EXP", kFields);
         if (!r.created("EXP", d)) return;
         r.add("EXP", d, "fresh1", "20250101", 1, 1, 1);
         if (!r.settle("EXP", i4create(d, nullptr, kTags))) return;
         r.add("EXP", d, "fresh2", "20250102", 2, 2, 2);
         r.settle("EXP", d4close(d));
     }},
};

class EnginePowerCutTest : public ::testing::TestWithParam<Scenario> {
  protected:
    static void SetUpTestSuite() {
        TempDir dir;
        // Made through the file system of the runs, which tells no times:
        // the group's stamp is then the one every run's copy matches.
        PowerCutFileSystem made(dir.path());
        CODE4* c4 = code4initP();
        code4directory(c4, dir.path());
        code4fileSystem(c4, &made);
        DATA4* d = d4create(c4, "EXP", kFields);
        ASSERT_NE(d, nullptr) << code4errorText(c4);
        for (int i = 1; i <= kRecords; ++i) {
            ASSERT_EQ(d4appendBlank(d), 0);
            f4assign(d4field(d, "PAYTO"), ("p" + std::to_string(i)).c_str());
            setRow(d, date(i * 5), i % 13, i % 4, i * 1.5);
        }
        ASSERT_EQ(i4create(d, nullptr, kTags), 0) << code4errorText(c4);
        ASSERT_EQ(d4close(d), 0) << code4errorText(c4);
        d = d4open(c4, "EXP");
        ASSERT_NE(d, nullptr) << code4errorText(c4);
        baseRows_ = readRows(d);
        code4initUndoP(c4);
        baseline_ = testsupport::takeFolderImage(dir.path());
    }

    // Runs the scenario on a fresh copy of the tables in dir, with the
    // failure of call k (0: none), then cuts the power and checks the
    // folder. label names the run in every failure.
    CutRun runOnce(const Scenario& s, const TempDir& dir, Cut cut, long k, std::string label) {
        testsupport::putFolderImage(dir.path(), baseline_);
        const std::string pointFile = dir.file("point/EXP.dbf");
        if (s.linked) {
            std::filesystem::create_directories(dir.file("point"));
            std::filesystem::remove(pointFile);
            std::filesystem::create_hard_link(dir.file("EXP.dbf"), pointFile);
        }
        Trial run;
        for (const auto& [key, value] : baseRows_) run.tables["EXP"].ledger.known(key, value);
        CutRun out;
        {
            PowerCutFileSystem pc(dir.path());
            pc.arm(cut, k);
            run.c4 = code4initP();
            code4directory(run.c4, dir.path());
            code4fileSystem(run.c4, &pc);
            code4exitHandler(run.c4, [](int, const std::string&) {});
            s.operate(run);
            // The end of the work may fail where it takes out keys left for it.
            int closed = code4close(run.c4);
            if (closed != 0) run.fail("closing");
            if (int undone = code4initUndoP(run.c4); closed == 0) closed = undone;
            run.c4 = nullptr;
            for (auto& [alias, t] : run.tables) {
                if (closed == 0) {
                    t.ledger.committed();
                } else {
                    t.ledger.forget();
                }
            }
            pc.report(&out);
            out.failure = run.failure;
            out.succeeded = run.failure.empty();
            label += pc.cutAtTheEnd(cut, k);
        }
        for (const auto& [alias, t] : run.tables)
            checkTable(dir, alias, t, out.succeeded, label + ", table " + alias);
        if (s.linked)
            EXPECT_TRUE(testsupport::readFile(pointFile) == baseline_.at("EXP.dbf"))
                << label << ": the other name's file was changed";
        return out;
    }

    // Opens the table as the program would after the cut: with its group.
    // When the open asks for the tags to be made again (or there are none),
    // they are made again, after the table is settled if its group says a
    // write was cut short. Then the tags must agree with the table and the
    // records with the ledger. A fresh engine context reads the files as the
    // cut left them; its file system only spares the disk the syncs of the
    // repair.
    void checkTable(const TempDir& dir, const std::string& alias, const Trial::Table& t,
                    bool succeeded, const std::string& label) {
        if (!testsupport::fileExists(dir.file(alias + ".dbf"))) {
            EXPECT_TRUE(t.mayBeAbsent) << label << ": the table is gone";
            std::string problems = t.ledger.check({});
            EXPECT_TRUE(problems.empty()) << label << ": the table is gone\n" << problems;
            return;
        }
        PowerCutFileSystem files(dir.path());
        xbase::Group group;
        const bool grouped = xbase::readGroup(&files, dir.file(alias + ".cgp"), &group).isOk();
        CODE4* c4 = code4initP();
        code4directory(c4, dir.path());
        code4fileSystem(c4, &files);
        code4exitHandler(c4, [](int, const std::string&) {});
        DATA4* d = d4open(c4, alias.c_str());
        const bool rebuild = d == nullptr || d4numTags(d) == 0;
        if (d == nullptr) {
            const std::string why = code4errorText(c4);
            EXPECT_EQ(code4errorCode(c4, 0), XB_ERR_INDEX)
                << label << ": the table does not open: " << why;
            EXPECT_FALSE(succeeded)
                << label << ": every call returned success, yet the open refuses: " << why;
        } else if (rebuild) {
            EXPECT_FALSE(succeeded) << label << ": every call returned success, yet no tags";
            d4close(d);
        }
        if (rebuild) {
            code4autoOpen(c4, 0);
            code4safety(c4, 0);
            d = d4open(c4, alias.c_str());
            if (d == nullptr) {
                ADD_FAILURE() << label << ": the table does not open without its tags either: "
                              << code4errorText(c4);
                code4initUndoP(c4);
                return;
            }
            if (grouped && !group.clean)
                EXPECT_EQ(d4settle(d), 0) << label << ": " << code4errorText(c4);
            EXPECT_EQ(i4create(d, nullptr, t.tags), 0)
                << label << ": the tags cannot be made again: " << code4errorText(c4);
        }
        // A header that disagrees with the file is reported, and allowed
        // only where no group kept watch over the write.
        const std::string countFault = d4countFault(d);
        if (!countFault.empty()) {
            EXPECT_FALSE(grouped) << label << ": a count fault under a group: " << countFault;
        }
        std::string report;
        d4check(d, &report);
        code4errorCode(c4, 0);
        const std::string faultLine = d4fileName(d) + ": " + countFault + "\n";
        if (!countFault.empty() && report.compare(0, faultLine.size(), faultLine) == 0)
            report.erase(0, faultLine.size());
        EXPECT_TRUE(report.empty()) << label
                                    << (rebuild ? ": the table and its tags made again disagree"
                                                : ": the table opened with tags out of step")
                                    << "\n"
                                    << report;
        std::string problems = t.ledger.check(readRows(d));
        EXPECT_TRUE(problems.empty()) << label << "\n" << problems;
        code4initUndoP(c4);
    }

    static FolderImage baseline_;
    static std::vector<std::pair<std::string, std::string>> baseRows_;
};

FolderImage EnginePowerCutTest::baseline_;
std::vector<std::pair<std::string, std::string>> EnginePowerCutTest::baseRows_;

TEST_P(EnginePowerCutTest, EveryCallIsASafePlaceToLoseThePower) {
    const Scenario& s = GetParam();
    TempDir dir;
    testsupport::forEveryCutPoint(s.name, [&](Cut cut, long k, const std::string& label) {
        return runOnce(s, dir, cut, k, label);
    });
}

INSTANTIATE_TEST_SUITE_P(Operations, EnginePowerCutTest, ::testing::ValuesIn(kScenarios),
                         [](const ::testing::TestParamInfo<Scenario>& p) {
                             return std::string(p.param.name);
                         });

}  // namespace
