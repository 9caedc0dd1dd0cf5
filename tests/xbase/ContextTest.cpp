// Engine contexts side by side: what each one's closes leave for later (a
// group still OPEN, the pages of its tags) is its own, and goes with its end.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "support/TestSupport.h"
#include "xbase/CodeBase.h"
#include "xbase/FileSystem.h"

namespace {

using testsupport::readFile;
using testsupport::TempDir;

// The real file system, counting the files open in each folder: what the
// engine still holds there.
class OpenFiles : public xbase::FileSystem {
  public:
    int openIn(const std::string& dir) const {
        auto it = open_.find(dir);
        return it == open_.end() ? 0 : it->second;
    }

    xbase::Status open(const std::string& path, xbase::OpenMode mode,
                       std::unique_ptr<xbase::File>* file) override {
        std::unique_ptr<xbase::File> real;
        xbase::Status s = real_->open(path, mode, &real);
        if (s.isOk())
            *file = std::make_unique<Counted>(&open_[xbase::dirName(path)], std::move(real));
        return s;
    }
    xbase::Status rename(const std::string& from, const std::string& to) override {
        return real_->rename(from, to);
    }
    xbase::Status remove(const std::string& path) override { return real_->remove(path); }
    bool exists(const std::string& path) override { return real_->exists(path); }
    bool plainFile(const std::string& path) override { return real_->plainFile(path); }
    xbase::Status list(const std::string& dir, std::vector<std::string>* names) override {
        return real_->list(dir, names);
    }
    xbase::Status syncDir(const std::string& dir) override { return real_->syncDir(dir); }
    xbase::Status figures(const std::string& path, xbase::FileFigures* out) override {
        return real_->figures(path, out);
    }

  private:
    class Counted : public xbase::File {
      public:
        Counted(int* count, std::unique_ptr<xbase::File> real)
            : count_(count), real_(std::move(real)) {
            ++*count_;
        }
        ~Counted() override { --*count_; }
        xbase::Status read(uint64_t offset, void* buffer, size_t n, size_t* got) override {
            return real_->read(offset, buffer, n, got);
        }
        xbase::Status write(uint64_t offset, const void* data, size_t n) override {
            return real_->write(offset, data, n);
        }
        xbase::Status size(uint64_t* size) override { return real_->size(size); }
        xbase::Status truncate(uint64_t size) override { return real_->truncate(size); }
        xbase::Status sync() override { return real_->sync(); }
        xbase::Status lock(bool exclusive) override { return real_->lock(exclusive); }
        xbase::Status lockWriter() override { return real_->lockWriter(); }
        xbase::Status lockWhole() override { return real_->lockWhole(); }
        const std::string& path() const override { return real_->path(); }
        bool identity(std::string* id) override { return real_->identity(id); }
        xbase::Status linkCount(uint64_t* links) override { return real_->linkCount(links); }
        xbase::Status setMode(unsigned mode) override { return real_->setMode(mode); }

      private:
        int* count_;
        std::unique_ptr<xbase::File> real_;
    };

