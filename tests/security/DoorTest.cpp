// The engine, the core and the command-line tool reach the file system only
// through the engine's door (xbase::FileSystem), which never follows a link
// where it creates, replaces or removes, and which the tests' file systems
// replace. A source file of src/xbase, src/core or src/cli that opens,
// writes, renames or removes a file any other way fails this test, unless it
// is one of the few places below: the door itself, and a place that only
// reads what the system tells.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Way {
    const char* name;
    std::regex pattern;
};

// Every way around the door that a source could take.
const std::vector<Way>& ways() {
    static const std::vector<Way> all = {
        {"a QFile", std::regex(R"(\bQFile\s+\w+\s*[({])")},
        {"QFile's file operations",
         std::regex(R"(\bQFile::(remove|rename|copy|link|resize|setPermissions)\b)")},
        {"a folder operation of QDir",
         std::regex(R"(\.(mkdir|mkpath|rmdir|rmpath|removeRecursively)\s*\()")},
        {"a writing open of a device",
         std::regex(R"(QIODevice::(WriteOnly|ReadWrite|Append|Truncate))")},
        {"QSaveFile", std::regex(R"(\bQSaveFile\b)")},
        {"a temporary file of Qt", std::regex(R"(\bQTemporary(File|Dir)\b)")},
        {"a stream on a file", std::regex(R"(\bstd::(o|i)?fstream\b)")},
        {"std::filesystem", std::regex(R"(\bstd::filesystem\b|#include\s*<filesystem>)")},
        {"a C file", std::regex(R"(\bfopen\s*\(|\bfreopen\s*\()")},
        {"a system call on a file",
         std::regex(
             R"((^|[^\w:>])::(open|openat|creat|unlink|unlinkat|rename|renameat|remove|mkdir|rmdir|link|symlink|truncate|chmod|flock)\s*\()")},
    };
    return all;
}

// The places that may take another way, each with its reason.
struct Allowed {
    const char* file;
    const char* way;
    const char* reason;
};
const Allowed kAllowed[] = {
    {"src/xbase/FileSystem.cpp", "a system call on a file", "the door itself"},
    {"src/core/safety/Backup.cpp", "a QFile",
     "reads the system's own note whether a disk is removable (/sys), not a file of the books"},
    {"src/core/tax/TaxForm.cpp", "a QFile",
     "reads a form from the program's own resources (\":/tax-forms/\"), not a file on disk"},
    {"src/core/exports/Workbook.cpp", "a temporary file of Qt",
     "the workbook library writes only by file name: into a private folder of this run's own "
     "(made as QTemporaryDir makes it, never through a link), whose workbook is then copied "
     "into place through the door"},
};

std::string sourcePath(const fs::path& p) {
    return fs::relative(p, TALLYWICK_SOURCE_DIR).generic_string();
}

TEST(DoorTest, FilesAreReachedOnlyThroughTheDoor) {
    std::vector<std::string> around;
    std::set<std::pair<std::string, std::string>> used;
    for (const char* root : {"src/xbase", "src/core", "src/cli"}) {
        for (const auto& e :
             fs::recursive_directory_iterator(fs::path(TALLYWICK_SOURCE_DIR) / root)) {
            const std::string ext = e.path().extension().string();
            if (!e.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
            const std::string file = sourcePath(e.path());
            std::ifstream in(e.path());
            std::string line;
            for (int n = 1; std::getline(in, line); ++n) {
                const std::string code = line.substr(0, line.find("//"));
                for (const Way& w : ways()) {
                    if (!std::regex_search(code, w.pattern)) continue;
                    bool allowed = false;
                    for (const Allowed& a : kAllowed)
                        if (file == a.file && std::string(w.name) == a.way) allowed = true;
                    if (allowed)
                        used.insert({file, w.name});
                    else
                        around.push_back(file + ":" + std::to_string(n) + ": " + w.name + ": " +
                                         line);
                }
            }
        }
    }
    std::ostringstream report;
    for (const std::string& a : around) report << a << "\n";
    EXPECT_TRUE(around.empty()) << "files reached around xbase::FileSystem:\n" << report.str();
    // A place that no longer needs its exception loses it.
    for (const Allowed& a : kAllowed)
        EXPECT_TRUE(used.count({a.file, a.way})) << a.file << " no longer uses " << a.way;
}

}  // namespace
