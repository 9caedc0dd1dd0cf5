// What the system's file system tells of a file: its size, how many names it
// has, whether it is a regular file, and whether it changed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "support/TestSupport.h"
#include "xbase/Errors.h"
#include "xbase/FileSystem.h"

namespace {

using testsupport::TempDir;
using xbase::File;
using xbase::OpenMode;

TEST(FileSystemTest, LooksAtAFileTellItsSizeItsNamesItsKindAndItsChanges) {
    TempDir dir;
    xbase::FileSystem* fs = xbase::defaultFileSystem();
    const std::string table = dir.file("T.dbf");
    std::unique_ptr<File> f;
    ASSERT_TRUE(fs->open(table, OpenMode::Create, &f).isOk());
    const std::string bytes(1000, 'x');
    ASSERT_TRUE(f->write(0, bytes.data(), bytes.size()).isOk());
    uint64_t size = 0, links = 0;
    ASSERT_TRUE(f->size(&size).isOk());
    EXPECT_EQ(size, 1000u);  // after a write, not the figure from the opening
    std::string before, after;
    ASSERT_TRUE(f->identity(&before));
    ASSERT_TRUE(f->write(1000, "y", 1).isOk());
    ASSERT_TRUE(f->identity(&after));
    EXPECT_NE(before, after);
    ASSERT_TRUE(f->linkCount(&links).isOk());
    EXPECT_EQ(links, 1u);

    // A second name shows in the count, and a fresh opening reads the size.
    ASSERT_TRUE(fs->link(table, dir.file("point.dbf")).isOk());
    ASSERT_TRUE(f->linkCount(&links).isOk());
    EXPECT_EQ(links, 2u);
    std::unique_ptr<File> g;
    ASSERT_TRUE(fs->open(table, OpenMode::ReadWrite, &g).isOk());
    ASSERT_TRUE(g->size(&size).isOk());
    EXPECT_EQ(size, 1001u);

    // Only a regular file is one.
    ASSERT_EQ(::mkdir(dir.file("D.dbf").c_str(), 0755), 0);
    struct Case {
        std::string path;
        bool exists;
    };
    const Case cases[] = {{table, true},
                          {dir.file("point.dbf"), true},
                          {dir.file("D.dbf"), false},
                          {dir.file("none.dbf"), false},
                          {"", false}};
    for (const Case& c : cases) EXPECT_EQ(fs->exists(c.path), c.exists) << "'" << c.path << "'";
    std::unique_ptr<File> folder;
    const xbase::Status s = fs->open(dir.file("D.dbf"), OpenMode::Read, &folder);
    EXPECT_EQ(s.code(), XB_ERR_OPEN);
    EXPECT_NE(s.message().find("is not a regular file"), std::string::npos) << s.message();
}

}  // namespace

namespace {

std::string contents(const std::string& path) {
    std::string out;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buffer[256];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
        std::fclose(f);
    }
    return out;
}

void put(const std::string& path, const std::string& bytes, mode_t mode = 0644) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

mode_t permissions(const std::string& path) {
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st.st_mode & 07777;
}

}  // namespace

// Nothing is ever written through a link planted at a name the program
// writes, and a file written in place of another is no more readable than it.
TEST(FileSystemTest, WritesNeverGoThroughALinkAndKeepTheFilesPermissions) {
    TempDir dir;
    xbase::FileSystem* fs = xbase::defaultFileSystem();
    const std::string outside = dir.file("outside.txt");
    put(outside, "not the books");
    const std::string planted = dir.file("T.dbf.new");
    ASSERT_EQ(::symlink(outside.c_str(), planted.c_str()), 0);

    // Every way of writing a file refuses the link, naming it.
    std::unique_ptr<File> f;
    for (OpenMode mode : {OpenMode::Create, OpenMode::ReadWrite, OpenMode::OpenOrCreate}) {
        const xbase::Status s = fs->open(planted, mode, &f);
        EXPECT_FALSE(s.isOk());
        EXPECT_NE(s.message().find(planted + " is a link"), std::string::npos) << s.message();
    }
    const std::string table = dir.file("T.dbf");
    put(table, "table", 0600);
    EXPECT_FALSE(fs->copyFile(table, planted).isOk());
    EXPECT_FALSE(xbase::writeWholeFile(fs, dir.file("T.dbf"), "new").isOk());
    EXPECT_EQ(contents(outside), "not the books");
    EXPECT_EQ(fs->kind(planted), xbase::EntryKind::Link);
    EXPECT_EQ(contents(table), "table");

    // A link is no source of a copy or a second name either; reading follows it.
    const std::string linkedTable = dir.file("L.dbf");
    ASSERT_EQ(::symlink(outside.c_str(), linkedTable.c_str()), 0);
    EXPECT_FALSE(fs->copyFile(linkedTable, dir.file("L.bak")).isOk());
    EXPECT_FALSE(fs->link(linkedTable, dir.file("L.point")).isOk());
    EXPECT_EQ(fs->kind(dir.file("L.bak")), xbase::EntryKind::Missing);
    EXPECT_EQ(fs->kind(dir.file("L.point")), xbase::EntryKind::Missing);
    EXPECT_TRUE(fs->open(linkedTable, OpenMode::Read, &f).isOk());

    // A regular file left at a new file's name goes; the new one is made.
    const std::string left = dir.file("U.dbf.new");
    put(left, "left over");
    ASSERT_TRUE(fs->open(left, OpenMode::Create, &f).isOk());
    uint64_t size = 1;
    ASSERT_TRUE(f->size(&size).isOk());
    EXPECT_EQ(size, 0u);
    f.reset();

    // Rewriting and copying keep the permissions of the original.
    ASSERT_EQ(::unlink(planted.c_str()), 0);
    ASSERT_TRUE(xbase::writeWholeFile(fs, table, "rewritten").isOk());
    EXPECT_EQ(contents(table), "rewritten");
    EXPECT_EQ(permissions(table), 0600u);
    ASSERT_TRUE(fs->copyFile(table, dir.file("T.bak")).isOk());
    EXPECT_EQ(permissions(dir.file("T.bak")), 0600u);

    // Folders: made private, removed only when they are folders.
    const std::string points = dir.file("Points");
    ASSERT_TRUE(fs->makeFolder(points).isOk());
    EXPECT_TRUE(fs->makeFolder(points).isOk());
    EXPECT_EQ(permissions(points), 0700u);
    const std::string linkedFolder = dir.file("Elsewhere");
    ASSERT_EQ(::symlink(points.c_str(), linkedFolder.c_str()), 0);
    EXPECT_FALSE(fs->makeFolder(linkedFolder).isOk());
    EXPECT_FALSE(fs->removeFolder(linkedFolder).isOk());
    EXPECT_EQ(fs->kind(linkedFolder), xbase::EntryKind::Link);
    EXPECT_TRUE(fs->removeFolder(points).isOk());
    EXPECT_EQ(fs->kind(points), xbase::EntryKind::Missing);
    EXPECT_TRUE(fs->removeFolder(points).isOk());
}
