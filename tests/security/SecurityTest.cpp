// Nothing outside the books is ever touched: a link planted at any name the
// program writes, removes or reads as its own (in the books folder, in a
// backup target, in RestorePoints), a table, tag, lock file or point folder
// that is a link, and files of another user. Every command that writes
// there runs on its own books; afterwards every file the links point to is
// as it was, the command refused naming what it found (exit 1) or went on
// safely (exit 0), and the books check.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QString>
#include <QStringList>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "support/CliRun.h"
#include "support/TestSupport.h"
#include "xbase/CodeBase.h"

namespace {

namespace fs = std::filesystem;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

// Where a case plants its entry.
enum class Place {
    Books,   // the books folder
    Target,  // the folder of the backup (backup's target, restore's source)
    Points,  // the books' RestorePoints folder
    Point,   // inside the newest restore point
};

// What stands at the name.
enum class Plant {
    LinkToFile,    // a link to a file outside (a copy of what the name would hold)
    LinkToFolder,  // a link to a folder outside holding six tables and more
    DanglingLink,  // a link to a name outside where nothing is yet
    OthersFile,    // a regular file of another user, only they may read it
};

enum class Outcome { Refused, Done };

struct Case {
    const char* command;
    Place place;
    const char* name;
    Plant plant;
    Outcome outcome;
    // What the message says (the planted name when null).
    const char* said = nullptr;
    // The planted entry is still there, as it was (a leftover the command
    // replaces or takes away as its own is not).
    bool stays = true;
};

std::ostream& operator<<(std::ostream& os, const Case& c) {
    const char* plants[] = {"a link at", "a link to a folder at", "a dangling link at",
                            "another user's file at"};
    const char* places[] = {"", " of the backup", " of RestorePoints", " of the newest point"};
    return os << c.command << " with " << plants[static_cast<int>(c.plant)] << " " << c.name
              << places[static_cast<int>(c.place)];
}

const char kRange[] = "1900-01-01";
const char kRangeEnd[] = "9999-12-31";
const char kPoint[] = "2099-12-31 23.59 Archive 1900-01-01 through 9999-12-31";
const uid_t kOtherUser = 65534;

// Each file and link under dir, recursively: its bytes (or a link's
// target), its mode, owner and time of change.
using Tree = std::map<std::string, std::tuple<std::string, unsigned, unsigned, long long>>;
Tree treeOf(const std::string& dir) {
    Tree tree;
    if (!fs::exists(fs::symlink_status(dir))) return tree;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        struct stat st {};
        const std::string path = e.path().string();
        if (::lstat(path.c_str(), &st) != 0) continue;
        const std::string what = S_ISLNK(st.st_mode)   ? "-> " + fs::read_symlink(path).string()
                                 : S_ISREG(st.st_mode) ? readFile(path)
                                                       : std::string("folder");
        tree[path.substr(dir.size())] = {what, st.st_mode, st.st_uid,
                                         st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec};
    }
    return tree;
}

// The named entry as lstat sees it, or "missing".
std::string entryOf(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return "missing";
    if (S_ISLNK(st.st_mode)) return "link -> " + fs::read_symlink(path).string();
    return std::to_string(st.st_mode) + " " + std::to_string(st.st_uid) + " " +
           (S_ISREG(st.st_mode) ? readFile(path) : std::string("folder"));
}

// The files of dir whose names end in ext, by name, with a checksum of each.
std::map<std::string, size_t> filesEnding(const std::string& dir, const std::string& ext) {
    std::map<std::string, size_t> out;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (name.size() > ext.size() && name.substr(name.size() - ext.size()) == ext &&
            fs::is_regular_file(fs::symlink_status(e.path())))
            out[name] = std::hash<std::string>()(readFile(e.path().string()));
    }
    return out;
}

