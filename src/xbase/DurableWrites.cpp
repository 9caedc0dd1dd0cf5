// The steps in which a table and its tags change, so that a power cut loses
// no commit.
#include "xbase/CodeBasePrivate.h"

using namespace xbase::detail;

// ---- Durable steps ------------------------------------------------------------
//
// A table and its tags change in these steps, so that a power cut at any
// moment leaves every commit that returned success in the files, and tags
// that may not match their table marked as such:
//   1. beginWrite: the group's state line says OPEN, synced, before the first
//      byte of the table or of a tag changes;
//   2. the changes are written: the table's records, then its header, then
//      the tags' pages;
//   3. commitTable (every flush and close): the table is synced. From here
//      the commit survives a power cut: its records are in the table, and
//      the tags, should they be lost, are made again from it;
//   4. endWrite: the tag files are synced, then the state line says CLEAN,
//      with the stamp of the files as they now are, and is synced.
// A table without a group has steps 2 and 3.
//
// A save closes its table and opens it again at once, and a sync costs about
// as much as the rest of a save: so a close leaves step 4 pending, and the
// open that follows takes the group over as it is (still OPEN, with tags
// that match the table, since this process wrote them). The context's
// code4close, or its end, takes the pending steps 4 when the work is done.
// A program that dies in between leaves the group OPEN, and the tags are
// rebuilt; no commit is lost.
//
// Files replaced whole (pack, index builds, new tables) are written beside
// the old one, synced, renamed over it, and the folder synced
// (replaceWithNew); pack and index builds take step 4 at once.

namespace {

// FNV-1a over the figures, going on from h.
uint64_t mixFigures(uint64_t h, const std::vector<uint64_t>& figures) {
    for (uint64_t v : figures) {
        for (int i = 0; i < 8; ++i) {
            h ^= (v >> (8 * i)) & 0xFF;
            h *= 1099511628211ull;
        }
    }
    return h;
}

}  // namespace

