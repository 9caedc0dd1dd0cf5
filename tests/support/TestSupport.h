// Helpers shared by the tests: temporary folders and fixture files.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "xbase/CodeBase.h"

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

// tests/fixtures, the files the tests read, kept with the sources.
std::string fixturesDir();
// tests/fixtures/ntx-samples: sample tables and tags written by other xBase
// software (its README.md tells what each holds).
std::string samplesDir();

// The path of a fixture file (name relative to tests/fixtures, such as
// "ntx-samples/keys/EDATE.txt"). When the file is not there the running test
// fails, naming the path it looked for; the path is returned all the same.
std::string fixtureFile(const std::string& name);

// Copies a file; returns false when it fails.
bool copyFile(const std::string& from, const std::string& to);
std::string readFile(const std::string& path);
bool writeFile(const std::string& path, const std::string& bytes);
bool fileExists(const std::string& path);
// Writes text over a field (at offset in the record, past the deletion mark
// at 0) of record rec of a table, in place, as another xBase program changing
// the record would: the file keeps its size and inode, and its header (count
// and date of change) is not written. False when it fails.
bool overwriteField(const std::string& table, long rec, int offset, const std::string& text);

// Every file of a folder by name, with its bytes and time of change: two
// snapshots are equal when nothing in the folder was written.
using FolderSnapshot =
    std::map<std::string, std::pair<std::string, std::filesystem::file_time_type>>;
FolderSnapshot folderSnapshot(const std::string& dir);

// Opens the table alias in c4 with its tags and checks every tag against it:
// empty when all is well, else what is wrong ("no tags open" when it has
// none). The context's error is cleared afterwards.
std::string tagProblems(CODE4* c4, const char* alias);

}  // namespace testsupport
