// What the system's file system tells of a file: its size, how many names it
// has, whether it is a regular file, and whether it changed.
#include <gtest/gtest.h>
#include <sys/stat.h>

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
    const Case cases[] = {{table, true}, {dir.file("point.dbf"), true}, {dir.file("D.dbf"), false},
                          {dir.file("none.dbf"), false}, {"", false}};
    for (const Case& c : cases) EXPECT_EQ(fs->exists(c.path), c.exists) << "'" << c.path << "'";
    std::unique_ptr<File> folder;
    const xbase::Status s = fs->open(dir.file("D.dbf"), OpenMode::Read, &folder);
    EXPECT_EQ(s.code(), XB_ERR_OPEN);
    EXPECT_NE(s.message().find("is not a regular file"), std::string::npos) << s.message();
}

}  // namespace
