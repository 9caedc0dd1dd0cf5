/*
 * Implements the engine's file-system interface over a map from path to a shared byte string. open
 * returns a MemoryFile that holds the same shared_ptr as the map. Writes through any handle are
 * therefore seen by get and by other handles of that path, while put, rename and remove only
 * change which buffer a path points to. Writes and truncation are capped at kMaxFileSize. Sync and
 * lock do nothing.
 */
#include "MemoryFileSystem.h"

#include <algorithm>
#include <cstring>

#include "xbase/Errors.h"

namespace fuzzsupport {

namespace {

// A handle on one file's buffer. Whether it may write is fixed at open from the mode.
class MemoryFile : public xbase::File {
  public:
    MemoryFile(std::shared_ptr<std::string> data, std::string path, bool writable)
        : data_(std::move(data)), path_(std::move(path)), writable_(writable) {}

    xbase::Status read(uint64_t offset, void* buffer, size_t n, size_t* got) override {
        *got = 0;
        // Reading at or past the end is no error: the call returns ok with got 0, as a read at end
        // of file would.
        if (offset >= data_->size()) return xbase::Status::ok();
        // take is the smaller of n and the bytes left. For example, 100 bytes asked for at offset
        // 90 of a 120-byte file gives 30.
        size_t take = std::min<uint64_t>(n, data_->size() - offset);
        std::memcpy(buffer, data_->data() + offset, take);
        *got = take;
        return xbase::Status::ok();
    }

    xbase::Status write(uint64_t offset, const void* data, size_t n) override {
        if (!writable_) return xbase::Status::error(XB_ERR_WRITE, "write " + path_ + ": read-only");
        // The cap is tested in two steps so that offset + n is never formed when it could pass the
        // cap or wrap around. For example, offset equal to the cap with n = 1 fails on the second
        // test.
        if (offset > MemoryFileSystem::kMaxFileSize || n > MemoryFileSystem::kMaxFileSize - offset)
            return xbase::Status::error(XB_ERR_WRITE, "write " + path_ + ": disk full");
        // A zero-length write returns before the resize, so it never lengthens a file, even at an
        // offset past its end.
        if (n == 0) return xbase::Status::ok();
        // A write past the end grows the file and fills any gap before offset with zero bytes.
        if (offset + n > data_->size()) data_->resize(static_cast<size_t>(offset + n), '\0');
        std::memcpy(&(*data_)[static_cast<size_t>(offset)], data, n);
        return xbase::Status::ok();
    }

    xbase::Status size(uint64_t* size) override {
        *size = data_->size();
        return xbase::Status::ok();
    }

    xbase::Status truncate(uint64_t size) override {
        if (!writable_)
            return xbase::Status::error(XB_ERR_WRITE, "truncate " + path_ + ": read-only");
        if (size > MemoryFileSystem::kMaxFileSize)
            return xbase::Status::error(XB_ERR_WRITE, "truncate " + path_ + ": disk full");
        // Truncation can also lengthen the file, padding it with zero bytes.
        data_->resize(static_cast<size_t>(size), '\0');
        return xbase::Status::ok();
    }

    xbase::Status sync() override { return xbase::Status::ok(); }
    xbase::Status lock(bool) override { return xbase::Status::ok(); }
    const std::string& path() const override { return path_; }

  private:
    std::shared_ptr<std::string> data_;
    std::string path_;
    bool writable_;
};

}  // namespace

// Each put stores a new buffer, so handles opened before it keep reading the old bytes.
void MemoryFileSystem::put(const std::string& path, std::string bytes) {
    files_[path] = std::make_shared<std::string>(std::move(bytes));
}

// Copies the bytes out, so the caller's string is independent of the file.
bool MemoryFileSystem::get(const std::string& path, std::string* bytes) const {
    auto it = files_.find(path);
    if (it == files_.end()) return false;
    *bytes = *it->second;
    return true;
}

std::vector<std::string> MemoryFileSystem::paths() const {
    std::vector<std::string> out;
    for (const auto& f : files_) out.push_back(f.first);
    return out;
}

xbase::Status MemoryFileSystem::open(const std::string& path, xbase::OpenMode mode,
                                     std::unique_ptr<xbase::File>* file) {
    auto it = files_.find(path);
    if (mode == xbase::OpenMode::Create) {
        // Like O_TRUNC: an existing file is emptied, and handles to it see that.
        if (it == files_.end()) {
            it = files_.emplace(path, std::make_shared<std::string>()).first;
        } else {
            it->second->clear();
        }
    } else if (it == files_.end()) {
        return xbase::Status::error(XB_ERR_OPEN, "open " + path + ": no such file");
    }
    *file = std::make_unique<MemoryFile>(it->second, path, mode != xbase::OpenMode::Read);
    return xbase::Status::ok();
}

xbase::Status MemoryFileSystem::rename(const std::string& from, const std::string& to) {
    auto it = files_.find(from);
    if (it == files_.end())
        return xbase::Status::error(XB_ERR_WRITE, "rename " + from + ": no such file");
    // The same buffer moves to the new name and replaces any file stored there. A handle still
    // open on the replaced file keeps its own bytes.
    std::shared_ptr<std::string> data = it->second;
    files_.erase(it);
    files_[to] = std::move(data);
    return xbase::Status::ok();
}

xbase::Status MemoryFileSystem::remove(const std::string& path) {
    // Removing a path that is not there is not an error.
    files_.erase(path);
    return xbase::Status::ok();
}

bool MemoryFileSystem::exists(const std::string& path) {
    return files_.count(path) != 0;
}

// Lists the files whose dirName equals dir, by their baseName, in the map's sorted path order. Any
// previous contents of names are cleared first.
xbase::Status MemoryFileSystem::list(const std::string& dir, std::vector<std::string>* names) {
    names->clear();
    for (const auto& f : files_)
        if (xbase::dirName(f.first) == dir) names->push_back(xbase::baseName(f.first));
    return xbase::Status::ok();
}

xbase::Status MemoryFileSystem::syncDir(const std::string&) {
    return xbase::Status::ok();
}

}  // namespace fuzzsupport
