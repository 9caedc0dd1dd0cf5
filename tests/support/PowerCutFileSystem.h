// A file system for power-cut tests. It works on a real folder: every write,
// creation, rename and removal reaches the folder at once, as it reaches a
// disk's cache, so that the program and the checks after it see ordinary
// files. Beside the folder it keeps what the disk would still hold if the
// power went now: data written to a file becomes durable only when that file
// is synced, and the creation, renaming and removal of a file only when its
// folder is synced. A power cut puts the folder back to that durable state,
// optionally with the first few of the changes still pending, in the order
// they were made, as a disk that had written some of them out would.
//
// It can also make the program die at a given call (that call and every
// later one fail), or fail one call and let the program go on.
//
// A real folder rather than one held in memory: the data store checks for
// files with Qt and the default file system, the program's start-up repair
// runs on the real file system, and locks are the real ones.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "xbase/FileSystem.h"

namespace testsupport {

// The files of a folder, by name, with their bytes.
using FolderImage = std::map<std::string, std::string>;

FolderImage takeFolderImage(const std::string& dir);
// Removes every file of dir and writes the image's files.
void putFolderImage(const std::string& dir, const FolderImage& image);

// The ways a cut point is taken: the program dies at call k; dies keeping a
// random part of what was not synced; or only call k fails, the program goes
// on, and the power goes at the end.
enum class Cut { Dies, DiesKeepingSome, OneCallFails };

// What one run of an operation under test reported.
struct CutRun {
    long calls = 0;
    std::vector<std::string> names;  // of the calls, in order
    bool succeeded = false;
    std::string failure;
};

class PowerCutFileSystem : public xbase::FileSystem {
  public:
    // Watches dir; the files it holds now count as durable. Files outside it
    // are passed to the real file system as they are, and are not tracked.
    // The real file system is the engine's default one at this moment.
    explicit PowerCutFileSystem(const std::string& dir);
    ~PowerCutFileSystem() override;
    PowerCutFileSystem(const PowerCutFileSystem&) = delete;
    PowerCutFileSystem& operator=(const PowerCutFileSystem&) = delete;

    // Calls that change the disk or make changes durable, so far: creating
    // (opening to create), write, truncate, sync, rename, remove, link,
    // syncDir.
    long operations() const { return operations_; }
    // What the nth of those calls was ("write EXP.dbf"), for messages.
    std::string operation(long n) const;
    // The program dies at the nth of those calls (1 = the first since this
    // object was made): it fails, and so does every call of any kind after
    // it. 0 = never.
    void cutAt(long n) { cutAt_ = n; }
    // Only the nth of those calls fails; the program goes on. 0 = never.
    void failAt(long n) { failAt_ = n; }
    // True once a call was made to fail (by cutAt or failAt).
    bool injected() const { return injected_; }
    bool dead() const { return dead_; }

    // Changes not yet durable (data writes and truncations not synced,
    // creations, renames and removals whose folder was not synced).
    size_t pendingChanges() const { return pending_.size(); }

    // The power goes: the folder is left with only what was durable. Every
    // call fails from now on; the folder is for the real file system again.
    void powerCut() { cutKeeping(0); }
    // The same, keeping a random number (chosen by seed, possibly none or
    // all) of the pending changes in the order they were made. Returns how
    // many were kept.
    size_t powerCutKeepingPrefix(unsigned seed);

    // A run at cut point k of the given kind: arm() before it, report() and
    // cutAtTheEnd() after it. cutAtTheEnd takes the power away (keeping a
    // part of what was not synced, chosen by k, for DiesKeepingSome) and
    // returns what the run's label should add: how much was kept, or "".
    void arm(Cut cut, long k);
    void report(CutRun* run) const;
    std::string cutAtTheEnd(Cut cut, long k);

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
    // A second name in the watched folder shares the file's contents, and
    // is durable once the folder is synced; one outside it is the real
    // file system's, at once.
    xbase::Status link(const std::string& from, const std::string& to) override;
    // Sizes and link counts as the real file system gives them, but no time
    // of change and no identity (all 0): a cut rewrites the files, and a real
    // disk need not keep a file's time through one (a data sync leaves it
    // out), so a stamp of times would hold for no run here. What the tests
    // check of an index group's stamp is then what the headers give.
    xbase::Status figures(const std::string& path, xbase::FileFigures* out) override;

  private:
    friend class PowerCutFile;

    struct Node {  // a file's contents, wherever its name is
        std::string durable;
        long writes = 0;
    };
    struct Change {
        enum Kind { Write, Truncate, Create, Rename, Remove, Link };
        explicit Change(Kind k) : kind(k) {}
        Kind kind;
        int node = -1;     // Write, Truncate, Create
        std::string name;  // Create, Rename (from), Remove, Link (from)
        std::string to;    // Rename, Link
        uint64_t offset = 0;
        std::string bytes;  // Write
    };
    struct State {
        std::map<std::string, int> names;
        std::map<int, std::string> data;
    };

    // Counts a call that changes the disk and decides whether it fails.
    xbase::Status step(const std::string& what);
    xbase::Status refuse(const std::string& what) const;
    bool tracked(const std::string& path) const;
    void recordData(Change c);
    void syncNode(int node);
    static void apply(const Change& c, State* state);
    void cutKeeping(size_t keep);

    std::string dir_;
    xbase::FileSystem* real_;
    long serial_;
    std::map<int, Node> nodes_;
    int nextNode_ = 0;
    std::map<std::string, int> live_;     // names in the folder now
    std::map<std::string, int> durable_;  // names a power cut would keep
    std::vector<Change> pending_;
    std::vector<std::string> log_;  // each call counted, with the file's name
    long operations_ = 0;
    long cutAt_ = 0;
    long failAt_ = 0;
    bool injected_ = false;
    bool dead_ = false;
};

// What a power cut may leave of a table's records. Each record is known by a
// key (a field that tells records apart); for each key the ledger holds the
// values the record may have after a cut, or that it may be absent.
class CommitLedger {
  public:
    // A record the table holds, durably, before the operation.
    void known(const std::string& key, const std::string& value);
    // A change under way: afterwards the record may hold value, or be
    // absent (nullopt), as well as what it may hold already.
    void attempt(const std::string& key, std::optional<std::string> value);
    // The changes attempted so far were committed: each changed record may
    // now only hold what it was last given.
    void committed();
    // The changes attempted so far will not be retried (the call that was
    // to commit them failed and closed the table): each stays possible, and
    // none is certain.
    void forget() { last_.clear(); }
    // The key of every record the ledger knows of.
    std::vector<std::string> keys() const;

    // Compares what the table holds after a cut (key and value of each
    // record, in any order); "" when it is one of the allowed outcomes,
    // otherwise a line per problem.
    std::string check(const std::vector<std::pair<std::string, std::string>>& rows) const;

  private:
    std::map<std::string, std::vector<std::optional<std::string>>> allowed_;
    std::map<std::string, std::optional<std::string>> last_;  // attempted, not yet committed
};


// Runs an operation once whole, then at every call k of it in each way of
// cutting: run(cut, k, label), with k = 0 and Cut::Dies for the whole run
// and a label that names the case and the call. Stops at a fatal failure.
void forEveryCutPoint(const std::string& name,
                      const std::function<CutRun(Cut, long, const std::string&)>& run);

}  // namespace testsupport
