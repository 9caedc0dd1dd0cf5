// tallywick-cli: the tables of a new installation, dump, check, pack and rebuild-indexes.
#include <gtest/gtest.h>

#include <QDir>
#include <QMap>
#include <QRegularExpression>
#include <QString>
#include <QTextStream>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/conversions/DbUtil.h"
#include "core/seams/Clock.h"
#include "support/CliRun.h"
#include "support/TestSupport.h"
#include "xbase/CodeBase.h"

namespace {

using testsupport::TempDir;

// What the independent reader makes of a table: its "R"/"X" lines.
std::vector<std::string> readWithDbfread(const std::string& path, std::string* header) {
    // The reader is run by the system Python in isolated mode (-I), with the table path in single
    // quotes for the shell.
    std::string cmd = std::string(TALLYWICK_SYSTEM_PYTHON) + " -I " + TALLYWICK_READ_DBF_SCRIPT +
                      " '" + path + "'";
    std::vector<std::string> lines;
    FILE* p = popen(cmd.c_str(), "r");
    // If the pipe cannot be opened, the result is empty, and callers' count and header assertions
    // then fail.
    if (!p) return lines;
    char buf[4096];
    while (fgets(buf, sizeof buf, p)) {
        std::string line(buf);
        if (!line.empty() && line.back() == '\n') line.pop_back();
        // rfind(prefix, 0) == 0 tests for a prefix. H and E lines are gathered into the header
        // text, R and X lines are returned as rows, and any other line is dropped.
        if (line.rfind("H\t", 0) == 0 || line.rfind("E\t", 0) == 0) {
            *header += line + "\n";
        } else if (line.rfind("R\t", 0) == 0 || line.rfind("X\t", 0) == 0) {
            lines.push_back(line);
        }
    }
    pclose(p);
    return lines;
}

TEST(CliTest, SampleTablesAreABelievableBusinessThatChecksAndReadsElsewhere) {
    TempDir dir;
    CliRun made = cli({"create-tables", q(dir.path()), "--sample"});
    ASSERT_EQ(made.rc, 0) << made.err.toStdString();
    CliRun checked = cli({"check", q(dir.path())});
    EXPECT_EQ(checked.rc, 0) << checked.out.toStdString();
    EXPECT_TRUE(checked.out.contains("All tables are in order."));

    std::map<std::string, size_t> counts;
    for (const char* alias : {"ACC", "ACCI", "FOLDER", "GSTEXP1", "GSTINC1", "ZORN1"}) {
        std::string header;
        auto rows = readWithDbfread(dir.file(std::string(alias) + ".dbf"), &header);
        // Every table's header text must begin with H, a tab and 3.
        EXPECT_EQ(header.rfind("H\t3\t", 0), 0u) << alias << ": " << header;
        counts[alias] = rows.size();
    }
    EXPECT_EQ(counts["ZORN1"], 1u);
    EXPECT_GE(counts["FOLDER"], 3u);
    EXPECT_LE(counts["FOLDER"], 4u);
    EXPECT_GE(counts["ACCI"], 8u);
    // The account counts are lower bounds only, and the folder count may be 3 or 4.
    EXPECT_GE(counts["ACC"], 18u);
    EXPECT_GT(counts["GSTEXP1"], 300u);
    EXPECT_GT(counts["GSTINC1"], 200u);

    // Through the engine: what the screens and reports will find.
    CODE4* c4 = code4initP();
    code4directory(c4, dir.path());
    DATA4* z = d4open(c4, "ZORN1");
    ASSERT_NE(z, nullptr);
    ASSERT_EQ(d4top(z), 0);
    // The sample's settings record holds a fiscal year starting on day 1 of month 7 and a rate of
    // 10.
    EXPECT_EQ(f4int(d4field(z, "FYMONTH")), 7);
    EXPECT_EQ(f4int(d4field(z, "FYDAY")), 1);
    EXPECT_DOUBLE_EQ(f4double2(d4field(z, "GSTRATE")), 10);
    EXPECT_EQ(f4str(d4field(z, "GSTSTRING")).substr(0, 4), "GST ");
    std::set<bool> flags;
    DATA4* acc = d4open(c4, "ACC");
    bool travel = false;
    for (int rc = d4top(acc); rc == 0; rc = d4skip(acc, 1)) {
        // The set ends with two members only if some accounts have ACDED true and others false.
        flags.insert(f4true(d4field(acc, "ACDED")) != 0);
        travel = travel || f4str(d4field(acc, "ACDESC")).find("km") != std::string::npos;
    }
    EXPECT_EQ(flags.size(), 2u);
    EXPECT_TRUE(travel);
    DATA4* inc = d4open(c4, "GSTINC1");
    int imported = 0, archived = 0;
    // Eight-character YYYYMMDD strings sort as text in date order. So first starts above any such
    // date, and last starts empty below any of them.
    std::string first = "99999999", last;
    for (int rc = d4top(inc); rc == 0; rc = d4skip(inc, 1)) {
        // The logical fields add 1 for each true record and 0 otherwise.
        imported += f4true(d4field(inc, "INCIMP"));
        archived += f4true(d4field(inc, "ARCHIVE"));
        std::string date = f4str(d4field(inc, "INCDATE"));
        first = std::min(first, date);
        last = std::max(last, date);
    }
    EXPECT_GT(imported, 0);
    EXPECT_GT(archived, 0);
    // Fewer than a quarter of the income records may be archived.
    EXPECT_LT(archived, static_cast<int>(counts["GSTINC1"]) / 4);
    double from = KeyToDate(q(first)), to = KeyToDate(q(last));
    // The dates are in days, so the latest record is at most a week before today.
    EXPECT_LE(Today() - to, 7);  // up to about today
    EXPECT_GE(to - from, 500);   // about eighteen months
    DATA4* exp = d4open(c4, "GSTEXP1");
    int cheques = 0, memos = 0;
    for (int rc = d4top(exp); rc == 0; rc = d4skip(exp, 1)) {
        // A comparison adds 1 when a record has a cheque number above zero.
        cheques += f4long(d4field(exp, "CHECKNO")) > 0;
        memos += f4str(d4field(exp, "EMEMO")).find_first_not_of(' ') != std::string::npos;
    }
    EXPECT_GT(cheques, 10);
    EXPECT_GT(memos, 100);
    // The engine session is ended here, as after every direct engine use in these tests.
    code4initUndoP(c4);
}

TEST(CliTest, EmptyTablesHoldOnlyTheSettingsRecord) {
    TempDir dir;
    ASSERT_EQ(cli({"create-tables", q(dir.path())}).rc, 0);
    for (const char* alias : {"ACC", "ACCI", "FOLDER", "GSTEXP1", "GSTINC1"}) {
        CliRun r = cli({"dump", q(dir.path()), alias});
        EXPECT_EQ(r.rc, 0);
        // An empty table dumps as its heading line alone, so the output holds exactly one newline.
        EXPECT_EQ(r.out.count('\n'), 1) << alias;  // the heading only
    }
    // The alias is given in lower case, and the dump must still find ZORN1 with its one default
    // settings record.
    CliRun z = cli({"dump", q(dir.path()), "zorn1"});
    EXPECT_EQ(z.out,
              "RECNO\tDELETED\tFYMONTH\tFYDAY\tFONTNAME\tFONTSIZE\tGSTRATE\tGSTSTRING\n1\t\t7\t1\t"
              "\t0\t10.0000\tGST\n");
    EXPECT_EQ(cli({"check", q(dir.path())}).rc, 0);
}

TEST(CliTest, ExistingTablesAreReplacedOnlyWhenForced) {
    TempDir dir;
    ASSERT_EQ(cli({"create-tables", q(dir.path()), "--sample"}).rc, 0);
    std::string before = testsupport::readFile(dir.file("GSTEXP1.dbf"));
    // Without --force, create-tables on a folder with tables fails with code 1, and the table file
    // stays byte for byte as it was.
    CliRun again = cli({"create-tables", q(dir.path())});
    EXPECT_EQ(again.rc, 1);
    EXPECT_TRUE(again.err.contains("already holds tables")) << again.err.toStdString();
    EXPECT_TRUE(again.err.contains("--force"));
    EXPECT_EQ(testsupport::readFile(dir.file("GSTEXP1.dbf")), before);
    CliRun forced = cli({"create-tables", q(dir.path()), "--force"});
    EXPECT_EQ(forced.rc, 0) << forced.err.toStdString();
    // Forcing replaces the sample with empty tables, so the dump is its heading only.
    EXPECT_EQ(cli({"dump", q(dir.path()), "GSTEXP1"}).out.count('\n'), 1);
    // Tables whose names differ in case are the same tables.
    TempDir other;
    // A single file named acc.DBF is enough to refuse the folder, since it counts as the ACC
    // table.
    testsupport::writeFile(other.file("acc.DBF"), "x");
    EXPECT_EQ(cli({"create-tables", q(other.path())}).rc, 1);
}

TEST(CliTest, DumpFollowsATagAndMarksDeletedRecords) {
    TempDir dir;
    ASSERT_EQ(cli({"create-tables", q(dir.path()), "--sample"}).rc, 0);
    CODE4* c4 = code4initP();
    code4directory(c4, dir.path());
    DATA4* d = d4open(c4, "FOLDER");
    // Record 2's FOLNO becomes 9 and record 3 is marked deleted before any dump, so both show in
    // the expected text.
    ASSERT_EQ(d4go(d, 2), 0);
    ASSERT_EQ(f4assignInt(d4field(d, "FOLNO"), 9), 0);
    ASSERT_EQ(d4go(d, 3), 0);
    d4delete(d);
    // The engine is released before the CLI reads the same files.
    code4initUndoP(c4);
    // A plain dump goes in record order, keeps the deleted record and marks it with *.
    CliRun plain = cli({"dump", q(dir.path()), "FOLDER"});
    EXPECT_EQ(
        plain.out,
        "RECNO\tDELETED\tFOLNO\tFOLNAME\n1\t\t1\tShop\n2\t\t9\tOnline Sales\n3\t*\t3\tConsulting\n"
        "4\t\t4\tWeekend Markets\n");
    CliRun ordered = cli({"dump", q(dir.path()), "FOLDER", "--tag", "foltag"});
    // By foltag, the records go 1, 4, 9 by folder number, and deleted record 3 is absent.
    EXPECT_EQ(ordered.out,
              "RECNO\tDELETED\tFOLNO\tFOLNAME\n1\t\t1\tShop\n4\t\t4\tWeekend "
              "Markets\n2\t\t9\tOnline Sales\n");
    CliRun badTag = cli({"dump", q(dir.path()), "FOLDER", "--tag", "NOPE"});
    // An unknown tag is a failure, code 1, not a usage error.
    EXPECT_EQ(badTag.rc, 1);
    EXPECT_TRUE(badTag.err.contains("FOLDER has no tag NOPE"));
}

TEST(CliTest, CheckNamesWhatIsWrong) {
    TempDir dir;
    ASSERT_EQ(cli({"create-tables", q(dir.path()), "--sample"}).rc, 0);
    // The tag saved before the change is written back afterwards. It still keys record 1 by its
    // old folder number while the record holds 7.
    std::string oldTag = testsupport::readFile(dir.file("FolTag.ntx"));
    CODE4* c4 = code4initP();
    code4directory(c4, dir.path());
    DATA4* d = d4open(c4, "FOLDER");
    ASSERT_EQ(d4go(d, 1), 0);
    ASSERT_EQ(f4assignInt(d4field(d, "FOLNO"), 7), 0);
    code4initUndoP(c4);
    testsupport::writeFile(dir.file("FolTag.ntx"), oldTag);  // a tag out of step with its table
    // With IncAcc.ntx removed, GSTINC1 must report its index file missing, while the untouched ACC
    // stays ok.
    std::filesystem::remove(dir.file("IncAcc.ntx"));
    CliRun r = cli({"check", q(dir.path())});
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(r.out.contains("FOLDER: problems found")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("for record 1 is missing")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("GSTINC1: problems found\n  index file missing"))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("ACC: ok"));
    EXPECT_TRUE(r.out.contains("Some tables need attention."));
}

