// A file system for tests that passes everything to the real one until told
// to fail: refuse every write, or fail the Nth write-like call.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "xbase/FileSystem.h"

namespace testsupport {

class FaultyFileSystem : public xbase::FileSystem {
  public:
    FaultyFileSystem();

    // Every write, truncate, create, rename and remove fails (a read-only disk).
    void setReadOnly(bool on) { readOnly_ = on; }
    // The nth write-like call from now on (1 = the next) fails, and every
    // later one too when sticky (a full disk); 0 = never.
    void failAfter(long n, bool sticky = true) {
        countdown_ = n;
        sticky_ = sticky;
        failing_ = false;
    }
    // A file whose name ends with this text (case ignored) no longer opens;
    // empty = every file opens.
    void refuseOpening(std::string nameEnd) { unopenable_ = std::move(nameEnd); }
    // Links fail as on a file system that gives a file one name only.
    void refuseLinks(bool on) { noLinks_ = on; }
    // Files' figures tell no time of change and no identity (all 0), as the
    // power-cut file system's do: an index group's stamp is then what the
    // headers give, and a file written again with the bytes it had, or a
    // folder put back from an image, still matches it. For tests of damaged
    // files, which must reach the damage and not stop at the stamp.
    void hideTimes(bool on) { hideTimes_ = on; }
    // Write-like calls seen so far.
    long writeCalls() const { return writes_; }
    // A disk with room for n more bytes: a write that would make its file
    // grow past that room fails as the system fails it ("No space left on
    // device"); writes within a file's length, renames, removals and syncs
    // go on, as on a real full disk. Negative: room without end (the default).
    void setFreeSpace(long long n) { free_ = n; }
    // How many bytes each write that grew a file took, in order, since the
    // object was made: the levels of free space at which a change fails anew.
    const std::vector<long long>& growths() const { return growths_; }
    // Called by the files before a write of n bytes at offset into a file of
    // size bytes; true = there is room (and it is taken).
    bool takeSpace(uint64_t size, uint64_t offset, size_t n);

    // Called by the files; true = this call fails.
    bool shouldFail();
    // The failure of a call this file system failed, as the engine is told of it.
    xbase::Status refuse(const std::string& what);
    xbase::Status fail(std::string message);
    // What the last failed call was told: the description the program passes on.
    const std::string& lastFailure() const { return lastFailure_; }

    xbase::Status open(const std::string& path, xbase::OpenMode mode,
                       std::unique_ptr<xbase::File>* file) override;
    xbase::Status rename(const std::string& from, const std::string& to) override;
    xbase::Status remove(const std::string& path) override;
    bool exists(const std::string& path) override;
    bool plainFile(const std::string& path) override;
    bool ownFile(const std::string& path) override;
    xbase::EntryKind kind(const std::string& path) override;
    xbase::Status makeFolder(const std::string& path) override;
    xbase::Status removeFolder(const std::string& path) override;
    xbase::Status list(const std::string& dir, std::vector<std::string>* names) override;
    xbase::Status syncDir(const std::string& dir) override;
    xbase::Status link(const std::string& from, const std::string& to) override;
    xbase::Status figures(const std::string& path, xbase::FileFigures* out) override;

  private:
    xbase::FileSystem* real_;
    bool readOnly_ = false;
    long countdown_ = 0;
    bool sticky_ = true;
    bool failing_ = false;
    bool noLinks_ = false;
    bool hideTimes_ = false;
    long writes_ = 0;
    long long free_ = -1;
    std::vector<long long> growths_;
    std::string unopenable_;
    std::string lastFailure_;
};

}  // namespace testsupport