// A payment table with one payment of 2026 that nothing holds yet.
bool writePaymentTable(const std::string& dir) {
    CODE4* c4 = code4initP();
    code4directory(c4, dir);
    const FIELD4INFO fields[] = {{"PDATE", 'D', 8, 0}, {"PAMT", 'N', 10, 2}, {"GST", 'N', 10, 2},
                                 {"LGST", 'L', 1, 0},  {"IVNO", 'C', 10, 0}, {"CUSTNO", 'N', 6, 0},
                                 {nullptr, 0, 0, 0}};
    DATA4* d = d4create(c4, "gstpmt", fields);
    bool ok = d != nullptr;
    if (ok) {
        d4appendBlank(d);
        f4assign(d4field(d, "PDATE"), "20260105");
        f4assignDouble(d4field(d, "PAMT"), 110);
        f4assignDouble(d4field(d, "GST"), 10);
        f4assign(d4field(d, "LGST"), "T");
        f4assign(d4field(d, "IVNO"), "S1");
        ok = d4close(d) == 0;
    }
    code4initUndoP(c4);
    return ok;
}

class SecurityTest : public ::testing::TestWithParam<Case> {
  protected:
    void SetUp() override {
        ASSERT_EQ(cli({"create-tables", books(), "--sample"}).rc, 0);
        // Each new point leaves only one older: the removal of old points
        // runs in every command that makes one.
        ASSERT_TRUE(writeFile(booksDir.file("tallywick.ini"), "RestorePointsKept=2\n"));
        ASSERT_EQ(cli({"backup", books(), q(target.path())}).rc, 0);
        const CliRun point = cli({"de-archive", books(), "--from", kRange, "--through", kRangeEnd});
        ASSERT_EQ(point.rc, 0) << point.err.toStdString();
        ASSERT_TRUE(writePaymentTable(billing.path()));
        // The folder a planted point links to: six tables and a letter.
        fs::create_directory(outside.file("shelf"));
        for (const char* t : {"ACC", "ACCI", "FOLDER", "GSTEXP1", "GSTINC1", "ZORN1"})
            fs::copy_file(booksDir.file(std::string(t) + ".dbf"),
                          outside.file("shelf/" + std::string(t) + ".dbf"));
        writeFile(outside.file("shelf/letter.txt"), "not the books'");
    }

    QString books() const { return q(booksDir.path()); }
    std::string newestPoint() const {
        std::string newest;
        for (const auto& e : fs::directory_iterator(booksDir.file("RestorePoints")))
            if (e.path().filename().string()[0] != '.' && !fs::is_symlink(e.path()))
                newest = std::max(newest, e.path().string());
        return newest;
    }
    std::string folderOf(Place place) const {
        switch (place) {
            case Place::Books:
                return booksDir.path();
            case Place::Target:
                return target.path();
            case Place::Points:
                return booksDir.file("RestorePoints");
            case Place::Point:
                return newestPoint();
        }
        return {};
    }
    QStringList args(const char* command) const {
        const QString c = command;
        if (c == "backup" || c == "restore") return {c, books(), q(target.path())};
        if (c == "lock") return {c, books(), "--until", "2000-12-31"};
        if (c == "report")
            return {c,
                    books(),
                    "expense-summary",
                    "--from",
                    "2025-07-01",
                    "--through",
                    "2026-06-30",
                    "--format",
                    "txt",
                    "--out",
                    q(target.file("report.txt"))};
        if (c == "archive") return {c, books(), "--from", kRange, "--through", kRangeEnd};
        if (c == "import-payments")
            return {c,           books(),      q(billing.path()), "--from", "2026-01-01",
                    "--through", "2026-12-31", "--account",       "1",      "--folder",
                    "1"};
        return {c, books()};
    }

    // Puts the case's entry in place; false when this machine cannot make it.
    bool plant(const Case& c, const std::string& path) {
        // What the name would hold, as the link's far end.
        const std::string far = outside.file(fs::path(c.name).filename().string());
        if (fs::is_directory(fs::symlink_status(path)))
            fs::remove_all(path);
        else if (fs::exists(fs::symlink_status(path)))
            fs::rename(path, far);  // the same file, now reached through the link
        fs::remove(path);
        switch (c.plant) {
            case Plant::LinkToFile:
                if (!fs::exists(far)) writeFile(far, "another program's file");
                fs::create_symlink(far, path);
                return true;
            case Plant::LinkToFolder:
                fs::create_directory_symlink(outside.file("shelf"), path);
                return true;
            case Plant::DanglingLink:
                fs::remove(far);
                fs::create_symlink(far, path);
                return true;
            case Plant::OthersFile:
                if (::geteuid() != 0) return false;
                writeFile(path, "another user's file");
                return ::chown(path.c_str(), kOtherUser, kOtherUser) == 0 &&
                       ::chmod(path.c_str(), 0400) == 0;
        }
        return false;
    }