// ---- pack and rebuild-indexes ----------------------------------------------

// The tables pack and rebuild-indexes work on, with their tags.
const std::map<std::string, std::vector<std::string>> kDataTags = {
    {"ACC", {"AccTag"}},
    {"ACCI", {"AccITag"}},
    {"FOLDER", {"FolTag"}},
    {"GSTEXP1", {"EDate", "EAcc"}},
    {"GSTINC1", {"IncDate", "IncAcc"}},
};

// Each tag's dump: the records in the tag's order, without the record
// numbers (a pack changes them).
std::map<std::string, QStringList> tagOrders(const TempDir& dir) {
    // Results are keyed by tag name alone, which works because no two tables in the tag map share
    // a tag name.
    std::map<std::string, QStringList> orders;
    for (const auto& [alias, tags] : kDataTags) {
        for (const std::string& tag : tags) {
            CliRun r = cli({"dump", q(dir.path()), q(alias), "--tag", q(tag)});
            EXPECT_EQ(r.rc, 0) << alias << " by " << tag << ": " << r.err.toStdString();
            QStringList rows = r.out.split('\n');
            // section('\t', 1) drops the RECNO column. "2\t\t9\tOnline Sales" becomes "\t9\tOnline
            // Sales", so a pack's renumbering does not change the comparison.
            for (QString& row : rows) row = row.section('\t', 1);
            orders[tag] = rows;
        }
    }
    return orders;
}

