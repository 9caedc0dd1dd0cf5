// Helpers of the backup tests: a backup disk with little room (or none to
// write at all), questions answered from a script, and the table files of a
// folder by name.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <cerrno>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/safety/Backup.h"
#include "support/TestSupport.h"
#include "xbase/CodeBase.h"
#include "xbase/Errors.h"
#include "xbase/FileSystem.h"

namespace backuptest {

const char* const kAliases[] = {"ACC", "ACCI", "FOLDER", "GSTEXP1", "GSTINC1"};

// The disk of one folder, as the system reports its faults: writes there
// fail with "No space left on device" once `room` bytes have been written,
// and with "Read-only file system" everything that would change it while it
// is write protected. Installed as the engine's file system while it lives.
class SmallDisk : public xbase::FileSystem {
  public:
    explicit SmallDisk(const std::string& dir) : dir_(dir), real_(xbase::defaultFileSystem()) {
        xbase::setDefaultFileSystem(this);
    }
    ~SmallDisk() override { xbase::setDefaultFileSystem(nullptr); }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    long long room = -1;  // bytes that still fit; -1 = any number
    bool writeProtected = false;

    xbase::Status open(const std::string& path, xbase::OpenMode mode,
                       std::unique_ptr<xbase::File>* file) override {
        if (mode != xbase::OpenMode::Read && onDisk(path) && writeProtected)
            return fault("open", path, EROFS);
        std::unique_ptr<xbase::File> real;
        xbase::Status s = real_->open(path, mode, &real);
        if (!s.isOk()) return s;
        if (!onDisk(path)) {
            *file = std::move(real);
            return s;
        }
        *file = std::make_unique<DiskFile>(this, std::move(real));
        return s;
    }
    xbase::Status rename(const std::string& from, const std::string& to) override {
        if (onDisk(to) && writeProtected) return fault("rename", to, EROFS);
        return real_->rename(from, to);
    }
    xbase::Status remove(const std::string& path) override {
        if (onDisk(path) && writeProtected) return fault("remove", path, EROFS);
        return real_->remove(path);
    }
    bool exists(const std::string& path) override { return real_->exists(path); }
    bool plainFile(const std::string& path) override { return real_->plainFile(path); }
    bool ownFile(const std::string& path) override { return real_->ownFile(path); }
    xbase::EntryKind kind(const std::string& path) override { return real_->kind(path); }
    xbase::Status makeFolder(const std::string& path) override {
        if (onDisk(path) && writeProtected) return fault("mkdir", path, EROFS);
        return real_->makeFolder(path);
    }
    xbase::Status removeFolder(const std::string& path) override {
        if (onDisk(path) && writeProtected) return fault("rmdir", path, EROFS);
        return real_->removeFolder(path);
    }
    xbase::Status list(const std::string& dir, std::vector<std::string>* names) override {
        return real_->list(dir, names);
    }
    xbase::Status syncDir(const std::string& dir) override { return real_->syncDir(dir); }

  private:
    class DiskFile : public xbase::File {
      public:
        DiskFile(SmallDisk* disk, std::unique_ptr<xbase::File> real)
            : disk_(disk), real_(std::move(real)) {}
        xbase::Status read(uint64_t offset, void* buffer, size_t n, size_t* got) override {
            return real_->read(offset, buffer, n, got);
        }
        xbase::Status write(uint64_t offset, const void* data, size_t n) override {
            if (disk_->room >= 0) {
                if (static_cast<long long>(n) > disk_->room) {
                    disk_->room = 0;
                    return fault("write", path(), ENOSPC);
                }
                disk_->room -= static_cast<long long>(n);
            }
            return real_->write(offset, data, n);
        }
        xbase::Status size(uint64_t* size) override { return real_->size(size); }
        xbase::Status truncate(uint64_t size) override { return real_->truncate(size); }
        xbase::Status sync() override { return real_->sync(); }
        xbase::Status lock(bool exclusive) override { return real_->lock(exclusive); }
        xbase::Status lockWhole() override { return real_->lockWhole(); }
        xbase::Status setMode(unsigned mode) override { return real_->setMode(mode); }
        const std::string& path() const override { return real_->path(); }

      private:
        SmallDisk* disk_;
        std::unique_ptr<xbase::File> real_;
    };

    static xbase::Status fault(const char* what, const std::string& path, int error) {
        return xbase::Status::error(XB_ERR_WRITE,
                                    std::string(what) + " " + path + ": " + std::strerror(error));
    }
    bool onDisk(const std::string& path) const { return xbase::dirName(path) == dir_; }

    std::string dir_;
    xbase::FileSystem* real_;
};

// Questions answered from a script; one nobody expected fails the test.
class ScriptedQuestions : public CopyQuestions {
  public:
    struct Asked {
        std::string what;  // "diskFull ACC.bak", "writeProtected", ...
        std::function<bool()> answer;
    };
    ~ScriptedQuestions() override {
        for (const Asked& a : expected_) ADD_FAILURE() << "not asked: " << a.what;
    }
    // The next question must be `what`; answer runs (it may change the disk) and answers it.
    void expect(const std::string& what, std::function<bool()> answer) {
        expected_.push_back({what, std::move(answer)});
    }
    void expect(const std::string& what, bool answer) {
        expect(what, [answer] { return answer; });
    }

    bool diskFull(const QString& file) override { return ask("diskFull " + file.toStdString()); }
    bool writeProtected() override { return ask("writeProtected"); }
    bool insertDisk(const QString& file) override {
        return ask("insertDisk " + file.toStdString());
    }
    void notFound(const QString& source) override { ask("notFound " + source.toStdString()); }

    std::vector<std::string> asked;

  private:
    bool ask(const std::string& what) {
        asked.push_back(what);
        if (expected_.empty()) {
            ADD_FAILURE() << "unexpected question: " << what;
            return false;
        }
        Asked next = expected_.front();
        expected_.pop_front();
        EXPECT_EQ(next.what, what);
        return next.answer();
    }
    std::deque<Asked> expected_;
};

// The files of a folder whose names end with ext ("dbf", "bak"), by name,
// with their bytes.
inline std::map<std::string, std::string> filesOf(const std::string& dir, const std::string& ext) {
    std::map<std::string, std::string> files;
    for (const auto& [name, entry] : testsupport::folderSnapshot(dir)) {
        if (name.size() > ext.size() + 1 &&
            name.compare(name.size() - ext.size(), ext.size(), ext) == 0 &&
            name[name.size() - ext.size() - 1] == '.')
            files[name] = entry.first;
    }
    return files;
}

// Adds a folder record (and its keys) to the FOLDER table of dir with an
// engine context of its own, so that the table differs from any earlier copy.
inline void addFolder(const std::string& dir, int number, const char* name) {
    CODE4* c4 = code4initP();
    code4directory(c4, dir);
    DATA4* d = d4open(c4, "FOLDER");
    ASSERT_NE(d, nullptr) << code4errorText(c4);
    ASSERT_EQ(d4appendBlank(d), 0);
    ASSERT_EQ(f4assignInt(d4field(d, "FOLNO"), number), 0);
    ASSERT_EQ(f4assign(d4field(d, "FOLNAME"), name), 0);
    ASSERT_EQ(code4initUndoP(c4), 0);
}

// Sets OnRemovableMedia's answer for as long as it lives.
struct RemovableMedia {
    explicit RemovableMedia(bool removable) {
        SetRemovableMediaRule([removable](const QString&) { return removable; });
    }
    ~RemovableMedia() { SetRemovableMediaRule({}); }
};

}  // namespace backuptest