    TempDir booksDir, target, billing, outside;
};

TEST_P(SecurityTest, NothingOutsideTheBooksIsTouched) {
    const Case& c = GetParam();
    const std::string path = fs::path(folderOf(c.place)) / c.name;
    if (!plant(c, path)) GTEST_SKIP() << "files of another user need root";
    const Tree before = treeOf(outside.path());
    const std::string planted = entryOf(path);
    const auto tables = filesEnding(booksDir.path(), ".dbf");
    const auto backups = filesEnding(target.path(), ".bak");

    const CliRun r = cli(args(c.command));

    EXPECT_TRUE(treeOf(outside.path()) == before) << "a file outside the books changed";
    if (c.stays) EXPECT_EQ(entryOf(path), planted);
    const std::string said = c.said ? c.said : fs::path(c.name).filename().string();
    if (c.outcome == Outcome::Refused) {
        EXPECT_EQ(r.rc, 1) << r.out.toStdString() << r.err.toStdString();
        EXPECT_NE(r.err.toStdString().find(said), std::string::npos) << r.err.toStdString();
        EXPECT_EQ(filesEnding(booksDir.path(), ".dbf"), tables);
        EXPECT_EQ(filesEnding(target.path(), ".bak"), backups);
    } else {
        EXPECT_EQ(r.rc, 0) << r.err.toStdString();
        if (c.said)
            EXPECT_NE(r.err.toStdString().find(said), std::string::npos) << r.err.toStdString();
    }
    const CliRun check = cli({"check", books()});
    EXPECT_EQ(check.rc, 0) << check.out.toStdString();
}

using P = Place;
using K = Plant;
using O = Outcome;