void expectSameOrders(const std::map<std::string, QStringList>& got,
                      const std::map<std::string, QStringList>& want) {
    for (const auto& [tag, rows] : want) {
        // at() throws if a wanted tag was never dumped, which fails the test instead of comparing
        // with an empty list.
        const QStringList& gotRows = got.at(tag);
        EXPECT_TRUE(gotRows == rows)
            << tag << ": " << gotRows.size() << " lines, want " << rows.size();
    }
}

// Marks records deleted through the engine, which also takes them out of the tags.
void markDeleted(const TempDir& dir, const char* alias, const std::set<long>& recs) {
    // Each call opens its own engine session and ends it, so the CLI afterwards sees the changes
    // in the files.
    CODE4* c4 = code4initP();
    code4directory(c4, dir.path());
    DATA4* d = d4open(c4, alias);
    EXPECT_NE(d, nullptr) << alias;
    for (long rec : recs) {
        // If the table did not open, the one failed expectation above is all that is reported, and
        // no record is touched.
        if (d == nullptr) break;
        EXPECT_EQ(d4go(d, rec), 0) << alias << " record " << rec;
        d4delete(d);
    }
    code4initUndoP(c4);
}

long recordCount(const TempDir& dir, const char* alias) {
    CODE4* c4 = code4initP();
    code4directory(c4, dir.path());
    DATA4* d = d4open(c4, alias);
    // A count of -1 means the table did not open, which the callers' minimum of 4 then rejects.
    const long n = d != nullptr ? d4recCountDo(d) : -1;
    code4initUndoP(c4);
    return n;
}

