/*
 * Wraps the real file system so a test can cut the power partway through a run and see what a
 * folder would hold afterwards. Every file in the watched folder is a node: writes and truncates
 * reach the real disk at once but are also queued as pending changes, and so are creates, renames,
 * removals and links. A file's sync moves only that file's queued data into its durable bytes, and
 * a sync of the folder moves only the queued name changes into the durable name table. step()
 * counts and logs each write-like call, and can kill the power or fail a single call at an armed
 * count; once dead, reads, opens and listings fail too. A cut rewrites the folder from the durable
 * state plus a prefix of the queue. CommitLedger holds what each record may hold after a cut, and
 * forEveryCutPoint reruns a scenario at every call.
 */
#include "PowerCutFileSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "xbase/Errors.h"

namespace testsupport {

namespace fs = std::filesystem;

// ---- Folder images ----------------------------------------------------------------

FolderImage takeFolderImage(const std::string& dir) {
    // Keys are bare file names, not paths; only the regular files directly in dir are taken, and
    // subfolders are skipped.
    FolderImage image;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (!entry.is_regular_file()) continue;
        const std::string path = entry.path().string();
        // Each file is read whole, through its stream buffer, as raw bytes.
        std::ifstream in(path, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        image[entry.path().filename().string()] = bytes.str();
    }
    return image;
}

// After this the folder's regular files are exactly those in the image; a file present before but
// not in the image is gone.
void putFolderImage(const std::string& dir, const FolderImage& image) {
    std::vector<fs::path> old;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.is_regular_file()) old.push_back(entry.path());
    // Removed, not overwritten: handles a dead program still holds keep the
    // files it had, and their locks go with them.
    for (const fs::path& p : old) fs::remove(p);
    // Each file is made anew and truncated, so its length is the image's length.
    for (const auto& [name, bytes] : image) {
        std::ofstream out(fs::path(dir) / name, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
}

// ---- Files ------------------------------------------------------------------------

class PowerCutFile : public xbase::File {
  public:
    // fs must outlive the file, because every call reads fs_'s power state and counters.
    PowerCutFile(PowerCutFileSystem* fs, std::unique_ptr<xbase::File> real, int node)
        : fs_(fs), real_(std::move(real)), node_(node) {}

    // Reads are not steps: they are neither counted nor logged, so they are never cut points.
    xbase::Status read(uint64_t offset, void* buffer, size_t n, size_t* got) override {
        *got = 0;
        if (fs_->dead_) return deadRead("read");
        return real_->read(offset, buffer, n, got);
    }

    // The step comes first, so a cut or an injected failure leaves the real file untouched. Only
    // when both succeed is a tracked file's change queued, and the bytes are copied because they
    // stay pending until a sync.
    xbase::Status write(uint64_t offset, const void* data, size_t n) override {
        xbase::Status s = fs_->step("write " + path());
        if (s.isOk()) s = real_->write(offset, data, n);
        if (s.isOk() && node_ >= 0) {
            PowerCutFileSystem::Change c(PowerCutFileSystem::Change::Write);
            c.node = node_;
            c.offset = offset;
            c.bytes.assign(static_cast<const char*>(data), n);
            fs_->recordData(std::move(c));
        }
        return s;
    }

    xbase::Status size(uint64_t* size) override {
        if (fs_->dead_) return deadRead("size of");
        return real_->size(size);
    }

    // A truncate is queued with its new length in the offset field, which apply() reads as the
    // length to cut or pad to.
    xbase::Status truncate(uint64_t size) override {
        xbase::Status s = fs_->step("truncate " + path());
        if (s.isOk()) s = real_->truncate(size);
        if (s.isOk() && node_ >= 0) {
            PowerCutFileSystem::Change c(PowerCutFileSystem::Change::Truncate);
            c.node = node_;
            c.offset = size;
            fs_->recordData(std::move(c));
        }
        return s;
    }

    // Durability is what this file system keeps track of; the real disk is
    // not asked to sync, which keeps the tests fast.
    xbase::Status sync() override {
        // For a tracked file this makes only its own queued data durable; a file it created or
        // renamed stays unnamed after a cut until its folder is synced.
        xbase::Status s = fs_->step("sync " + path());
        if (s.isOk() && node_ >= 0) fs_->syncNode(node_);
        if (s.isOk() && node_ < 0) s = real_->sync();
        return s;
    }

    // Locks are not steps, so taking one is never a cut point.
    xbase::Status lock(bool exclusive) override {
        if (fs_->dead_) return deadRead("lock");
        return real_->lock(exclusive);
    }
    xbase::Status lockWriter() override {
        if (fs_->dead_) return deadRead("lock");
        return real_->lockWriter();
    }
    xbase::Status lockWhole() override {
        if (fs_->dead_) return deadRead("lock");
        return real_->lockWhole();
    }
    // Permissions are not part of what the power cut keeps or loses.
    xbase::Status setMode(unsigned mode) override {
        if (fs_->dead_) return deadRead("set the permissions of");
        return real_->setMode(mode);
    }

    const std::string& path() const override { return real_->path(); }

    xbase::Status linkCount(uint64_t* links) override {
        if (fs_->dead_) return deadRead("links of");
        return real_->linkCount(links);
    }

    // Changes with every write through this file system; never equal to the
    // real file system's identity of the same file, so that nothing the
    // program kept before the cut is taken for the files after it.
    bool identity(std::string* id) override {
        // After the power goes no identity is given, so nothing can be matched against the dead
        // state.
        if (fs_->dead_) return false;
        // Files outside the watched folder keep the real identity.
        if (node_ < 0) return real_->identity(id);
        *id = "power-cut " + std::to_string(fs_->serial_) + ":" + std::to_string(node_) + ":" +
              std::to_string(fs_->nodes_[node_].writes);
        return true;
    }

  private:
    // Reads and the other calls that are not steps fail with a read error, whereas steps fail with
    // a write error through refuse().
    xbase::Status deadRead(const std::string& what) {
        return xbase::Status::error(XB_ERR_READ, what + " " + path() + ": the power is off");
    }

    PowerCutFileSystem* fs_;
    std::unique_ptr<xbase::File> real_;
    int node_;  // -1: a file outside the watched folder
};

// ---- The file system ----------------------------------------------------------------

namespace {
// A count shared by the whole process, so two file systems made on the same folder, as before and
// after a cut, never give the same identity.
long nextSerial() {
    static long serial = 0;
    return ++serial;
}
}  // namespace

// Each file already present becomes a node whose name and bytes both count as durable, so a cut
// that keeps nothing puts back the folder as it was here. Trailing slashes are stripped so that
// dir_ compares equal to dirName() in tracked(): "/tmp/x//" becomes "/tmp/x", while "/" stays.
PowerCutFileSystem::PowerCutFileSystem(const std::string& dir)
    : dir_(dir), real_(xbase::defaultFileSystem()), serial_(nextSerial()) {
    while (dir_.size() > 1 && dir_.back() == '/') dir_.pop_back();
    for (auto& [name, bytes] : takeFolderImage(dir_)) {
        int node = nextNode_++;
        nodes_[node] = Node{std::move(bytes), 0};
        live_[name] = node;
        durable_[name] = node;
    }
}

PowerCutFileSystem::~PowerCutFileSystem() = default;

// Calls are numbered from 1; a number outside the log gives an empty name.
std::string PowerCutFileSystem::operation(long n) const {
    return n >= 1 && n <= static_cast<long>(log_.size()) ? log_[static_cast<size_t>(n - 1)] : "";
}

// Only direct children of the folder are tracked; files in its subfolders pass through untouched.
bool PowerCutFileSystem::tracked(const std::string& path) const {
    return xbase::dirName(path) == dir_;
}

xbase::Status PowerCutFileSystem::refuse(const std::string& what) const {
    return xbase::Status::error(XB_ERR_WRITE, what + ": the power is off");
}

// The dead check comes before the count, so calls after the cut are neither numbered nor logged.
// The count rises before it is compared: with cutAt_ at 3, the third call is refused and the power
// stays off, while failAt_ at 3 fails that one call and later calls go on.
xbase::Status PowerCutFileSystem::step(const std::string& what) {
    if (dead_) return refuse(what);
    ++operations_;
    // "write /folder/EXP.dbf" is logged as "write EXP.dbf".
    size_t space = what.find(' ');
    // A call text with no space would keep its whole text, since npos + 1 is 0; every caller puts
    // a space after the verb.
    log_.push_back(what.substr(0, space + 1) + xbase::baseName(what.substr(space + 1)));
    if (operations_ == cutAt_) {
        dead_ = true;
        injected_ = true;
        return refuse(what);
    }
    if (operations_ == failAt_) {
        injected_ = true;
        return xbase::Status::error(XB_ERR_WRITE, what + ": failed by the power-cut test");
    }
    return xbase::Status::ok();
}

void PowerCutFileSystem::recordData(Change c) {
    // The write count feeds identity(), so every recorded write or truncate changes the file's
    // identity.
    ++nodes_[c.node].writes;
    pending_.push_back(std::move(c));
}

// A scratch state holding only this node's durable bytes is replayed with the node's data changes
// in queue order, and everything else stays queued in its order. Example: durable "abc", a queued
// write of "Z" at offset 1, then a truncate to 2, gives "aZ".
void PowerCutFileSystem::syncNode(int node) {
    State state;
    state.data[node] = std::move(nodes_[node].durable);
    std::vector<Change> rest;
    for (Change& c : pending_) {
        bool data = c.kind == Change::Write || c.kind == Change::Truncate;
        if (data && c.node == node) {
            apply(c, &state);
        } else {
            rest.push_back(std::move(c));
        }
    }
    pending_ = std::move(rest);
    nodes_[node].durable = std::move(state.data[node]);
}

// Replays one queued change on a state. A write past the end pads with zero bytes: "ab" with "xy"
// written at offset 4 becomes "ab\0\0xy".
void PowerCutFileSystem::apply(const Change& c, State* state) {
    switch (c.kind) {
        case Change::Write: {
            std::string& d = state->data[c.node];
            size_t end = static_cast<size_t>(c.offset) + c.bytes.size();
            if (d.size() < end) d.resize(end, '\0');
            std::memcpy(&d[static_cast<size_t>(c.offset)], c.bytes.data(), c.bytes.size());
            break;
        }
        case Change::Truncate:
            state->data[c.node].resize(static_cast<size_t>(c.offset), '\0');
            break;
        case Change::Create:
            state->names[c.name] = c.node;
            break;
        case Change::Rename: {
            auto it = state->names.find(c.name);
            // A rename or link of a name the state lacks does nothing; that name's create may not
            // be durable yet. A rename onto a name already present replaces it.
            if (it == state->names.end()) break;
            int node = it->second;
            state->names.erase(it);
            state->names[c.to] = node;
            break;
        }
        case Change::Remove:
            state->names.erase(c.name);
            break;
        case Change::Link: {
            auto it = state->names.find(c.name);
            if (it != state->names.end()) state->names[c.to] = it->second;
            break;
        }
    }
}

// Starts from the durable names and bytes and applies the first keep queued changes in order,
// whatever their kind. A data change on a node that no kept name reaches is applied but lost when
// the image is written. The folder is rewritten, the queue emptied and the power left off.
void PowerCutFileSystem::cutKeeping(size_t keep) {
    State state;
    state.names = durable_;
    for (const auto& [id, node] : nodes_) state.data[id] = node.durable;
    for (size_t i = 0; i < keep && i < pending_.size(); ++i) apply(pending_[i], &state);
    FolderImage image;
    for (const auto& [name, node] : state.names) image[name] = state.data[node];
    putFolderImage(dir_, image);
    pending_.clear();
    dead_ = true;
}

size_t PowerCutFileSystem::powerCutKeepingPrefix(unsigned seed) {
    std::mt19937 rng(seed);
    // keep lies between 0 and the queue's length inclusive, and the same seed on the same queue
    // gives the same keep; with 4 queued changes it is one of 0 to 4.
    size_t keep = static_cast<size_t>(rng() % (pending_.size() + 1));
    cutKeeping(keep);
    return keep;
}

void PowerCutFileSystem::arm(Cut cut, long k) {
    if (cut == Cut::OneCallFails) {
        failAt(k);
    } else {
        cutAt(k);
    }
}

void PowerCutFileSystem::report(CutRun* run) const {
    // The names are copied in call order, so run->names[i - 1] names call i.
    run->calls = operations();
    for (long i = 1; i <= run->calls; ++i) run->names.push_back(operation(i));
}

std::string PowerCutFileSystem::cutAtTheEnd(Cut cut, long k) {
    // Every kind of cut except DiesKeepingSome ends with a plain powerCut() and adds nothing to
    // the run's description.
    if (cut != Cut::DiesKeepingSome) {
        powerCut();
        return "";
    }
    const size_t pending = pendingChanges();
    // The seed is fixed by k, so rerunning a cut point keeps the same prefix.
    const size_t kept = powerCutKeepingPrefix(static_cast<unsigned>(k * 7919));
    return ", keeping " + std::to_string(kept) + " of " + std::to_string(pending) +
           " pending changes";
}

xbase::Status PowerCutFileSystem::open(const std::string& path, xbase::OpenMode mode,
                                       std::unique_ptr<xbase::File>* file) {
    if (dead_) return xbase::Status::error(XB_ERR_OPEN, "open " + path + ": the power is off");
    // A file that OpenOrCreate makes is a new file as Create's is.
    const bool creates =
        mode == xbase::OpenMode::Create ||
        (mode == xbase::OpenMode::OpenOrCreate && real_->kind(path) == xbase::EntryKind::Missing);
    // The create step comes before the real open, so a cut there leaves no file on disk.
    if (creates) {
        xbase::Status s = step("create " + path);
        if (!s.isOk()) return s;
    }
    std::unique_ptr<xbase::File> real;
    xbase::Status s = real_->open(path, mode, &real);
    if (!s.isOk()) return s;
    int node = -1;
    if (tracked(path)) {
        const std::string name = xbase::baseName(path);
        auto it = live_.find(name);
        // Create over an existing name queues a removal and then a create with a fresh node, so a
        // cut that keeps the removal but not the create loses the name, and the old node keeps its
        // own bytes.
        if (it != live_.end() && mode == xbase::OpenMode::Create) {
            // A file left at the name is removed, and a new one made in its place.
            live_.erase(it);
            Change c(Change::Remove);
            c.name = name;
            pending_.push_back(std::move(c));
            it = live_.end();
        }
        // Opening an existing tracked name shares its node, so changes through every handle land
        // on one node; a name that is neither tracked nor created here keeps node -1.
        if (it != live_.end()) {
            node = it->second;
        } else if (creates) {
            node = nextNode_++;
            nodes_[node] = Node{std::string(), 0};
            live_[name] = node;
            Change c(Change::Create);
            c.node = node;
            c.name = name;
            pending_.push_back(std::move(c));
        }
        // A file that appeared in the folder by other means stays untracked.
    }
    *file = std::make_unique<PowerCutFile>(this, std::move(real), node);
    return xbase::Status::ok();
}

xbase::Status PowerCutFileSystem::rename(const std::string& from, const std::string& to) {
    // The log names only the source; a rename into or out of the folder reaches the real disk but
    // is not queued.
    xbase::Status s = step("rename " + from);
    if (s.isOk()) s = real_->rename(from, to);
    if (!s.isOk() || !tracked(from) || !tracked(to)) return s;
    auto it = live_.find(xbase::baseName(from));
    if (it == live_.end()) return s;
    int node = it->second;
    live_.erase(it);
    live_[xbase::baseName(to)] = node;
    Change c(Change::Rename);
    c.name = xbase::baseName(from);
    c.to = xbase::baseName(to);
    pending_.push_back(std::move(c));
    return s;
}

xbase::Status PowerCutFileSystem::remove(const std::string& path) {
    xbase::Status s = step("remove " + path);
    if (s.isOk()) s = real_->remove(path);
    if (!s.isOk() || !tracked(path)) return s;
    // A removal is queued only for a name that was tracked.
    if (live_.erase(xbase::baseName(path)) != 0) {
        Change c(Change::Remove);
        c.name = xbase::baseName(path);
        pending_.push_back(std::move(c));
    }
    return s;
}

xbase::Status PowerCutFileSystem::link(const std::string& from, const std::string& to) {
    xbase::Status s = step("link " + from);
    if (s.isOk()) s = real_->link(from, to);
    if (!s.isOk() || !tracked(from) || !tracked(to)) return s;
    auto it = live_.find(xbase::baseName(from));
    if (it == live_.end()) return s;
    // Both names now reach one node, so a write through either changes the bytes both show after a
    // cut.
    live_[xbase::baseName(to)] = it->second;
    Change c(Change::Link);
    c.name = xbase::baseName(from);
    c.to = xbase::baseName(to);
    pending_.push_back(std::move(c));
    return s;
}

xbase::Status PowerCutFileSystem::figures(const std::string& path, xbase::FileFigures* out) {
    if (dead_) return xbase::Status::error(XB_ERR_OPEN, "stat " + path + ": the power is off");
    // Times and identity are zeroed even when the real call fails, so out is always written.
    xbase::Status s = real_->figures(path, out);
    out->modifiedNs = 0;
    out->device = out->inode = 0;
    return s;
}

bool PowerCutFileSystem::exists(const std::string& path) {
    // After the cut every path looks absent.
    return !dead_ && real_->exists(path);
}

bool PowerCutFileSystem::plainFile(const std::string& path) {
    return !dead_ && real_->plainFile(path);
}

bool PowerCutFileSystem::ownFile(const std::string& path) {
    return !dead_ && real_->ownFile(path);
}

xbase::EntryKind PowerCutFileSystem::kind(const std::string& path) {
    return dead_ ? xbase::EntryKind::Missing : real_->kind(path);
}

// Folders are made and removed outside the watched folder (RestorePoints
// and its points): the real file system's, at once, each a step that a cut
// can stop.
xbase::Status PowerCutFileSystem::makeFolder(const std::string& path) {
    // A made folder is never queued, so a cut cannot take it back.
    xbase::Status s = step("mkdir " + path);
    return s.isOk() ? real_->makeFolder(path) : s;
}

xbase::Status PowerCutFileSystem::removeFolder(const std::string& path) {
    xbase::Status s = step("rmdir " + path);
    return s.isOk() ? real_->removeFolder(path) : s;
}

xbase::Status PowerCutFileSystem::list(const std::string& dir, std::vector<std::string>* names) {
    if (dead_) return xbase::Status::error(XB_ERR_OPEN, "list " + dir + ": the power is off");
    return real_->list(dir, names);
}

// Only the watched folder, compared after trailing slashes are stripped, has its queued name
// changes replayed in order onto the durable names; data changes stay queued, and other folders go
// to the real disk.
xbase::Status PowerCutFileSystem::syncDir(const std::string& dir) {
    xbase::Status s = step("sync " + dir);
    if (!s.isOk()) return s;
    std::string d = dir;
    while (d.size() > 1 && d.back() == '/') d.pop_back();
    if (d != dir_) return real_->syncDir(dir);
    State state;
    state.names = std::move(durable_);
    std::vector<Change> rest;
    for (Change& c : pending_) {
        bool names = c.kind == Change::Create || c.kind == Change::Rename ||
                     c.kind == Change::Remove || c.kind == Change::Link;
        if (names) {
            apply(c, &state);
        } else {
            rest.push_back(std::move(c));
        }
    }
    pending_ = std::move(rest);
    durable_ = std::move(state.names);
    return s;
}

// ---- What may survive ---------------------------------------------------------------

void CommitLedger::known(const std::string& key, const std::string& value) {
    // A value known to be on disk becomes the key's only allowed value, and any unconfirmed
    // attempt is forgotten.
    allowed_[key] = {value};
    last_.erase(key);
}

// An empty value is an attempted removal. Example: known("a", "1") then attempt("a", "2") allows
// "1" or "2"; attempt("b", "x") on an unknown key allows "x" or absence.
void CommitLedger::attempt(const std::string& key, std::optional<std::string> value) {
    auto& a = allowed_[key];
    if (a.empty()) a.push_back(std::nullopt);  // a new record: it may not be there at all
    if (std::find(a.begin(), a.end(), value) == a.end()) a.push_back(value);
    last_[key] = std::move(value);
}

// Each key attempted since the last commit may then hold only its last attempted value; keys not
// attempted keep their sets.
void CommitLedger::committed() {
    for (auto& [key, value] : last_) allowed_[key] = {value};
    last_.clear();
}

std::vector<std::string> CommitLedger::keys() const {
    std::vector<std::string> out;
    for (const auto& entry : allowed_) out.push_back(entry.first);
    return out;
}

namespace {
std::string show(const std::optional<std::string>& v) {
    return v ? "\"" + *v + "\"" : "(absent)";
}
}  // namespace

// Rows are grouped by key, but only the first value of a repeated key is checked against what is
// allowed. An empty result means every row was allowed and every record that may not vanish was
// found.
std::string CommitLedger::check(
    const std::vector<std::pair<std::string, std::string>>& rows) const {
    std::map<std::string, std::vector<std::string>> found;
    for (const auto& [key, value] : rows) found[key].push_back(value);
    std::vector<std::string> problems;
    auto allowedText = [](const std::vector<std::optional<std::string>>& allowed) {
        std::string s;
        for (const auto& a : allowed) s += " " + show(a);
        return s;
    };
    for (const auto& [key, values] : found) {
        auto it = allowed_.find(key);
        if (it == allowed_.end()) {
            problems.push_back("record " + key + " was never written: " + show(values.front()));
            continue;
        }
        if (values.size() > 1)
            problems.push_back("record " + key + " is there " + std::to_string(values.size()) +
                               " times");
        const auto& allowed = it->second;
        if (std::find(allowed.begin(), allowed.end(), values.front()) == allowed.end())
            problems.push_back("record " + key + " holds " + show(values.front()) +
                               "; it may only hold" + allowedText(allowed));
    }
    for (const auto& [key, allowed] : allowed_) {
        if (found.count(key) != 0) continue;
        if (std::find(allowed.begin(), allowed.end(), std::nullopt) != allowed.end()) continue;
        problems.push_back("record " + key + " is missing; it should hold" + allowedText(allowed));
    }
    // A few lines tell what went wrong; a table's worth only hides it.
    std::string text;
    // At most six problems are spelled out, followed by a count of the rest.
    for (size_t i = 0; i < problems.size() && i < 6; ++i) text += problems[i] + "\n";
    if (problems.size() > 6)
        text += "... and " + std::to_string(problems.size() - 6) + " more such records\n";
    return text;
}

void forEveryCutPoint(const std::string& name,
                      const std::function<CutRun(Cut, long, const std::string&)>& run) {
    // The first run arms 0, which step() never reaches because its count is at least 1 when
    // compared, so the scenario runs whole, ends in a plain cut, and yields the number and names
    // of its calls.
    CutRun whole = run(Cut::Dies, 0, name + ": power cut at the end");
    ASSERT_TRUE(whole.succeeded) << name << " fails without any cut: " << whole.failure;
    ASSERT_GT(whole.calls, 0);
    // Each kind of cut is tried at every call from 1 to the count: a scenario of 10 calls gets 30
    // more runs.
    for (Cut cut : {Cut::Dies, Cut::DiesKeepingSome, Cut::OneCallFails}) {
        for (long k = 1; k <= whole.calls; ++k) {
            const std::string call = "call " + std::to_string(k) + " of " +
                                     std::to_string(whole.calls) + " (" +
                                     whole.names[static_cast<size_t>(k - 1)] + ")";
            run(cut, k,
                name + ": " +
                    (cut == Cut::OneCallFails ? call + " fails, power cut at the end"
                                              : "power cut at " + call));
            // Returns at the first fatal failure, so no later cut point is run.
            if (::testing::Test::HasFatalFailure()) return;
        }
    }
}

}  // namespace testsupport