INSTANTIATE_TEST_SUITE_P(
    PlantedLinks, SecurityTest,
    ::testing::Values(
        // The books folder: every name the writers create beside the tables.
        Case{"pack", P::Books, "GSTINC1.dbf.new", K::LinkToFile, O::Refused},
        Case{"pack", P::Books, "GSTEXP1.dbf.new", K::DanglingLink, O::Refused},
        Case{"pack", P::Books, "GSTINC1.dbf.new", K::OthersFile, O::Refused},
        Case{"rebuild-indexes", P::Books, "EDate.ntx.new", K::LinkToFile, O::Refused},
        Case{"rebuild-indexes", P::Books, "GSTEXP1.cgp.new", K::LinkToFile, O::Refused},
        Case{"restore", P::Books, "ACC.restore.dbf", K::LinkToFile, O::Refused},
        Case{"restore", P::Books, "tallywick.putback.new", K::LinkToFile, O::Refused},
        Case{"restore", P::Books, "ACC.dbf.old", K::LinkToFile, O::Refused},
        Case{"undo", P::Books, "GSTINC1.restore.dbf", K::LinkToFile, O::Refused},
        Case{"lock", P::Books, "tallywick.ini.new", K::LinkToFile, O::Refused},
        Case{"archive", P::Books, "GSTINC1.dbf.own", K::LinkToFile, O::Refused},
        Case{"import-payments", P::Books, "GSTINC1.dbf.own", K::LinkToFile, O::Refused},
        // Tables, the lock file and the settings file that are links.
        Case{"pack", P::Books, "ACC.dbf", K::LinkToFile, O::Refused},
        Case{"archive", P::Books, "GSTINC1.dbf", K::LinkToFile, O::Refused},
        Case{"restore", P::Books, "GSTEXP1.dbf", K::LinkToFile, O::Refused},
        Case{"backup", P::Books, "FOLDER.dbf", K::LinkToFile, O::Refused},
        Case{"rebuild-indexes", P::Books, "EDate.ntx", K::LinkToFile, O::Refused},
        Case{"pack", P::Books, "tallywick.lock", K::LinkToFile, O::Refused},
        Case{"pack", P::Books, "tallywick.lock", K::DanglingLink, O::Refused},
        Case{"lock", P::Books, "tallywick.ini", K::LinkToFile, O::Refused},
        Case{"archive", P::Books, "RestorePoints", K::LinkToFolder, O::Refused},
        // The backup target.
        Case{"backup", P::Target, "GSTINC1.bak.new", K::LinkToFile, O::Refused},
        Case{"backup", P::Target, "ACC.bak.new", K::DanglingLink, O::Refused},
        Case{"backup", P::Target, "GSTINC1.bak.new", K::OthersFile, O::Refused},
        Case{"backup", P::Target, "GSTINC1.bak", K::LinkToFile, O::Refused},
        Case{"backup", P::Target, "FOLDER.bak.old", K::LinkToFile, O::Refused},
        Case{"restore", P::Target, "ACC.bak", K::LinkToFile, O::Refused},
        // A report saved where the user chose, beside it.
        Case{"report", P::Target, "report.txt.new", K::LinkToFile, O::Refused, "Unable to save to"},
        // RestorePoints: leftover names and points that are links, left
        // alone and named; a point's table that is a link.
        Case{"archive", P::Points, ".new 2026-01-01 10.00 Archive", K::LinkToFolder, O::Done,
             ".new 2026-01-01 10.00 Archive"},
        Case{"undo", P::Points, ".old 2026-01-01 10.00 Archive", K::LinkToFolder, O::Done,
             ".old 2026-01-01 10.00 Archive"},
        Case{"undo", P::Points, kPoint, K::LinkToFolder, O::Done, kPoint},
        Case{"archive", P::Points, "2000-01-01 10.00 Archive", K::LinkToFolder, O::Done,
             "2000-01-01 10.00 Archive"},
        Case{"undo", P::Point, "ACC.dbf", K::LinkToFile, O::Refused,
             "was changed since it was made and cannot be used"}));

// Files written in place of others keep their permissions: a private table
// stays private through pack and restore, its backup is as private, and so
// is the settings file.
TEST(PermissionsTest, FilesWrittenInPlaceOfOthersKeepTheirPermissions) {
    TempDir books, media;
    ASSERT_EQ(cli({"create-tables", q(books.path()), "--sample"}).rc, 0);
    ASSERT_EQ(cli({"lock", q(books.path()), "--off"}).rc, 0);
    auto modeOf = [](const std::string& path) {
        struct stat st {};
        return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0u;
    };
    for (const char* t : {"ACC", "ACCI", "FOLDER", "GSTEXP1", "GSTINC1"})
        ASSERT_EQ(::chmod(books.file(std::string(t) + ".dbf").c_str(), 0600), 0);
    ASSERT_EQ(::chmod(books.file("tallywick.ini").c_str(), 0640), 0);
    ::umask(022);
    struct Step {
        QStringList args;
        std::string file;
        unsigned mode;
    } steps[] = {
        {{"pack", q(books.path())}, books.file("GSTINC1.dbf"), 0600},
        {{"backup", q(books.path()), q(media.path())}, media.file("GSTINC1.bak"), 0600},
        {{"lock", q(books.path()), "--until", "2000-01-01"}, books.file("tallywick.ini"), 0640},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.args.join(" ").toStdString());
        const CliRun r = cli(s.args);
        ASSERT_EQ(r.rc, 0) << r.err.toStdString();
        EXPECT_EQ(modeOf(s.file), s.mode);
    }
    // A restore puts the backup's bytes under the live table's permissions.
    ASSERT_EQ(::chmod(media.file("ACC.bak").c_str(), 0644), 0);
    ASSERT_EQ(cli({"restore", q(books.path()), q(media.path())}).rc, 0);
    EXPECT_EQ(modeOf(books.file("ACC.dbf")), 0600u);
}

}  // namespace