// The first, an inner and the last record of three tables are marked deleted.
// The independent reader then finds exactly the other records, in their old
// order, and a header count to match; the tags hold the same records in the
// same order as before, and check is content.
TEST(CliTest, PackRemovesTheRecordsMarkedDeleted) {
    TempDir dir;
    ASSERT_EQ(cli({"create-tables", q(dir.path()), "--sample"}).rc, 0);
    for (const char* alias : {"FOLDER", "GSTEXP1", "GSTINC1"}) {
        const long n = recordCount(dir, alias);
        ASSERT_GE(n, 4) << alias;
        markDeleted(dir, alias, {1, n / 2, n});
    }
    std::map<std::string, std::vector<std::string>> kept;
    for (const auto& [alias, tags] : kDataTags) {
        std::string header;
        size_t deleted = 0;
        // R rows are kept as the expected records after the pack, and X rows are counted as the
        // ones marked deleted.
        for (const std::string& line : readWithDbfread(dir.file(alias + ".dbf"), &header)) {
            if (line.rfind("R\t", 0) == 0) {
                kept[alias].push_back(line);
            } else {
                ++deleted;
            }
        }
        // The prefix ACC matches both ACC and ACCI, which were left alone and so have none
        // deleted. Every other table has three.
        ASSERT_EQ(deleted, alias.rfind("ACC", 0) == 0 ? 0u : 3u) << alias << ": " << header;
    }
    // The tag orders are taken before the pack. The deleted records are already out of the tags,
    // so the same orders must hold afterwards.
    const auto ordersBefore = tagOrders(dir);

    CliRun packed = cli({"pack", q(dir.path())});
    ASSERT_EQ(packed.rc, 0) << packed.err.toStdString();
    EXPECT_TRUE(packed.out.endsWith("Done.\n")) << packed.out.toStdString();

    for (const auto& [alias, rows] : kept) {
        std::string header;
        const auto after = readWithDbfread(dir.file(alias + ".dbf"), &header);
        // After the pack, the reader must find exactly the kept R rows in their old order, and no
        // X rows.
        EXPECT_TRUE(after == rows) << alias << ": " << after.size() << " records, want "
                                   << rows.size() << " (deleted ones included)";
        const QStringList h = q(header).trimmed().split('\t');
        ASSERT_GE(h.size(), 3) << alias << ": " << header;
        // The third tab field of the header text is its record count, which must equal the kept
        // rows.
        EXPECT_EQ(h[2].toULongLong(), rows.size()) << alias << ": the header's record count";
    }
    expectSameOrders(tagOrders(dir), ordersBefore);
    CliRun checked = cli({"check", q(dir.path())});
    EXPECT_EQ(checked.rc, 0) << checked.out.toStdString();
    for (const auto& [alias, rows] : kept) {
        EXPECT_TRUE(
            checked.out.contains(q(alias) + ": ok, " + QString::number(rows.size()) + " record"))
            << checked.out.toStdString();
    }
}

