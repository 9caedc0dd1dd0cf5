/*
 * Wraps the default xbase file system so tests can make disk operations fail on cue. Reads,
 * listings and queries pass straight through, while every operation that changes the disk first
 * asks shouldFail, which counts attempts and turns on failure after a countdown, or always fails
 * on a read-only disk. Writes that grow a file also draw on a free-space budget and record each
 * growth. Each file that open returns is wrapped in a FaultyFile holding a pointer back to this
 * system, so the system must outlive every file it opened.
 */
#include "FaultyFileSystem.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "xbase/Errors.h"

namespace testsupport {

namespace {

class FaultyFile : public xbase::File {
  public:
    FaultyFile(FaultyFileSystem* fs, std::unique_ptr<xbase::File> real, bool readOnly)
        : fs_(fs), real_(std::move(real)), readOnly_(readOnly) {}
    xbase::Status read(uint64_t offset, void* buffer, size_t n, size_t* got) override {
        return real_->read(offset, buffer, n, got);
    }
    xbase::Status write(uint64_t offset, const void* data, size_t n) override {
        if (fs_->shouldFail()) return fs_->refuse("write " + path());
        // The refusal check comes before the size lookup, so a refused write draws no space; the
        // current size shows how far this write grows the file.
        uint64_t size = 0;
        if (xbase::Status s = real_->size(&size); !s.isOk()) return s;
        if (!fs_->takeSpace(size, offset, n))
            return fs_->fail("write " + path() + ": " + std::strerror(ENOSPC));
        return real_->write(offset, data, n);
    }
    xbase::Status size(uint64_t* size) override { return real_->size(size); }
    xbase::Status truncate(uint64_t size) override {
        if (fs_->shouldFail()) return fs_->refuse("truncate " + path());
        return real_->truncate(size);
    }
    xbase::Status sync() override {
        if (fs_->shouldFail()) return fs_->refuse("sync " + path());
        return real_->sync();
    }
    // Opened for reading behind the engine's back: the system takes only a reader's lock.
    xbase::Status lock(bool exclusive) override { return real_->lock(exclusive && !readOnly_); }
    xbase::Status lockWriter() override {
        // A file turned read-only was really opened for reading, so it can hold only a shared
        // lock.
        return readOnly_ ? real_->lock(false) : real_->lockWriter();
    }
    xbase::Status lockWhole() override { return real_->lockWhole(); }
    const std::string& path() const override { return real_->path(); }
    xbase::Status linkCount(uint64_t* links) override { return real_->linkCount(links); }
    xbase::Status setMode(unsigned mode) override {
        if (fs_->shouldFail()) return fs_->refuse("set the permissions of " + path());
        return real_->setMode(mode);
    }