    xbase::FileSystem* real_ = xbase::defaultFileSystem();
    std::map<std::string, int> open_;
};

const FIELD4INFO kFields[] = {{"ACCNO", 'N', 4, 0}, {"PAYTO", 'C', 20, 0}, {nullptr, 0, 0, 0}};
const TAG4INFO kTags[] = {{"Acc", "ACCNO", ".NOT. DELETED()", 0, 0},
                          {"Payee", "PAYTO", ".NOT. DELETED()", 0, 0},
                          {nullptr, nullptr, nullptr, 0, 0}};
const TAG4INFO kNameTags[] = {{"Name", "PAYTO", "", 0, 0}, {nullptr, nullptr, nullptr, 0, 0}};

std::string groupState(const TempDir& dir) {
    return readFile(dir.file("EXP.cgp")).substr(10, 12);
}

void appendOne(DATA4* d, int acc, const char* payee) {
    ASSERT_EQ(d4appendBlank(d), 0);
    ASSERT_EQ(f4assignInt(d4field(d, "ACCNO"), acc), 0);
    ASSERT_EQ(f4assign(d4field(d, "PAYTO"), payee), 0);
}

// A table of two records with tags, read through one of them and closed:
// its close keeps the tags' pages, with no change pending.
void readThroughATag(CODE4* c4, const char* name) {
    DATA4* d = d4create(c4, name, kFields);
    ASSERT_NE(d, nullptr) << code4errorText(c4);
    appendOne(d, 7, "one");
    appendOne(d, 8, "two");
    ASSERT_EQ(i4create(d, nullptr, kNameTags), 0) << code4errorText(c4);
    ASSERT_EQ(d4close(d), 0);
    d = d4open(c4, name);
    ASSERT_NE(d, nullptr) << code4errorText(c4);
    d4tagSelect(d, d4tag(d, "NAME"));
    ASSERT_EQ(d4top(d), 0);
    ASSERT_EQ(d4close(d), 0);
}

// Two contexts, each on its own folder with tables of the same names: the
// end of one finishes its own pending work and lets go of every file it
// kept, and leaves the other's alone, which goes on with its tables.
TEST(EngineContextTest, EachContextFinishesAndLetsGoOfItsOwnWorkOnly) {
    TempDir folderA, folderB;
    OpenFiles files;
    struct Books {
        TempDir& dir;
        int acc;
        CODE4* c4 = nullptr;
    } books[] = {{folderA, 1}, {folderB, 2}};
    for (Books& b : books) {
        b.c4 = code4initP();
        ASSERT_EQ(code4fileSystem(b.c4, &files), 0);
        code4directory(b.c4, b.dir.path());
        DATA4* d = d4create(b.c4, "EXP", kFields);
        ASSERT_NE(d, nullptr) << code4errorText(b.c4);
        ASSERT_EQ(i4create(d, nullptr, kTags), 0) << code4errorText(b.c4);
        ASSERT_EQ(d4close(d), 0);
        // Saves: each close leaves the group OPEN and keeps the tags' pages,
        // and the next open takes them over.
        for (const char* payee : {"first", "second"}) {
            d = d4open(b.c4, "EXP");
            ASSERT_NE(d, nullptr) << code4errorText(b.c4);
            appendOne(d, b.acc, payee);
            ASSERT_EQ(d4close(d), 0);
        }
        EXPECT_EQ(groupState(b.dir), "STATE OPEN  ");
        readThroughATag(b.c4, "NAMES");
        EXPECT_GT(files.openIn(b.dir.path()), 0);
    }

    ASSERT_EQ(code4initUndoP(books[0].c4), 0);
    EXPECT_EQ(groupState(folderA), "STATE CLEAN ");
    EXPECT_EQ(files.openIn(folderA.path()), 0);
    EXPECT_EQ(groupState(folderB), "STATE OPEN  ");
    EXPECT_GT(files.openIn(folderB.path()), 0);

    CODE4* c4 = books[1].c4;
    DATA4* d = d4open(c4, "EXP");
    ASSERT_NE(d, nullptr) << code4errorText(c4);
    appendOne(d, 2, "third");
    EXPECT_EQ(d4recCountDo(d), 3);
    std::string report;
    EXPECT_EQ(d4check(d, &report), 0) << report;
    ASSERT_EQ(d4close(d), 0);
    d = d4open(c4, "NAMES");
    ASSERT_NE(d, nullptr) << code4errorText(c4);
    EXPECT_EQ(d4check(d, &report), 0) << report;
    ASSERT_EQ(d4close(d), 0);
    ASSERT_EQ(code4initUndoP(c4), 0);
    EXPECT_EQ(groupState(folderB), "STATE CLEAN ");
    EXPECT_EQ(files.openIn(folderB.path()), 0);

    // Each folder holds its own records, whole.
    for (Books& b : books) {
        CODE4* reader = code4initP();
        code4directory(reader, b.dir.path());
        d = d4open(reader, "EXP");
        ASSERT_NE(d, nullptr) << code4errorText(reader);
        EXPECT_EQ(d4recCountDo(d), b.acc == 1 ? 2 : 3);
        d4tagSelect(d, d4tag(d, "ACC"));
        for (int rc = d4top(d); rc == 0; rc = d4skip(d, 1))
            EXPECT_EQ(f4int(d4field(d, "ACCNO")), b.acc);
        EXPECT_EQ(d4check(d, &report), 0) << report;
        EXPECT_EQ(code4initUndoP(reader), 0);
    }
}

}  // namespace