// Index files that are gone, garbage, damaged inside or out of step with their
// table: check finds each, rebuild-indexes makes them all again, and the tags
// then give the same orders as the ones create-tables wrote.
TEST(CliTest, RebuildIndexesRemakesMissingAndDamagedIndexFiles) {
    namespace fs = std::filesystem;
    struct Case {
        const char* label;
        std::function<void(const TempDir&)> damage;
        // The table named here is the one whose line in check's output must not read ok.
        const char* table;  // the one check must find wrong
    };
    // The garbage is 2048 copies of one byte, long enough for the whole-file case and for the
    // 1024-byte slice below.
    const std::string garbage(2048, '\x7F');
    const Case cases[] = {
        {"a tag deleted", [](const TempDir& d) { fs::remove(d.file("EDate.ntx")); }, "GSTEXP1"},
        {"a group deleted", [](const TempDir& d) { fs::remove(d.file("GSTEXP1.cgp")); }, "GSTEXP1"},
        {"every index file deleted",
         [](const TempDir& d) {
             std::vector<fs::path> doomed;
             for (const auto& e : fs::directory_iterator(d.path())) {
                 const std::string ext = e.path().extension().string();
                 if (ext == ".ntx" || ext == ".cgp") doomed.push_back(e.path());
             }
             // A sample folder holds twelve index and group files, and asserting the count shows
             // every one was found before deleting them.
             ASSERT_EQ(doomed.size(), 12u);
             for (const fs::path& p : doomed) fs::remove(p);
         },
         "ACC"},
        {"a tag overwritten with whole pages of garbage",
         [&](const TempDir& d) { testsupport::writeFile(d.file("IncAcc.ntx"), garbage); },
         "GSTINC1"},
        {"a tag cut short",
         [](const TempDir& d) {
             const std::string bytes = testsupport::readFile(d.file("AccTag.ntx"));
             // Only the first 1500 bytes of the tag are kept.
             testsupport::writeFile(d.file("AccTag.ntx"), bytes.substr(0, 1500));
         },
         "ACC"},
        {"a page inside a tag overwritten",
         [&](const TempDir& d) {
             std::string bytes = testsupport::readFile(d.file("EAcc.ntx"));
             // At least 3072 bytes are needed so that the 1024 bytes replaced from offset 2048 lie
             // wholly inside the file.
             ASSERT_GE(bytes.size(), 3072u);
             bytes.replace(2048, 1024, garbage.substr(0, 1024));
             testsupport::writeFile(d.file("EAcc.ntx"), bytes);
         },
         "GSTEXP1"},
        {"a group overwritten",
         [](const TempDir& d) { testsupport::writeFile(d.file("Folder.cgp"), "not a group"); },
         "FOLDER"},
        {"a sound tag out of step with its table",  // the tag of a table whose record 1 changed
         [](const TempDir& d) {
             // A second sample folder, whose record 1 gets folder number 7, yields a well-formed
             // FolTag. Copied over the first folder's, it disagrees with that folder's unchanged
             // record.
             TempDir other;
             ASSERT_EQ(cli({"create-tables", q(other.path()), "--sample"}).rc, 0);
             CODE4* c4 = code4initP();
             code4directory(c4, other.path());
             DATA4* folder = d4open(c4, "FOLDER");
             ASSERT_NE(folder, nullptr);
             ASSERT_EQ(d4go(folder, 1), 0);
             EXPECT_EQ(f4assignInt(d4field(folder, "FOLNO"), 7), 0);
             code4initUndoP(c4);
             ASSERT_TRUE(testsupport::copyFile(other.file("FolTag.ntx"), d.file("FolTag.ntx")));
         },
         "FOLDER"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        ASSERT_EQ(cli({"create-tables", q(dir.path()), "--sample"}).rc, 0);
        const auto ordersBefore = tagOrders(dir);
        c.damage(dir);
        // An ASSERT inside a damage lambda only leaves the lambda. So the fatal failure is checked
        // here to stop before check runs on a folder that was not damaged as described.
        if (::testing::Test::HasFatalFailure()) return;
        CliRun found = cli({"check", q(dir.path())});
        EXPECT_EQ(found.rc, 1);
        const QString line = q(c.table) + ": ";
        // The table's line must start the output or follow a newline, which matches it at the
        // start of a line only.
        EXPECT_TRUE(found.out.startsWith(line) || found.out.contains("\n" + line))
            << found.out.toStdString();
        EXPECT_FALSE(found.out.contains(line + "ok")) << found.out.toStdString();

        CliRun rebuilt = cli({"rebuild-indexes", q(dir.path())});
        EXPECT_EQ(rebuilt.rc, 0) << rebuilt.err.toStdString();
        CliRun checked = cli({"check", q(dir.path())});
        EXPECT_EQ(checked.rc, 0) << checked.out.toStdString();
        EXPECT_TRUE(checked.out.contains("All tables are in order."));
        // After the rebuild, every tag must give the orders create-tables first wrote.
        expectSameOrders(tagOrders(dir), ordersBefore);
    }
}

// Both refuse a folder that lacks one of the tables, and then change nothing:
// the deleted record stays, the missing tag stays missing.
TEST(CliTest, PackAndRebuildRefuseAFolderWithoutEveryTable) {
    TempDir dir;
    ASSERT_EQ(cli({"create-tables", q(dir.path()), "--sample"}).rc, 0);
    // A deleted record and a missing tag are set up first, so any work by pack or rebuild-indexes
    // would show in them.
    markDeleted(dir, "FOLDER", {3});
    std::filesystem::remove(dir.file("EDate.ntx"));
    std::filesystem::remove(dir.file("GSTINC1.dbf"));
    const std::string folderBefore = testsupport::readFile(dir.file("FOLDER.dbf"));
    // Both commands must fail with code 1 and name the missing GSTINC1 before changing anything.
    for (const char* command : {"pack", "rebuild-indexes"}) {
        CliRun r = cli({command, q(dir.path())});
        EXPECT_EQ(r.rc, 1) << command;
        EXPECT_TRUE(r.err.contains("holds no table GSTINC1"))
            << command << ": " << r.err.toStdString();
    }
    EXPECT_TRUE(testsupport::readFile(dir.file("FOLDER.dbf")) == folderBefore);
    EXPECT_FALSE(testsupport::fileExists(dir.file("EDate.ntx")));

    TempDir empty;
    for (const char* command : {"pack", "rebuild-indexes"}) {
        CliRun r = cli({command, q(empty.path())});
        EXPECT_EQ(r.rc, 1) << command;
        // In an empty folder, ACC is the missing table that both commands name.
        EXPECT_TRUE(r.err.contains("holds no table ACC")) << command << ": " << r.err.toStdString();
    }
}

TEST(CliTest, UsageErrorsAndMissingFolders) {
    struct Case {
        QStringList args;
        int rc;
        const char* message;
    } cases[] = {
        {{}, 2, "No command given."},
        {{"frobnicate"}, 2, "Unknown command: frobnicate"},
        {{"create-tables"}, 2, "create-tables needs one folder."},
        {{"dump", "/tmp"}, 2, "dump needs a folder and a table alias."},
        {{"dump", "/tmp", "ACC", "--tag"}, 2, "--tag needs a tag name."},
        {{"check"}, 2, "check needs one folder."},
        {{"check", "/no/such/folder"}, 1, "The folder /no/such/folder does not exist."},
        {{"create-tables", "/no/such/folder"}, 1, "The folder /no/such/folder does not exist."},
        {{"dump", "/no/such/folder", "ACC"}, 1, "The folder /no/such/folder does not exist."},
        {{"pack"}, 2, "pack needs one folder."},
        {{"rebuild-indexes", "/tmp", "/tmp"}, 2, "rebuild-indexes needs one folder."},
        {{"pack", "/no/such/folder"}, 1, "The folder /no/such/folder does not exist."},
        {{"rebuild-indexes", "/no/such/folder"}, 1, "The folder /no/such/folder does not exist."},
    };
    for (const Case& c : cases) {
        CliRun r = cli(c.args);
        EXPECT_EQ(r.rc, c.rc) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
        // Every usage error, code 2, is followed by the usage text, while a missing folder is code
        // 1.
        if (c.rc == 2) EXPECT_TRUE(r.err.contains("Usage: tallywick-cli"));
    }
    TempDir empty;
    // A folder that exists but holds no tables makes dump fail with code 1, not a usage error.
    CliRun r = cli({"dump", q(empty.path()), "ACC"});
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(r.err.contains("no such table")) << r.err.toStdString();
}

// Every date option of every command is a date written YYYY-MM-DD, and a
// period that ends before it starts is a usage error, refused before any
// table is read or changed (a report over it was once said to hold no data).
TEST(CliTest, DatesAreWrittenYyyyMmDdAndAPeriodEndsAfterItStarts) {
    TempDir dir;
    ASSERT_EQ(cli({"create-tables", q(dir.path()), "--sample"}).rc, 0);
    const QString books = q(dir.path());
    const QString reversed =
        "The period ends before it starts: --through 2026-01-01 is before --from 2026-12-31.";
    auto period = [](const char* from, const char* through) {
        return QStringList{"--from", from, "--through", through};
    };
    const QStringList report = {"report", books, "general-ledger", "--format", "txt"};
    const QStringList import = {"import-payments", books, books, "--account", "1", "--folder", "1"};
    // The cases cover a month of 13, days past the end of February and of a 30-day month, parts
    // without leading zeros, a day-first date and a reversed period. Each must fail the same way.
    struct Case {
        QStringList args;
        QString message;
    } cases[] = {
        {report + period("2026-12-31", "2026-01-01"), reversed},
        {report + period("2026-13-01", "2026-12-31"),
         "--from must be a date written YYYY-MM-DD, not 2026-13-01."},
        {report + period("2026-01-01", "31/12/2026"),
         "--through must be a date written YYYY-MM-DD, not 31/12/2026."},
        {import + period("2026-12-31", "2026-01-01"), reversed},
        {import + period("2026-1-1", "2026-12-31"),
         "--from must be a date written YYYY-MM-DD, not 2026-1-1."},
        {QStringList{"archive", books} + period("2026-12-31", "2026-01-01"), reversed},
        {QStringList{"de-archive", books} + period("2026-01-01", "2026-02-30"),
         "--through must be a date written YYYY-MM-DD, not 2026-02-30."},
        {{"lock", books, "--until", "2026-06-31"},
         "--until must be a date written YYYY-MM-DD, not 2026-06-31."},
    };
    // The folder snapshots taken before and after the cases prove that no refused command wrote
    // anything.
    const testsupport::FolderSnapshot before = testsupport::folderSnapshot(dir.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CliRun r = cli(c.args);
        EXPECT_EQ(r.rc, 2);
        // The message comes first, then a blank line and the usage text. Nothing at all may go to
        // standard output.
        EXPECT_TRUE(r.err.startsWith(c.message + "\n\nUsage: tallywick-cli"))
            << r.err.toStdString();
        EXPECT_EQ(r.out.toStdString(), "");
    }
    EXPECT_TRUE(testsupport::folderSnapshot(dir.path()) == before);
    // A period of one day is a period.
    EXPECT_NE(cli(report + period("2026-01-01", "2026-01-01")).rc, 2);
}

// --help lists the commands in the order of the README's table of them,
// each with its own lines beside it.
TEST(CliTest, HelpListsTheCommandsInTheReadmesOrder) {
    QStringList readme;
    std::istringstream text(testsupport::readFile(testsupport::fixturesDir() + "/../../README.md"));
    bool inSection = false;
    for (std::string line; std::getline(text, line);) {
        // Every second-level heading switches the section flag, so only table rows under the
        // command-line tool heading are read.
        if (line.rfind("## ", 0) == 0) inSection = line == "## The command-line tool";
        if (!inSection || line.rfind("| `", 0) != 0) continue;
        const QString cell = QString::fromStdString(line).section(" | ", 0, 0);
        static const QRegularExpression command("`([a-z-]+) DIR");
        // One first cell may name several commands, so each `name DIR` in it is taken in turn.
        for (auto m = command.globalMatch(cell); m.hasNext();) readme << m.next().captured(1);
    }
    ASSERT_FALSE(readme.isEmpty());

    const CliRun r = cli({"--help"});
    ASSERT_EQ(r.rc, 0);
    QStringList listed;
    QMap<QString, QString> lines;  // each command's lines, up to the next command
    QString current;
    static const QRegularExpression commandLine("^  ([a-z-]+) DIR");
    for (const QString& line : r.out.split('\n')) {
        // In the help, a line "  name DIR" starts a command. Other indented lines belong to it,
        // and an unindented line ends it.
        if (auto m = commandLine.match(line); m.hasMatch()) {
            current = m.captured(1);
            listed << current;
        } else if (!line.startsWith("  ")) {
            current.clear();
        }
        if (!current.isEmpty()) lines[current] += line + "\n";
    }
    // Joining both lists with spaces compares the commands' order and number in one check.
    EXPECT_EQ(listed.join(' ').toStdString(), readme.join(' ').toStdString());
    EXPECT_TRUE(lines["report"].contains("build a report from the tables in DIR"))
        << lines["report"].toStdString();
    EXPECT_TRUE(lines["restore"].contains("a restore point of the tables is made first"));
}

}  // namespace