  private:
    FaultyFileSystem* fs_;
    std::unique_ptr<xbase::File> real_;
    bool readOnly_;
};

}  // namespace

xbase::Status FaultyFileSystem::fail(std::string message) {
    // Every failure, refused or out of space, is kept as lastFailure_ and reported as a write
    // error.
    lastFailure_ = message;
    return xbase::Status::error(XB_ERR_WRITE, std::move(message));
}

xbase::Status FaultyFileSystem::refuse(const std::string& what) {
    return fail(what + ": refused by the test file system");
}

FaultyFileSystem::FaultyFileSystem() : real_(xbase::defaultFileSystem()) {}

bool FaultyFileSystem::shouldFail() {
    // writes_ counts every attempt, failed ones included. With countdown_ 3, calls one and two
    // pass and call three fails and sets failing_; from then on sticky_ decides whether later
    // calls fail. A countdown of 0 never triggers.
    ++writes_;
    if (readOnly_) return true;
    if (failing_) return sticky_;
    if (countdown_ > 0 && --countdown_ == 0) {
        failing_ = true;
        return true;
    }
    return false;
}

bool FaultyFileSystem::takeSpace(uint64_t size, uint64_t offset, size_t n) {
    const uint64_t end = offset + n;
    // Example: size 100, offset 90, n 20 gives end 110 and growth 10; free_ 5 refuses it, while
    // free_ 15 leaves 5 and records 10. A negative free_ means no limit.
    if (end <= size) return true;
    const auto growth = static_cast<long long>(end - size);
    if (free_ >= 0 && growth > free_) return false;
    if (free_ >= 0) free_ -= growth;
    growths_.push_back(growth);
    return true;
}

xbase::Status FaultyFileSystem::open(const std::string& path, xbase::OpenMode mode,
                                     std::unique_ptr<xbase::File>* file) {
    // Only creating consults shouldFail, so opening an existing file never advances the countdown.
    if (mode == xbase::OpenMode::Create && shouldFail()) return refuse("create " + path);
    // A path whose ending matches unopenable_, ignoring case, is refused in any mode without being
    // counted.
    if (!unopenable_.empty() && path.size() >= unopenable_.size()) {
        const std::string end = path.substr(path.size() - unopenable_.size());
        if (std::equal(end.begin(), end.end(), unopenable_.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) ==
                       std::tolower(static_cast<unsigned char>(b));
            }))
            return refuse("open " + path);
    }
    // A create on a read-only disk has already failed above, so only read-write opens are turned
    // into read-only ones here.
    const bool readOnly = mode == xbase::OpenMode::ReadWrite && readOnly_;
    // A read-only disk still lets the file be opened for reading.
    if (readOnly) mode = xbase::OpenMode::Read;
    std::unique_ptr<xbase::File> real;
    xbase::Status s = real_->open(path, mode, &real);
    if (!s.isOk()) return s;
    *file = std::make_unique<FaultyFile>(this, std::move(real), readOnly);
    return s;
}

xbase::Status FaultyFileSystem::rename(const std::string& from, const std::string& to) {
    if (shouldFail()) return refuse("rename " + from);
    return real_->rename(from, to);
}

xbase::Status FaultyFileSystem::remove(const std::string& path) {
    if (shouldFail()) return refuse("remove " + path);
    return real_->remove(path);
}

bool FaultyFileSystem::exists(const std::string& path) {
    return real_->exists(path);
}

bool FaultyFileSystem::plainFile(const std::string& path) {
    return real_->plainFile(path);
}

bool FaultyFileSystem::ownFile(const std::string& path) {
    return real_->ownFile(path);
}

xbase::EntryKind FaultyFileSystem::kind(const std::string& path) {
    return real_->kind(path);
}

xbase::Status FaultyFileSystem::makeFolder(const std::string& path) {
    if (shouldFail()) return refuse("make the folder " + path);
    return real_->makeFolder(path);
}

xbase::Status FaultyFileSystem::removeFolder(const std::string& path) {
    if (shouldFail()) return refuse("remove the folder " + path);
    return real_->removeFolder(path);
}

xbase::Status FaultyFileSystem::list(const std::string& dir, std::vector<std::string>* names) {
    return real_->list(dir, names);
}

xbase::Status FaultyFileSystem::syncDir(const std::string& dir) {
    if (shouldFail()) return refuse("sync " + dir);
    return real_->syncDir(dir);
}

xbase::Status FaultyFileSystem::link(const std::string& from, const std::string& to) {
    // noLinks_ refuses before shouldFail, so those refusals do not advance the countdown.
    if (noLinks_) return refuse("link " + from);
    if (shouldFail()) return refuse("link " + from);
    return real_->link(from, to);
}

xbase::Status FaultyFileSystem::figures(const std::string& path, xbase::FileFigures* out) {
    xbase::Status s = real_->figures(path, out);
    // Times, device and inode are zeroed even when the real call failed, so code comparing them
    // sees every file alike.
    if (hideTimes_) {
        out->modifiedNs = 0;
        out->device = out->inode = 0;
    }
    return s;
}

}  // namespace testsupport
