// A file system held in memory for the fuzz targets: the engine reads and
// writes its tables, tags and groups here through its one door to the file
// system, so a run costs no disk I/O and leaves nothing behind.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "xbase/FileSystem.h"

namespace fuzzsupport {

class MemoryFileSystem : public xbase::FileSystem {
  public:
    // A file may not grow beyond this: a write past it fails as on a full
    // disk, so that a damaged header cannot make the engine eat the memory.
    static constexpr uint64_t kMaxFileSize = uint64_t(64) << 20;

    // Puts a file in place, replacing one of that path.
    void put(const std::string& path, std::string bytes);
    // The bytes of a file; false when there is none.
    bool get(const std::string& path, std::string* bytes) const;
    // Every path, for copying a prepared set of files into a fresh system.
    std::vector<std::string> paths() const;

    xbase::Status open(const std::string& path, xbase::OpenMode mode,
                       std::unique_ptr<xbase::File>* file) override;
    xbase::Status rename(const std::string& from, const std::string& to) override;
    xbase::Status remove(const std::string& path) override;
    bool exists(const std::string& path) override;
    xbase::Status list(const std::string& dir, std::vector<std::string>* names) override;
    xbase::Status syncDir(const std::string& dir) override;

  private:
    // Shared with the open files, so that a file renamed over or removed
    // stays readable through handles opened before, as on a POSIX system.
    std::map<std::string, std::shared_ptr<std::string>> files_;
};

}  // namespace fuzzsupport
