/*
 * Implements the shared test helpers on std::filesystem and plain streams: temporary folders with
 * random names, fixture paths, whole-file reads and writes, in-place field edits of an xBase
 * table, folder snapshots, and a tag check through the engine.
 */
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace fs = std::filesystem;

namespace testsupport {

TempDir::TempDir() {
    std::random_device rd;
    std::mt19937_64 gen(rd());
    // Tries new random names until create_directory makes a folder; a name already taken returns
    // false, so the loop draws another.
    for (;;) {
        fs::path p =
            fs::temp_directory_path() / ("tallywick-test-" + std::to_string(gen() % 1000000000ULL));
        std::error_code ec;
        if (fs::create_directory(p, ec)) {
            path_ = p.string();
            return;
        }
    }
}

TempDir::~TempDir() {
    // Any value of the variable, even an empty one, keeps the folder for inspection.
    if (std::getenv("TALLYWICK_KEEP_TMP") != nullptr) return;
    std::error_code ec;
    fs::remove_all(path_, ec);
}

std::string fixturesDir() {
    return TALLYWICK_FIXTURES_DIR;
}
std::string samplesDir() {
    return fixturesDir() + "/ntx-samples";
}

std::string fixtureFile(const std::string& name) {
    const std::string path = fixturesDir() + "/" + name;
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) ADD_FAILURE() << "missing test fixture: " << path;
    return path;
}

bool copyFile(const std::string& from, const std::string& to) {
    std::error_code ec;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    if (ec) return false;
    // Sample files may be read-only; the copies are ours to change.
    fs::permissions(to, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, ec);
    return true;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

bool overwriteField(const std::string& table, long rec, int offset, const std::string& text) {
    const std::string head = readFile(table).substr(0, 12);
    if (head.size() != 12) return false;
    const auto headerLength = uint8_t(head[8]) | uint8_t(head[9]) << 8;
    const auto recordLength = uint8_t(head[10]) | uint8_t(head[11]) << 8;
    std::fstream f(table, std::ios::in | std::ios::out | std::ios::binary);
    // The header gives two little-endian lengths, so a record starts after the header, counted
    // from 1. With a header of 321, records of 50, rec 3 and offset 1, writing starts at 321 + 2 ×
    // 50 + 1 = 422.
    f.seekp(headerLength + (rec - 1) * recordLength + offset);
    f.write(text.data(), static_cast<std::streamsize>(text.size()));
    return f.good();
}

bool fileExists(const std::string& path) {
    return fs::exists(path);
}

FolderSnapshot folderSnapshot(const std::string& dir) {
    FolderSnapshot files;
    // The time of change is kept so that rewriting a file with the same bytes still makes two
    // snapshots differ.
    for (const auto& e : std::filesystem::directory_iterator(dir))
        files[e.path().filename().string()] = {readFile(e.path().string()),
                                               std::filesystem::last_write_time(e.path())};
    return files;
}

std::string tagProblems(CODE4* c4, const char* alias) {
    DATA4* d = d4open(c4, alias);
    if (d == nullptr) {
        std::string why = code4errorText(c4);
        // Clears the failed open's error so that the next engine call in this context does not see
        // it.
        code4errorCode(c4, 0);
        return std::string("cannot open ") + alias + ": " + why;
    }
    std::string report;
    if (d4numTags(d) == 0) report = "no tags open";
    d4check(d, &report);
    d4close(d);
    // Cleared even when the check set an error, so the context is ready for the test's next call.
    code4errorCode(c4, 0);
    return report;
}

}  // namespace testsupport