namespace {

// What killed commands leave in RestorePoints (points being written or
// removed) and in a backup's folder (a backup's new files, the earlier set
// kept aside) goes with the next command that works there; of a point
// folder only the files a point holds, and never a link or what it points
// to. A backup whose switch was under way (a table's backup missing) keeps
// every file, for the user to see.
TEST(LeftoversTest, WhatKilledCommandsLeftInRestorePointsAndTheBackupFolderGoes) {
    TempDir books, media, outside;
    ASSERT_EQ(cli({"create-tables", q(books.path()), "--sample"}).rc, 0);
    ASSERT_EQ(cli({"backup", q(books.path()), q(media.path())}).rc, 0);
    const std::string points = books.file("RestorePoints");
    fs::create_directory(points);
    const std::string cutShort = points + "/.new 2026-01-01 10.00 Archive";
    const std::string removing = points + "/.old 2026-01-01 09.00 Import";
    const std::string withMore = points + "/.old 2026-01-01 08.00 Merge";
    for (const std::string& dir : {cutShort, removing, withMore}) {
        fs::create_directory(dir);
        writeFile(dir + "/ACC.dbf", "half a table");
        writeFile(dir + "/Tables.txt", "ACC.dbf 12 0\n");
    }
    writeFile(withMore + "/letter.txt", "not a point's");
    writeFile(outside.file("theirs.dbf"), "another program's file");
    fs::create_symlink(outside.file("theirs.dbf"), withMore + "/GSTINC1.dbf");
    fs::create_directory_symlink(outside.path(), points + "/.new 2026-01-01 11.00 Archive");

    const CliRun pack = cli({"pack", q(books.path())});
    ASSERT_EQ(pack.rc, 0) << pack.err.toStdString();
    EXPECT_FALSE(fs::exists(fs::symlink_status(cutShort)));
    EXPECT_FALSE(fs::exists(fs::symlink_status(removing)));
    // Only what a point holds went; the folder stays with the rest.
    EXPECT_FALSE(fs::exists(withMore + "/ACC.dbf"));
    EXPECT_EQ(readFile(withMore + "/letter.txt"), "not a point's");
    EXPECT_TRUE(fs::is_symlink(points + "/.new 2026-01-01 11.00 Archive"));
    EXPECT_EQ(readFile(outside.file("theirs.dbf")), "another program's file");
    EXPECT_NE(pack.err.indexOf("RestorePoints/.new 2026-01-01 11.00 Archive is a link"), -1)
        << pack.err.toStdString();

    struct CutShort {
        const char* what;
        std::vector<std::string> planted;  // in the backup's folder
        std::vector<std::string> removed;  // of those and the backups
        bool restores;
    } backups[] = {
        {"a backup cut short while it copied",
         {"ACC.bak.new", "GSTINC1.bak.new"},
         {"ACC.bak.new", "GSTINC1.bak.new"},
         true},
        {"a backup cut short while it removed the earlier set",
         {"FOLDER.bak.old"},
         {"FOLDER.bak.old"},
         true},
        {"a backup cut short while it switched the sets",
         {"ACC.bak.old", "ACC.bak.new"},
         {"ACC.bak"},
         false},
    };
    const std::string acc = readFile(media.file("ACC.bak"));
    for (const CutShort& c : backups) {
        SCOPED_TRACE(c.what);
        for (const std::string& name : c.planted) writeFile(media.file(name), acc);
        for (const std::string& name : c.removed)
            if (std::find(c.planted.begin(), c.planted.end(), name) == c.planted.end())
                fs::rename(media.file(name), media.file(name + ".aside"));
        const CliRun r = cli({"restore", q(books.path()), q(media.path())});
        EXPECT_EQ(r.rc, c.restores ? 0 : 1) << r.err.toStdString();
        for (const std::string& name : c.planted)
            EXPECT_EQ(fs::exists(media.file(name)), !c.restores) << name;
        for (const std::string& name : c.removed)
            if (fs::exists(media.file(name + ".aside")))
                fs::rename(media.file(name + ".aside"), media.file(name));
        for (const std::string& name : c.planted) fs::remove(media.file(name));
    }
}

}  // namespace