namespace xbase::detail {

// The part of a clean group's stamp (see Group.h) that the engine knows of
// its table and tags without asking the system: the stamp of the second
// version, and what a save's reopening compares (asking for a file's times
// makes the system give its next write a time of its own, which costs that
// write's sync about a third more).
uint64_t filesStamp(DATA4* d) {
    std::vector<uint64_t> figures;
    d->dbf->changeFigures(&figures);
    for (auto& t : d->tags)
        if (t->inGroup) t->index->changeFigures(&figures);
    return mixFigures(14695981039346656037ull, figures);
}

// The table and the tag files a group's stamp covers, in the stamp's order.
std::vector<std::string> stampedFiles(DATA4* d) {
    std::vector<std::string> paths{d->dbf->path()};
    for (auto& t : d->tags)
        if (t->inGroup) paths.push_back(t->index->path());
    return paths;
}

// The whole stamp: headersStamp (of filesStamp) with what the system tells of
// each file's last change. Taken after the files' last write and sync; a
// file system that cannot tell gives the same mark each time, and the
// stamp is then the headers' alone.
uint64_t withFileFigures(xbase::FileSystem* fs, uint64_t headersStamp,
                         const std::vector<std::string>& paths) {
    std::vector<uint64_t> figures;
    for (const std::string& path : paths) {
        xbase::FileFigures f;
        if (fs->figures(path, &f).isOk()) {
            figures.insert(figures.end(),
                           {f.size, static_cast<uint64_t>(f.modifiedNs), f.device, f.inode});
        } else {
            figures.push_back(~uint64_t(0));
        }
    }
    return mixFigures(headersStamp, figures);
}

PendingClean* findPending(const std::string& groupPath) {
    for (CODE4* c4 : liveContexts()) {
        auto it = c4->pendingCleans.find(groupPath);
        if (it != c4->pendingCleans.end()) return &it->second;
    }
    return nullptr;
}

Status finishPending(xbase::FileSystem* fs, const std::string& groupPath, PendingClean& p) {
    Status s;
    for (const std::string& path : p.tagPaths) {
        // Pages a save's close kept unwritten go to the file first.
        s = p.owner->keptIndexes.write(path);
        if (!s.isOk()) return s;
        std::unique_ptr<xbase::File> f;
        s = fs->open(path, xbase::OpenMode::Read, &f);
        if (s.isOk()) s = f->sync();
        if (!s.isOk()) return s;
    }
    // The times of the files as the last writes above left them.
    std::vector<std::string> paths{p.tablePath};
    paths.insert(paths.end(), p.tagPaths.begin(), p.tagPaths.end());
    return xbase::setGroupState(fs, groupPath, true, withFileFigures(fs, p.stamp, paths),
                                &p.groupFile);
}

Status beginWrite(DATA4* d) {
    if (d->groupPath.empty() || d->groupMarked) return Status::ok();
    Status s = xbase::setGroupState(d->c4->fs, d->groupPath, false, 0, &d->groupFile);
    if (s.isOk()) d->groupMarked = true;
    return s;
}

Status commitTable(DATA4* d) {
    if (d->writeFailed)
        return Status::error(
            XB_ERR_WRITE, "a write to " + d->alias + " failed: its index files must be made again");
    return d->dbf->sync();
}

Status endWrite(DATA4* d) {
    if (!d->groupMarked) return Status::ok();
    Status s = catchUpTags(d);
    if (s.isOk()) s = commitTable(d);
    for (auto& t : d->tags)
        if (s.isOk()) s = t->index->sync();
    if (s.isOk())
        s = xbase::setGroupState(d->c4->fs, d->groupPath, true,
                                 withFileFigures(d->c4->fs, filesStamp(d), stampedFiles(d)),
                                 &d->groupFile);
    if (s.isOk()) d->groupMarked = false;
    return s;
}

// Step 4 left for later: the group stays OPEN, held by the context.
void deferEndWrite(DATA4* d) {
    PendingClean p{d->c4, std::move(d->groupFile), filesStamp(d),
                   {},    d->dbf->path(),          std::move(d->keysBehind)};
    d->keysBehind.clear();
    for (auto& t : d->tags)
        if (t->inGroup) p.tagPaths.push_back(t->index->path());
    forgetPending(d->groupPath);
    d->c4->pendingCleans[d->groupPath] = std::move(p);
    d->groupMarked = false;
}

// A group found OPEN that this process left so on closing, with files that
// are still as it left them, belongs to a table that is whole: the open
// takes it over (a reader just reads).
bool takeOverPending(DATA4* d, const std::string& groupPath) {
    PendingClean* p = findPending(groupPath);
    if (p == nullptr || p->stamp != filesStamp(d)) return false;
    if (!d->dbf->readOnly()) {
        d->groupFile = std::move(p->groupFile);
        d->groupMarked = true;
        d->keysBehind = std::move(p->keysBehind);
        p->owner->pendingCleans.erase(groupPath);
    } else if (!p->keysBehind.empty()) {
        // A reader would find keys of deleted records: openTable has them
        // taken out before a reader's open comes here (finishNoted).
        return false;
    }
    return true;
}

// Opens again, in the context that closed it, a table whose close left keys
// of deleted records in its tags, takes them out and marks its group clean.
int finishNoted(const std::string& groupPath) {
    const PendingClean* p = findPending(groupPath);
    if (p == nullptr) return XB_OK;
    CODE4* owner = p->owner;
    const std::string path = p->tablePath;
    const int readOnly = owner->readOnly, autoOpen = owner->autoOpen, mode = owner->accessMode;
    owner->readOnly = 0;
    owner->autoOpen = 1;
    owner->accessMode = 0;
    DATA4* d = openTable(owner, path);
    owner->readOnly = readOnly;
    owner->autoOpen = autoOpen;
    owner->accessMode = mode;
    if (d == nullptr) return owner->error != 0 ? owner->error : XB_ERR_OPEN;
    return closeTable(d, true, true);
}

// The group is about to be written whole: what a close left pending of it is moot.
void forgetPending(const std::string& groupPath) {
    for (CODE4* c4 : liveContexts()) c4->pendingCleans.erase(groupPath);
}

}  // namespace xbase::detail
