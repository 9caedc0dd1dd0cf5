// Helpers shared by the tests: temporary folders and fixture files.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

// A fresh folder under the system's temporary folder, removed with its
// contents when the object goes (unless TALLYWICK_KEEP_TMP is set).
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

// The folder of the sample tables and tags written by other xBase tools.
std::string samplesDir();
std::string fixturesDir();

// Copies a file; returns false when it fails.
bool copyFile(const std::string& from, const std::string& to);
std::string readFile(const std::string& path);
bool writeFile(const std::string& path, const std::string& bytes);
bool fileExists(const std::string& path);

}  // namespace testsupport
