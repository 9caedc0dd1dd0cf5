// The engine's call interface over the table, index and group files.
#include "xbase/CodeBase.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "xbase/Dbf.h"
#include "xbase/DbfFormat.h"
#include "xbase/Group.h"
#include "xbase/Ntx.h"
#include "xbase/Number.h"

using xbase::DbfFile;
using xbase::NtxCursor;
using xbase::NtxIndex;
using xbase::Status;

struct FIELD4 {
    DATA4* data;
    int index;
    int offset, len;  // the field's place in the record, for the reads of a walk
};

struct TAG4 {
    DATA4* data;
    std::unique_ptr<NtxIndex> index;
    bool inGroup;
};

struct DATA4 {
    CODE4* c4 = nullptr;
    std::string alias;
    std::string dir;
    std::unique_ptr<DbfFile> dbf;
    std::vector<std::unique_ptr<FIELD4>> fields;
    std::vector<std::unique_ptr<TAG4>> tags;
    std::string groupPath;                   // "" when no group is open with the table
    std::unique_ptr<xbase::File> groupFile;  // open once the table has been written
    bool groupMarked = false;                // the group's state says OPEN because of us
    bool writeFailed = false;                // a step failed while OPEN: the group must stay OPEN
    // Records whose deletion mark is in the table while their keys are still
    // in the tags (see "Deletions left to the pack" below).
    std::vector<uint32_t> keysBehind;

    TAG4* selected = nullptr;
    uint32_t recNo = 0;
    bool eof = false, bof = false;
    std::vector<char> buf, orig;
    // The current record's bytes: in the table's cache while the record is
    // as the table holds it (a walk copies nothing), in buf once changed or
    // blank. Valid until the table's cache is next read or written (see
    // DbfFile::view); every call that does so makes its record current again.
    const char* rec = nullptr;
    bool changed = false, isNew = false;
    NtxCursor cursor;
    bool cursorValid = false;  // the cursor stands on the current record's key
    std::string keyScratch, keyScratch2;
};

struct CODE4 {
    xbase::FileSystem* fs = xbase::defaultFileSystem();
    std::string dir;
    int error = 0;
    std::string errorText;
    int accessMode = 0, autoOpen = 1, safety = 1, errTagName = 1, readOnly = 0;
    ExitHandler exitHandler;
    std::vector<std::unique_ptr<DATA4>> tables;
};

namespace {

int setError(CODE4* c4, int code, const std::string& text) {
    c4->error = code;
    c4->errorText = text;
    return code;
}

int setError(CODE4* c4, const Status& s) {
    return setError(c4, s.code(), s.message());
}

std::string stripExt(const std::string& name) {
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

bool hasExtNoCase(const std::string& name, const char* ext) {
    size_t n = std::strlen(ext);
    if (name.size() < n) return false;
    return xbase::upperAscii(name.substr(name.size() - n)) == xbase::upperAscii(ext);
}

// Resolves a table, group or tag file name in a folder, without regard to
// case; *exists says whether it is there.
std::string resolve(CODE4* c4, const std::string& dir, const std::string& name, const char* ext,
                    bool* exists = nullptr) {
    std::string file = hasExtNoCase(name, ext) ? name : name + ext;
    std::string path;
    bool there = file.find('/') != std::string::npos
                     ? xbase::locateFileNoCase(c4->fs, xbase::dirName(file),
                                               xbase::baseName(file), &path)
                     : xbase::locateFileNoCase(c4->fs, dir, file, &path);
    if (exists) *exists = there;
    return path;
}

void blankBuffer(DATA4* d) {
    std::fill(d->buf.begin(), d->buf.end(), ' ');
    d->rec = d->buf.data();
}

void setEof(DATA4* d) {
    d->recNo = 0;
    d->eof = true;
    d->bof = false;
    d->cursorValid = false;
    blankBuffer(d);
    d->orig = d->buf;
}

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

// Groups left OPEN by a close of this process, waiting for step 4.
struct PendingClean {
    CODE4* owner;
    std::unique_ptr<xbase::File> groupFile;
    uint64_t stamp;                     // filesStamp as the close left the files
    std::vector<std::string> tagPaths;  // to sync before the mark
    std::string tablePath;
    // Deletions whose keys the close left in the tags (see "Deletions left
    // to the pack"): the open that takes the group over takes them too.
    std::vector<uint32_t> keysBehind;
};

std::map<std::string, PendingClean>& pendingCleans() {
    static std::map<std::string, PendingClean> pending;
    return pending;
}

Status finishPending(xbase::FileSystem* fs, const std::string& groupPath, PendingClean& p) {
    Status s;
    for (const std::string& path : p.tagPaths) {
        // Pages a save's close kept unwritten go to the file first.
        s = xbase::writeKeptIndex(path);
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

Status catchUpNoted(DATA4* d);
inline Status catchUpTags(DATA4* d);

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
    PendingClean p{d->c4, std::move(d->groupFile), filesStamp(d), {}, d->dbf->path(),
                   std::move(d->keysBehind)};
    d->keysBehind.clear();
    for (auto& t : d->tags)
        if (t->inGroup) p.tagPaths.push_back(t->index->path());
    pendingCleans()[d->groupPath] = std::move(p);
    d->groupMarked = false;
}

// A group found OPEN that this process left so on closing, with files that
// are still as it left them, belongs to a table that is whole: the open
// takes it over (a reader just reads).
bool takeOverPending(DATA4* d, const std::string& groupPath) {
    auto it = pendingCleans().find(groupPath);
    if (it == pendingCleans().end() || it->second.stamp != filesStamp(d)) return false;
    if (!d->dbf->readOnly()) {
        d->groupFile = std::move(it->second.groupFile);
        d->groupMarked = true;
        d->keysBehind = std::move(it->second.keysBehind);
        pendingCleans().erase(it);
    } else if (!it->second.keysBehind.empty()) {
        // A reader would find keys of deleted records: openTable has them
        // taken out before a reader's open comes here (finishNoted).
        return false;
    }
    return true;
}

DATA4* openTable(CODE4* c4, const std::string& path);
int closeTable(DATA4* d, bool keepChanges, bool forGood);

// Opens again, in the context that closed it, a table whose close left keys
// of deleted records in its tags, takes them out and marks its group clean.
int finishNoted(const std::string& groupPath) {
    auto it = pendingCleans().find(groupPath);
    if (it == pendingCleans().end()) return XB_OK;
    CODE4* owner = it->second.owner;
    const std::string path = it->second.tablePath;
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
    pendingCleans().erase(groupPath);
}

// Keeps the record as the table holds it before its first change, for the
// keys it had (reading a record needs no copy).
void beginChange(DATA4* d) {
    if (d->changed) return;
    if (d->rec != d->buf.data()) std::memcpy(d->buf.data(), d->rec, d->buf.size());
    d->rec = d->buf.data();
    d->orig = d->buf;
}

Status loadRecord(DATA4* d, uint32_t recNo) {
    Status s = d->dbf->view(recNo, &d->rec);
    if (!s.isOk()) return s;
    d->recNo = recNo;
    d->eof = d->bof = false;
    d->changed = d->isNew = false;
    return Status::ok();
}

// ---- Deletions left to the pack ------------------------------------------------
//
// Marking many records deleted (a cascade, an import's removals, a clean-up)
// is followed by a pack, which makes every tag again from the table. Taking
// each key out of each tag first would be work thrown away: a change that
// only marks a record deleted writes the record and leaves its keys where
// they are, noting the record. The tags are then behind their table, and
// the group says OPEN, as it does from the first write on: a crash leaves
// the state a crash always leaves, and the tags are made again at start-up.
// The pack (or zap, or a new group) clears the note. Anything else that
// needs the tags as the table is (a move in a tag's order, a seek, a change
// of another kind, a check) first brings them up to date: key by key when
// few records are noted, by making them again from the table when many are.
// A close keeps the note with what it leaves for the end of the work, as a
// cascade of deletions closes its tables before the pack opens them again:
// the next writer's open in this process takes it over, a reader's open
// first has the tags brought up to date, and so does code4close (see
// finishNoted). Only tags that a group watches over are left behind.

bool onlyMarksDeleted(const DATA4* d) {
    return !d->isNew && d->orig[0] != xbase::dbf::kDeleted &&
           d->buf[0] == xbase::dbf::kDeleted &&
           std::memcmp(d->orig.data() + 1, d->buf.data() + 1, d->buf.size() - 1) == 0;
}

bool tagsMayFallBehind(const DATA4* d) {
    if (d->groupPath.empty() || d->tags.empty()) return false;
    for (const auto& t : d->tags)
        if (!t->inGroup) return false;
    return true;
}

Status buildTags(DATA4* d, const std::vector<xbase::GroupTag>& wanted,
                 const std::vector<std::string>& paths);
Status reopenTags(DATA4* d, const std::vector<std::string>& paths);
void describeTags(DATA4* d, std::vector<xbase::GroupTag>* wanted, std::vector<std::string>* paths);

// The same change of keys as a record going from before to after.
Status moveKeys(DATA4* d, uint32_t recNo, const char* before, const char* after) {
    for (auto& t : d->tags) {
        const xbase::KeyMaker& km = t->index->keys();
        size_t k = static_cast<size_t>(km.keyLen());
        d->keyScratch.resize(k);
        d->keyScratch2.resize(k);
        bool oldIn = before != nullptr && km.passes(before);
        bool newIn = km.passes(after);
        if (oldIn) km.key(before, &d->keyScratch[0]);
        if (newIn) km.key(after, &d->keyScratch2[0]);
        if (oldIn && newIn && d->keyScratch == d->keyScratch2) continue;
        if (oldIn) {
            Status s = t->index->remove(d->keyScratch.data(), recNo);
            if (!s.isOk()) return s;
        }
        if (newIn) {
            Status s = t->index->insert(d->keyScratch2.data(), recNo);
            if (!s.isOk()) return s;
        }
    }
    return Status::ok();
}

// Puts the tags back in step with the table (see above).
Status catchUpNoted(DATA4* d);
inline Status catchUpTags(DATA4* d) {
    return d->keysBehind.empty() ? Status() : catchUpNoted(d);
}

Status catchUpNoted(DATA4* d) {
    d->cursorValid = false;
    // Taking a key out costs a walk down the tree and a page change; making
    // a tag again costs a read of the table and a sort. Past about one
    // record in sixteen the second is cheaper.
    const size_t noted = d->keysBehind.size();
    if (noted >= 1000 && noted * 16 >= d->dbf->recordCount()) {
        std::vector<xbase::GroupTag> wanted;
        std::vector<std::string> paths;
        describeTags(d, &wanted, &paths);
        Status s = buildTags(d, wanted, paths);
        if (s.isOk()) s = reopenTags(d, paths);
        if (s.isOk()) d->keysBehind.clear();
        return s;
    }
    std::vector<char> now(d->buf.size()), before(d->buf.size());
    while (!d->keysBehind.empty()) {
        const uint32_t recNo = d->keysBehind.back();
        Status s = d->dbf->read(recNo, now.data());
        if (!s.isOk()) return s;
        // Noted records changed in nothing but their mark since.
        before = now;
        before[0] = xbase::dbf::kLive;
        s = moveKeys(d, recNo, before.data(), now.data());
        if (!s.isOk()) return s;
        d->keysBehind.pop_back();
    }
    // The reads may have moved the current record out of the cache.
    if (d->recNo > 0 && d->rec != d->buf.data()) return d->dbf->view(d->recNo, &d->rec);
    return Status::ok();
}

// Moves the pending changes of the current record into the table and its tags.
Status flushRecord(DATA4* d) {
    if (!d->changed) return Status::ok();
    if (d->dbf->readOnly()) return Status::error(XB_ERR_WRITE, d->dbf->path() + " is read-only");
    // Checked before the group says OPEN: a refused append must not leave the
    // uncounted records to the repair of a write of ours cut short.
    Status s = d->isNew ? d->dbf->keepsBytesAfterCount() : Status::ok();
    if (s.isOk()) s = beginWrite(d);
    if (!s.isOk()) return s;
    const bool leaveKeys = onlyMarksDeleted(d) && tagsMayFallBehind(d);
    if (!leaveKeys) {
        s = catchUpTags(d);
        if (!s.isOk()) return s;
    }
    s = d->isNew ? d->dbf->append(d->buf.data()) : d->dbf->write(d->recNo, d->buf.data());
    if (!s.isOk()) return s;
    if (leaveKeys) {
        d->keysBehind.push_back(d->recNo);
        d->changed = false;
        d->cursorValid = false;
        return Status::ok();
    }
    s = moveKeys(d, d->recNo, d->isNew ? nullptr : d->orig.data(), d->buf.data());
    if (!s.isOk()) return s;
    d->changed = d->isNew = false;
    d->cursorValid = false;
    return Status::ok();
}

// An error met while the table is being written leaves the group OPEN for
// good: the tags may be out of step, and only a rebuild may say otherwise.
int fail(DATA4* d, const Status& s) {
    if (d->groupMarked) d->writeFailed = true;
    return setError(d->c4, s);
}

// Makes the record the cursor stands on current, or sets end of file.
int takeCursor(DATA4* d) {
    if (!d->cursor.valid()) {
        setEof(d);
        return XB_EOF;
    }
    uint32_t rec = 0;
    Status s = d->selected->index->currentRec(&d->cursor, &rec);
    if (!s.isOk()) return fail(d, s);
    if (rec < 1 || rec > d->dbf->recordCount())
        return setError(d->c4, XB_ERR_INDEX,
                        d->selected->index->path() + " names record " + std::to_string(rec) +
                            ", which the table lacks");
    s = loadRecord(d, rec);
    if (!s.isOk()) return fail(d, s);
    d->cursorValid = true;
    return XB_OK;
}

// Puts the cursor on the current record's key in the selected tag, or where
// that key would be. *onEntry: the record itself has that key.
Status placeCursor(DATA4* d, bool* onEntry) {
    NtxIndex* x = d->selected->index.get();
    std::string key(static_cast<size_t>(x->keyLen()), ' ');
    x->keys().key(d->rec, &key[0]);
    return x->find(&d->cursor, key.data(), d->recNo, onEntry);
}

// forGood: the close ends the table's part of the work (the group is marked
// clean now rather than at the end of the work).
int closeTable(DATA4* d, bool keepChanges, bool forGood) {
    CODE4* c4 = d->c4;
    int rc = 0;
    if (keepChanges) {
        Status s = flushRecord(d);
        // While the group says OPEN the tags need not be written for the
        // commit: a save's close keeps their changed pages for its reopening,
        // and the end of the work writes them before the clean mark. Keys of
        // deletions left to the pack stay as they are with them: the pack
        // that follows a cascade of deletions makes the tags anew, and the
        // end of the work brings them up to date when no pack came.
        bool keepTags = !forGood && s.isOk() && d->groupMarked && !d->writeFailed;
        for (auto& t : d->tags)
            if (keepTags && (!t->inGroup || !t->index->canPark())) keepTags = false;
        if (!s.isOk()) {
            rc = fail(d, s);
        } else if (keepTags) {
            s = d->dbf->flush();
            if (s.isOk()) s = commitTable(d);
            rc = s.isOk() ? XB_OK : fail(d, s);
        } else {
            rc = d4flush(d);  // the tags are brought up to date first
        }
    }
    if (rc == 0 && d->groupMarked) {
        if (forGood) {
            Status s = endWrite(d);
            if (!s.isOk()) rc = fail(d, s);
        } else {
            deferEndWrite(d);
        }
    }
    // A save closes a table and opens it again: keep its tags for that.
    if (keepChanges && rc == 0)
        for (auto& t : d->tags)
            if (t->index) NtxIndex::park(std::move(t->index));
    for (auto& t : d->tags) t->index.reset();
    d->groupFile.reset();
    d->dbf->close();
    auto it = std::find_if(c4->tables.begin(), c4->tables.end(),
                           [d](const auto& p) { return p.get() == d; });
    if (it != c4->tables.end()) c4->tables.erase(it);
    return rc;
}

Status openTag(DATA4* d, const std::string& path, bool inGroup, TAG4** out) {
    std::unique_ptr<NtxIndex> x;
    Status s = NtxIndex::open(d->c4->fs, path, d->dbf->layout(), !d->dbf->readOnly(), &x);
    if (!s.isOk()) return s;
    x->setBeforeWrite([d]() { return beginWrite(d); });
    auto t = std::make_unique<TAG4>();
    t->data = d;
    t->index = std::move(x);
    t->inGroup = inGroup;
    *out = t.get();
    d->tags.push_back(std::move(t));
    return Status::ok();
}

// Opens the tags of the table's group; any problem makes the open fail.
Status openGroup(DATA4* d, const std::string& groupPath) {
    xbase::Group g;
    Status s = xbase::readGroup(d->c4->fs, groupPath, &g);
    if (!s.isOk()) return s.code() == XB_ERR_OPEN ? Status::error(XB_ERR_INDEX, s.message()) : s;
    if (!g.current)
        return Status::error(XB_ERR_INDEX, groupPath + " was written by an earlier version: " +
                                               "its index files must be made again");
    for (const xbase::GroupTag& gt : g.tags) {
        std::string path = xbase::findFileNoCase(d->c4->fs, d->dir, gt.name + ".ntx");
        TAG4* tag = nullptr;
        s = openTag(d, path, true, &tag);
        if (!s.isOk()) {
            if (s.code() == XB_ERR_OPEN)
                return Status::error(XB_ERR_INDEX, "index file missing: " + path);
            return s;
        }
        const xbase::KeyMaker& km = tag->index->keys();
        if (xbase::normalizeExpr(km.expr()) != xbase::normalizeExpr(gt.expr) ||
            xbase::normalizeExpr(km.filter()) != xbase::normalizeExpr(gt.filter))
            return Status::error(XB_ERR_INDEX, path + " is not the index its group lists");
    }
    if (!g.clean) {
        if (!takeOverPending(d, groupPath))
            return Status::error(XB_ERR_INDEX, d->alias +
                                                   " was not closed properly: its index "
                                                   "files may not match it");
    } else if ((g.fileFigures ? withFileFigures(d->c4->fs, filesStamp(d), stampedFiles(d))
                              : filesStamp(d)) != g.stamp)
        return Status::error(XB_ERR_INDEX,
                             d->alias +
                                 " or its index files changed since they were last "
                                 "written together: the index files may not match it");
    d->groupPath = groupPath;
    return Status::ok();
}

// Writes new tag files from builders that hold their keys: each is written
// whole beside its file, then all are synced (their data goes to the disk
// together), renamed over the old files, and the folders synced. On a
// failure the new files not yet in place are removed.
Status writeTags(xbase::FileSystem* fs, std::vector<std::unique_ptr<xbase::NtxBuilder>>& builders,
                 const std::vector<std::string>& paths) {
    const size_t n = builders.size();
    std::vector<std::unique_ptr<xbase::File>> files(n);
    std::vector<std::string> tmps;
    for (const std::string& p : paths) tmps.push_back(p + ".new");
    Status s;
    size_t opened = 0;
    for (; s.isOk() && opened < n; ++opened) {
        xbase::forgetKeptPages(paths[opened]);
        s = fs->open(tmps[opened], xbase::OpenMode::Create, &files[opened]);
        if (!s.isOk()) break;
        s = builders[opened]->writeTo(files[opened].get());
        builders[opened].reset();  // its keys are no longer needed
    }
    for (size_t i = 0; s.isOk() && i < n; ++i) s = files[i]->sync();
    for (auto& f : files) f.reset();
    size_t renamed = 0;
    for (; s.isOk() && renamed < n; ++renamed) s = fs->rename(tmps[renamed], paths[renamed]);
    if (!s.isOk()) {
        for (size_t i = renamed; i < std::min(opened, n); ++i) {
            Status removed = fs->remove(tmps[i]);
            if (!removed.isOk()) return Status::error(s.code(), s.message() + "; " + removed.message());
        }
        return s;
    }
    std::vector<std::string> dirs;
    for (const std::string& p : paths)
        if (std::find(dirs.begin(), dirs.end(), xbase::dirName(p)) == dirs.end())
            dirs.push_back(xbase::dirName(p));
    for (const std::string& dir : dirs)
        if (s.isOk()) s = fs->syncDir(dir);
    return s;
}

// Builders for the given tags, ready for the table's records.
Status makeBuilders(DATA4* d, const std::vector<xbase::GroupTag>& wanted, size_t expected,
                    std::vector<std::unique_ptr<xbase::NtxBuilder>>* builders) {
    for (const auto& tag : wanted) {
        auto b = std::make_unique<xbase::NtxBuilder>();
        Status s = b->init(tag.name, tag.expr, tag.filter, d->dbf->layout());
        if (!s.isOk()) return s;
        b->reserve(expected);
        builders->push_back(std::move(b));
    }
    return Status::ok();
}

// Rebuilds the given tags from the table (for i4create, or tags out of
// step), with one read of the table for all of them.
Status buildTags(DATA4* d, const std::vector<xbase::GroupTag>& wanted,
                 const std::vector<std::string>& paths) {
    std::vector<std::unique_ptr<xbase::NtxBuilder>> builders;
    Status s = makeBuilders(d, wanted, d->dbf->recordCount(), &builders);
    if (!s.isOk()) return s;
    s = d->dbf->scan([&](uint32_t recNo, const char* rec) {
        for (auto& b : builders) b->add(recNo, rec);
    });
    if (!s.isOk()) return s;
    return writeTags(d->c4->fs, builders, paths);
}

void describeTags(DATA4* d, std::vector<xbase::GroupTag>* wanted, std::vector<std::string>* paths) {
    for (auto& t : d->tags) {
        wanted->push_back({t->index->name(), t->index->keys().expr(), t->index->keys().filter()});
        paths->push_back(t->index->path());
    }
}

// Opens the table's tags again from their files (after they were made anew).
Status reopenTags(DATA4* d, const std::vector<std::string>& paths) {
    for (size_t i = 0; i < d->tags.size(); ++i) {
        std::unique_ptr<NtxIndex> x;
        Status s = NtxIndex::open(d->c4->fs, paths[i], d->dbf->layout(), true, &x);
        if (!s.isOk()) return s;
        x->setBeforeWrite([d]() { return beginWrite(d); });
        d->tags[i]->index = std::move(x);
    }
    d->cursorValid = false;
    return Status::ok();
}

// Rewrites the table keeping some records, and makes every open tag again
// from the records kept, as the one read of the table goes by.
template <typename Keep>
int rewriteTable(DATA4* d, Keep keep) {
    const bool failedBefore = d->writeFailed;
    Status s = flushRecord(d);
    // Keys left behind by deletions go with the tags they are in.
    if (!d->keysBehind.empty()) {
        d->keysBehind.clear();
        // Should anything fail from here on, the tags stay marked out of step.
        if (d->groupMarked) d->writeFailed = true;
    }
    if (s.isOk() && d->dbf->readOnly())
        s = Status::error(XB_ERR_WRITE, d->dbf->path() + " is read-only");
    if (s.isOk()) s = d->dbf->keepsBytesAfterCount();
    // The tags are made again from the new table, so their changed pages are
    // not worth writing; the group says OPEN until they are in place.
    if (s.isOk()) s = beginWrite(d);
    std::vector<xbase::GroupTag> wanted;
    std::vector<std::string> paths;
    describeTags(d, &wanted, &paths);
    std::vector<std::unique_ptr<xbase::NtxBuilder>> builders;
    if (s.isOk()) s = makeBuilders(d, wanted, d->dbf->recordCount(), &builders);
    uint32_t kept = 0;
    if (s.isOk())
        s = d->dbf->rewrite([&](uint32_t recNo, const char* rec) {
            if (!keep(recNo, rec)) return false;
            ++kept;
            for (auto& b : builders) b->add(kept, rec);
            return true;
        });
    if (!s.isOk()) {
        // The new table may be in place and lost to us: the old record
        // numbers then name nothing.
        if (!d->dbf->usable().isOk()) {
            setEof(d);
            d->eof = false;
        }
        return fail(d, s);
    }
    s = writeTags(d->c4->fs, builders, paths);
    if (s.isOk()) s = reopenTags(d, paths);
    if (!s.isOk()) return fail(d, s);
    d->writeFailed = failedBefore;
    s = endWrite(d);
    if (!s.isOk()) return fail(d, s);
    setEof(d);
    d->eof = false;
    return XB_OK;
}

}  // namespace

// ---- Context ----------------------------------------------------------------

CODE4* code4initP() {
    return new CODE4;
}

int code4initUndoP(CODE4* c4) {
    if (c4 == nullptr) return 0;
    int rc = code4close(c4);
    delete c4;
    return rc;
}

int code4errorCode(CODE4* c4, int newCode) {
    int old = c4->error;
    c4->error = newCode;
    if (newCode == 0) c4->errorText.clear();
    return old;
}

const std::string& code4errorText(const CODE4* c4) {
    return c4->errorText;
}

void code4exitHandler(CODE4* c4, ExitHandler handler) {
    c4->exitHandler = std::move(handler);
}

namespace {
void endProgram(CODE4* c4, int code) {
    const std::string& text = c4->errorText;
    if (c4->exitHandler) {
        c4->exitHandler(code, text);
        return;
    }
    std::fprintf(stderr, "Tallywick: %s\n",
                 text.empty() ? ("error " + std::to_string(code)).c_str() : text.c_str());
    std::exit(EXIT_FAILURE);
}
}  // namespace

int error4exitTest(CODE4* c4) {
    if (c4->error >= 0) return 0;
    int code = c4->error;
    endProgram(c4, code);
    return code;
}

void code4exit(CODE4* c4) {
    endProgram(c4, c4->error);
}

int code4accessMode(CODE4* c4, int mode) {
    int old = c4->accessMode;
    c4->accessMode = mode;
    return old;
}
int code4autoOpen(CODE4* c4, int on) {
    int old = c4->autoOpen;
    c4->autoOpen = on;
    return old;
}
int code4safety(CODE4* c4, int on) {
    int old = c4->safety;
    c4->safety = on;
    return old;
}
int code4readOnly(CODE4* c4, int on) {
    int old = c4->readOnly;
    c4->readOnly = on;
    return old;
}
int code4errTagName(CODE4* c4, int on) {
    int old = c4->errTagName;
    c4->errTagName = on;
    return old;
}

void code4directory(CODE4* c4, const std::string& dir) {
    c4->dir = dir;
}
const std::string& code4directoryGet(const CODE4* c4) {
    return c4->dir;
}
int code4fileSystem(CODE4* c4, xbase::FileSystem* fs) {
    // An open table's files were opened through the old one, and its group
    // would be written through the new one.
    if (!c4->tables.empty())
        return setError(c4, XB_ERR_PARAM,
                        "the file system cannot be changed while tables are open (" +
                            c4->tables.front()->dbf->path() + ")");
    // Groups this context left for its end hold files of the old one: end them now.
    if (int rc = code4close(c4); rc != XB_OK) return rc;
    c4->fs = fs ? fs : xbase::defaultFileSystem();
    return XB_OK;
}

int code4close(CODE4* c4) {
    int rc = 0;
    while (!c4->tables.empty()) {
        int r = d4close(c4->tables.back().get());
        if (rc == 0) rc = r;
    }
    // Tables closed with keys of deleted records still in their tags are
    // opened again to take them out; the rest only wait for their mark.
    std::vector<std::string> noted;
    for (const auto& entry : pendingCleans())
        if (entry.second.owner == c4 && !entry.second.keysBehind.empty())
            noted.push_back(entry.first);
    for (const std::string& groupPath : noted) {
        int r = finishNoted(groupPath);
        if (rc == 0) rc = r;
    }
    auto& pending = pendingCleans();
    for (auto it = pending.begin(); it != pending.end();) {
        if (it->second.owner != c4) {
            ++it;
            continue;
        }
        // Tags still behind their table are never marked clean: the group
        // stays OPEN, and the tags are made again at the next start.
        Status s = it->second.keysBehind.empty()
                       ? finishPending(c4->fs, it->first, it->second)
                       : Status::error(XB_ERR_INDEX, it->second.tablePath +
                                                         ": its index files could not be brought "
                                                         "up to date");
        if (!s.isOk() && rc == 0) rc = setError(c4, s);
        it = pending.erase(it);
    }
    return rc;
}

int code4flush(CODE4* c4) {
    int rc = 0;
    for (auto& t : c4->tables) {
        const int r = d4flush(t.get());
        if (rc == 0) rc = r;
    }
    return rc;
}

// ---- Tables -------------------------------------------------------------------

namespace {

DATA4* openTable(CODE4* c4, const std::string& path) {
    std::string alias = xbase::upperAscii(stripExt(xbase::baseName(path)));
    for (auto& t : c4->tables) {
        if (t->dbf->path() == path) {
            setError(c4, XB_ERR_PARAM, path + " is already open");
            return nullptr;
        }
    }
    if (c4->autoOpen && c4->readOnly) {
        // A reader cannot take over keys of deleted records left in the
        // tags by a close of this process: they are taken out first.
        std::string groupPath;
        CODE4* owner = nullptr;
        for (const auto& entry : pendingCleans()) {
            if (entry.second.tablePath == path && !entry.second.keysBehind.empty()) {
                groupPath = entry.first;
                owner = entry.second.owner;
            }
        }
        if (owner != nullptr && finishNoted(groupPath) != XB_OK) {
            if (owner != c4) setError(c4, owner->error, owner->errorText);
            return nullptr;
        }
    }
    auto d = std::make_unique<DATA4>();
    d->c4 = c4;
    d->alias = alias;
    d->dir = xbase::dirName(path);
    Status s = DbfFile::open(c4->fs, path, !c4->readOnly, c4->accessMode == 1, &d->dbf);
    if (!s.isOk()) {
        setError(c4, s);
        return nullptr;
    }
    const auto& fields = d->dbf->layout().fields;
    for (size_t i = 0; i < fields.size(); ++i)
        d->fields.push_back(std::unique_ptr<FIELD4>(
            new FIELD4{d.get(), static_cast<int>(i), fields[i].offset, fields[i].len}));
    d->buf.assign(static_cast<size_t>(d->dbf->recordLength()), ' ');
    d->orig = d->buf;
    d->rec = d->buf.data();
    if (c4->autoOpen) {
        std::string group;
        if (xbase::locateFileNoCase(c4->fs, d->dir, stripExt(xbase::baseName(path)) + ".cgp",
                                    &group)) {
            s = openGroup(d.get(), group);
            if (!s.isOk()) {
                setError(c4, s);
                return nullptr;
            }
        }
    }
    DATA4* out = d.get();
    c4->tables.push_back(std::move(d));
    // Opening reads no record: the table stands before its first one until
    // the caller positions it.
    setEof(out);
    out->eof = false;
    return out;
}

}  // namespace

DATA4* d4open(CODE4* c4, const char* name) {
    if (name == nullptr || *name == '\0') {
        setError(c4, XB_ERR_PARAM, "no table name");
        return nullptr;
    }
    bool exists = false;
    std::string path = resolve(c4, c4->dir, name, ".dbf", &exists);
    if (!exists) {
        setError(c4, XB_ERR_OPEN, "no such table: " + path);
        return nullptr;
    }
    return openTable(c4, path);
}

DATA4* d4create(CODE4* c4, const char* name, const FIELD4INFO* fields) {
    if (name == nullptr || *name == '\0' || fields == nullptr) {
        setError(c4, XB_ERR_PARAM, "no table name or fields");
        return nullptr;
    }
    std::string path = resolve(c4, c4->dir, name, ".dbf");
    if (c4->fs->exists(path)) {
        if (c4->safety) {
            setError(c4, XB_ERR_EXISTS, path + " already exists");
            return nullptr;
        }
        for (auto& t : c4->tables) {
            if (t->dbf->path() == path) {
                setError(c4, XB_ERR_PARAM, path + " is open");
                return nullptr;
            }
        }
    }
    xbase::Layout layout;
    int offset = 1;
    for (const FIELD4INFO* f = fields; f->name != nullptr && *f->name != '\0'; ++f) {
        xbase::FieldDef def;
        def.name = xbase::upperAscii(f->name);
        def.type = static_cast<char>(std::toupper(static_cast<unsigned char>(f->type)));
        def.len = f->len;
        def.dec = f->dec;
        def.offset = offset;
        offset += f->len;
        layout.fields.push_back(def);
    }
    layout.recordLength = offset;
    Status s = DbfFile::create(c4->fs, path, layout);
    if (!s.isOk()) {
        setError(c4, s);
        return nullptr;
    }
    // A group left from an earlier table of that name no longer fits it.
    int oldAuto = c4->autoOpen;
    c4->autoOpen = 0;
    DATA4* d = openTable(c4, path);
    c4->autoOpen = oldAuto;
    return d;
}

int d4flush(DATA4* d) {
    // The table first: when it cannot be written, the tag files are left as
    // they were. Keys left behind by deletions are taken out now, so that a
    // failure to write them is this call's.
    Status s = flushRecord(d);
    if (s.isOk()) s = catchUpTags(d);
    if (s.isOk()) s = d->dbf->flush();
    for (auto& t : d->tags)
        if (s.isOk()) s = t->index->flush();
    if (s.isOk()) s = commitTable(d);
    return s.isOk() ? XB_OK : fail(d, s);
}

int d4close(DATA4* d) {
    if (d == nullptr) return 0;
    return closeTable(d, true, false);
}

const char* d4alias(const DATA4* d) {
    return d->alias.c_str();
}
const std::string& d4fileName(const DATA4* d) {
    return d->dbf->path();
}

FIELD4* d4field(DATA4* d, const char* name) {
    int j = d->dbf->layout().find(name ? name : "");
    if (j < 0) {
        setError(d->c4, XB_ERR_FIELD_NAME, d->alias + " has no field " + (name ? name : ""));
        return nullptr;
    }
    return d->fields[static_cast<size_t>(j)].get();
}

int d4numFields(const DATA4* d) {
    return static_cast<int>(d->fields.size());
}

FIELD4* d4fieldJ(DATA4* d, int j) {
    if (j < 1 || j > static_cast<int>(d->fields.size())) return nullptr;
    return d->fields[static_cast<size_t>(j - 1)].get();
}

TAG4* d4tag(DATA4* d, const char* name) {
    std::string n = xbase::upperAscii(name ? name : "");
    for (auto& t : d->tags)
        if (!n.empty() && t->index->name() == n) return t.get();
    if (d->c4->errTagName) setError(d->c4, XB_ERR_TAG_NAME, d->alias + " has no tag " + n);
    return nullptr;
}

int d4numTags(const DATA4* d) {
    return static_cast<int>(d->tags.size());
}

TAG4* d4tagJ(DATA4* d, int j) {
    if (j < 1 || j > static_cast<int>(d->tags.size())) return nullptr;
    return d->tags[static_cast<size_t>(j - 1)].get();
}

void d4tagSelect(DATA4* d, TAG4* tag) {
    d->selected = (tag && tag->data == d) ? tag : nullptr;
    d->cursorValid = false;
}
void d4tagSelectP(DATA4* d, TAG4* tag) {
    d4tagSelect(d, tag);
}
TAG4* d4tagSelected(DATA4* d) {
    return d->selected;
}

int d4top(DATA4* d) {
    Status s = flushRecord(d);
    if (!s.isOk()) return fail(d, s);
    if (d->selected) {
        s = catchUpTags(d);
        if (s.isOk()) s = d->selected->index->first(&d->cursor);
        if (!s.isOk()) return fail(d, s);
        return takeCursor(d);
    }
    if (d->dbf->recordCount() == 0) {
        setEof(d);
        return XB_EOF;
    }
    s = loadRecord(d, 1);
    return s.isOk() ? XB_OK : fail(d, s);
}

int d4bottom(DATA4* d) {
    Status s = flushRecord(d);
    if (!s.isOk()) return fail(d, s);
    if (d->selected) {
        s = catchUpTags(d);
        if (s.isOk()) s = d->selected->index->last(&d->cursor);
        if (!s.isOk()) return fail(d, s);
        return takeCursor(d);
    }
    if (d->dbf->recordCount() == 0) {
        setEof(d);
        return XB_EOF;
    }
    s = loadRecord(d, d->dbf->recordCount());
    return s.isOk() ? XB_OK : fail(d, s);
}

namespace {

int skipOne(DATA4* d, bool forward) {
    Status s;
    if (!d->selected) {
        uint32_t count = d->dbf->recordCount();
        if (forward) {
            if (d->recNo == 0 && !d->eof) {
                if (count == 0) return XB_EOF;
                s = loadRecord(d, 1);
                return s.isOk() ? XB_OK : fail(d, s);
            }
            if (d->eof || d->recNo >= count) {
                setEof(d);
                return XB_EOF;
            }
            s = loadRecord(d, d->recNo + 1);
            return s.isOk() ? XB_OK : fail(d, s);
        }
        if (d->eof || d->recNo == 0) {
            if (count == 0) return XB_BOF;
            s = loadRecord(d, count);
            return s.isOk() ? XB_OK : fail(d, s);
        }
        if (d->recNo <= 1) {
            d->bof = true;
            return XB_BOF;
        }
        s = loadRecord(d, d->recNo - 1);
        return s.isOk() ? XB_OK : fail(d, s);
    }

    s = catchUpTags(d);
    if (!s.isOk()) return fail(d, s);
    NtxIndex* x = d->selected->index.get();
    if (d->eof || d->recNo == 0) {
        s = forward ? x->first(&d->cursor) : x->last(&d->cursor);
        if (!s.isOk()) return fail(d, s);
        if (forward && d->eof) {
            setEof(d);
            return XB_EOF;
        }
        return takeCursor(d);
    }
    bool onEntry = d->cursorValid;
    if (!d->cursorValid) {
        s = placeCursor(d, &onEntry);
        if (!s.isOk()) return fail(d, s);
    }
    if (forward) {
        if (onEntry) s = x->next(&d->cursor);
    } else {
        if (d->cursor.valid()) {
            s = x->prev(&d->cursor);
        } else {
            s = x->last(&d->cursor);
        }
    }
    if (!s.isOk()) return fail(d, s);
    if (d->cursor.valid()) return takeCursor(d);
    if (forward) {
        setEof(d);
        return XB_EOF;
    }
    // Before the first key: stay on the first record, as xBase does.
    s = x->first(&d->cursor);
    if (!s.isOk()) return fail(d, s);
    int rc = takeCursor(d);
    if (rc < 0) return rc;
    d->bof = true;
    return XB_BOF;
}

}  // namespace

int d4skip(DATA4* d, long n) {
    // The usual step of a walk in a tag's order: the next key is in the
    // same leaf page, and its record is read where the cache holds it.
    if (n == 1 && d->selected != nullptr && d->cursorValid && !d->changed &&
        d->keysBehind.empty()) {
        uint32_t rec = 0;
        if (d->selected->index->nextInLeaf(&d->cursor, &rec)) {
            if (rec >= 1 && rec <= d->dbf->recordCount() && loadRecord(d, rec).isOk())
                return XB_OK;
            // Back a step: the long way says what is wrong.
            --d->cursor.path.back().index;
            --d->cursor.steps;
        }
    }
    Status s = flushRecord(d);
    if (!s.isOk()) return fail(d, s);
    int rc = XB_OK;
    bool forward = n >= 0;
    for (long i = 0; i < (n < 0 ? -n : n); ++i) {
        rc = skipOne(d, forward);
        if (rc != XB_OK) break;
    }
    return rc;
}

int d4seek(DATA4* d, const char* key) {
    Status s = flushRecord(d);
    if (!s.isOk()) return fail(d, s);
    if (!d->selected)
        return setError(d->c4, XB_ERR_NO_TAG, d->alias + ": a seek needs a selected tag");
    s = catchUpTags(d);
    if (!s.isOk()) return fail(d, s);
    NtxIndex* x = d->selected->index.get();
    std::string k = x->keys().seekKey(key ? key : "");
    s = x->seek(&d->cursor, k.data(), k.size(), false, 0);
    if (!s.isOk()) return fail(d, s);
    int rc = takeCursor(d);
    if (rc != XB_OK) return rc;
    std::string cur;
    uint32_t rec = 0;
    s = x->current(d->cursor, &cur, &rec);
    if (!s.isOk()) return fail(d, s);
    return cur.compare(0, k.size(), k) == 0 ? XB_OK : XB_AFTER;
}

int d4go(DATA4* d, long recNo) {
    Status s = flushRecord(d);
    if (!s.isOk()) return fail(d, s);
    if (recNo < 1 || static_cast<unsigned long>(recNo) > d->dbf->recordCount())
        return setError(d->c4, XB_ERR_RECNO, d->alias + " has no record " + std::to_string(recNo));
    s = loadRecord(d, static_cast<uint32_t>(recNo));
    d->cursorValid = false;
    return s.isOk() ? XB_OK : fail(d, s);
}

long d4recNo(const DATA4* d) {
    return static_cast<long>(d->recNo);
}

long d4recCountDo(DATA4* d) {
    return static_cast<long>(d->dbf->recordCount()) + (d->isNew ? 1 : 0);
}

int d4eof(const DATA4* d) {
    return d->eof ? 1 : 0;
}
int d4bof(const DATA4* d) {
    return d->bof ? 1 : 0;
}

int d4appendBlank(DATA4* d) {
    Status s = flushRecord(d);
    if (!s.isOk()) return fail(d, s);
    if (d->dbf->readOnly()) return setError(d->c4, XB_ERR_WRITE, d->dbf->path() + " is read-only");
    if (d->dbf->recordCount() == UINT32_MAX)
        return setError(d->c4, XB_ERR_WRITE, d->alias + " is full");
    blankBuffer(d);
    d->isNew = d->changed = true;
    d->recNo = d->dbf->recordCount() + 1;
    d->eof = d->bof = false;
    d->cursorValid = false;
    return XB_OK;
}

void d4delete(DATA4* d) {
    if (d->recNo == 0 || d->rec[0] == xbase::dbf::kDeleted) return;
    beginChange(d);
    d->buf[0] = xbase::dbf::kDeleted;
    d->changed = true;
}

void d4recall(DATA4* d) {
    if (d->recNo == 0 || d->rec[0] != xbase::dbf::kDeleted) return;
    beginChange(d);
    d->buf[0] = xbase::dbf::kLive;
    d->changed = true;
}

int d4deleted(const DATA4* d) {
    return (d->recNo != 0 && d->rec[0] == xbase::dbf::kDeleted) ? 1 : 0;
}

int d4changed(const DATA4* d) {
    return d->changed ? 1 : 0;
}

void d4discard(DATA4* d) {
    if (!d->changed) return;
    if (d->isNew) {
        setEof(d);
        d->eof = false;
        d->changed = d->isNew = false;
        return;
    }
    d->buf = d->orig;
    d->rec = d->buf.data();
    d->changed = false;
}

int d4refresh(DATA4* d) {
    int rc = d4flush(d);
    if (rc != XB_OK) return rc;
    Status s = d->dbf->refresh();
    for (auto& t : d->tags)
        if (s.isOk()) s = t->index->refresh();
    if (!s.isOk()) return fail(d, s);
    d->cursorValid = false;
    if (d->recNo > 0) {
        if (d->recNo > d->dbf->recordCount()) {
            setEof(d);
        } else {
            s = loadRecord(d, d->recNo);
            if (!s.isOk()) return fail(d, s);
        }
    }
    return XB_OK;
}

int d4pack(DATA4* d) {
    return rewriteTable(d,
                        [](uint32_t, const char* rec) { return rec[0] != xbase::dbf::kDeleted; });
}

int d4zap(DATA4* d, long startRec, long count) {
    if (startRec < 1 || count < 0)
        return setError(d->c4, XB_ERR_PARAM, d->alias + ": bad range to remove");
    uint64_t from = static_cast<uint64_t>(startRec);
    uint64_t to = from + static_cast<uint64_t>(count);
    return rewriteTable(
        d, [from, to](uint32_t recNo, const char*) { return recNo < from || recNo >= to; });
}

int i4create(DATA4* d, const char* groupName, const TAG4INFO* tags) {
    CODE4* c4 = d->c4;
    std::vector<xbase::GroupTag> wanted;
    for (const TAG4INFO* t = tags; t && t->name && *t->name; ++t) {
        if (!xbase::validTagName(t->name))
            return setError(c4, XB_ERR_PARAM, std::string("invalid tag name ") + t->name);
        if (t->unique || t->descending)
            return setError(
                c4, XB_ERR_PARAM,
                std::string("tag ") + t->name + ": unique and descending tags are not supported");
        wanted.push_back({xbase::upperAscii(t->name), t->expression ? t->expression : "",
                          t->filter ? t->filter : ""});
    }
    if (wanted.empty()) return setError(c4, XB_ERR_PARAM, d->alias + ": no tags to create");
    std::string group =
        groupName && *groupName ? groupName : stripExt(xbase::baseName(d->dbf->path()));
    std::string groupPath = resolve(c4, d->dir, group, ".cgp");
    std::vector<std::string> paths;
    for (const auto& tag : wanted) {
        // Keep the spelling the caller gave the tag for a new file.
        std::string given;
        for (const TAG4INFO* t = tags; t && t->name && *t->name; ++t)
            if (xbase::upperAscii(t->name) == tag.name) given = t->name;
        paths.push_back(resolve(c4, d->dir, given, ".ntx"));
    }
    if (c4->safety) {
        for (const auto& p : paths)
            if (c4->fs->exists(p)) return setError(c4, XB_ERR_EXISTS, p + " already exists");
        if (c4->fs->exists(groupPath))
            return setError(c4, XB_ERR_EXISTS, groupPath + " already exists");
    }
    for (const auto& tag : wanted) {
        xbase::KeyMaker km;
        Status s = km.compile(tag.expr, tag.filter, d->dbf->layout());
        if (!s.isOk()) return fail(d, s);
    }
    int rc = d4flush(d);
    if (rc != XB_OK) return rc;
    // Tags of the old group, or of the same files, are replaced.
    for (size_t i = d->tags.size(); i-- > 0;) {
        NtxIndex* x = d->tags[i]->index.get();
        bool replaced =
            d->tags[i]->inGroup || std::find(paths.begin(), paths.end(), x->path()) != paths.end();
        if (!replaced) continue;
        if (d->selected == d->tags[i].get()) d->selected = nullptr;
        d->tags.erase(d->tags.begin() + static_cast<long>(i));
    }
    // Keys left behind by deletions are in the tags being replaced.
    if (d->tags.empty()) d->keysBehind.clear();
    if (Status cs = catchUpTags(d); !cs.isOk()) return fail(d, cs);
    // The group goes first, marked OPEN, so that a crash before the last tag
    // file is in place leaves a group that says so.
    forgetPending(groupPath);
    // The tags are made from the table as the system holds it, which may
    // include writes of a failed close that never reached the disk: they are
    // made durable before the tags can be marked as matching them.
    Status s = d->dbf->sync(true);
    if (!s.isOk()) return fail(d, s);
    xbase::Group g;
    g.tags = wanted;
    g.clean = false;
    // The group file is replaced: a handle on the old one must not be written.
    d->groupFile.reset();
    d->groupPath = groupPath;
    d->groupMarked = true;
    s = xbase::writeGroup(c4->fs, groupPath, g);
    if (s.isOk()) s = buildTags(d, wanted, paths);
    for (size_t i = 0; s.isOk() && i < paths.size(); ++i) {
        TAG4* tag = nullptr;
        s = openTag(d, paths[i], true, &tag);
    }
    if (s.isOk()) s = endWrite(d);
    if (!s.isOk()) return fail(d, s);
    d->cursorValid = false;
    return XB_OK;
}

TAG4* i4open(DATA4* d, const char* tagFileName) {
    if (tagFileName == nullptr || *tagFileName == '\0') {
        setError(d->c4, XB_ERR_PARAM, "no index file name");
        return nullptr;
    }
    std::string path = resolve(d->c4, d->dir, tagFileName, ".ntx");
    TAG4* tag = nullptr;
    Status s = openTag(d, path, false, &tag);
    if (!s.isOk()) {
        setError(d->c4, s);
        return nullptr;
    }
    return tag;
}

namespace {

// Flushes, then sets where the table ends by endBy; no record is current afterwards.
int setTableEnd(DATA4* d, Status (xbase::DbfFile::*endBy)()) {
    int rc = d4flush(d);
    if (rc != XB_OK) return rc;
    Status s = (d->dbf.get()->*endBy)();
    if (!s.isOk()) return fail(d, s);
    setEof(d);
    d->eof = false;
    return XB_OK;
}

}  // namespace

int d4settle(DATA4* d) {
    return setTableEnd(d, &xbase::DbfFile::settle);
}

int d4countInRecordsAfterCount(DATA4* d) {
    return setTableEnd(d, &xbase::DbfFile::countInRecordsAfterCount);
}

std::string d4afterCount(const DATA4* d) {
    return d->dbf->afterCountText();
}

uint64_t d4countedEnd(const DATA4* d) {
    return d->dbf->countedEnd();
}

long d4recWidth(const DATA4* d) {
    return d->dbf->recordLength();
}

uint64_t d4bytesAfterCount(const DATA4* d) {
    return d->dbf->bytesAfterCount();
}

std::string d4countFault(const DATA4* d) {
    return d->dbf->countFault();
}

long d4headerCount(const DATA4* d) {
    return static_cast<long>(d->dbf->headerCount());
}

long d4recordsAfterCount(const DATA4* d) {
    return static_cast<long>(d->dbf->recordsAfterCount());
}

int d4check(DATA4* d, std::string* report) {
    std::string problems;
    int rc = d4flush(d);
    if (rc != XB_OK) return rc;
    const std::string countFault = d->dbf->countFault();
    if (!countFault.empty()) problems += d->dbf->path() + ": " + countFault + "\n";
    for (auto& t : d->tags) {
        NtxIndex* x = t->index.get();
        std::vector<std::pair<std::string, uint32_t>> have;
        Status s = x->verify(&have, &problems);
        if (!s.isOk()) {
            problems += s.message() + "\n";
            continue;
        }
        std::vector<std::pair<std::string, uint32_t>> want;
        const xbase::KeyMaker& km = x->keys();
        std::string key(static_cast<size_t>(km.keyLen()), ' ');
        s = d->dbf->scan([&](uint32_t recNo, const char* rec) {
            if (!km.passes(rec)) return;
            km.key(rec, &key[0]);
            want.emplace_back(key, recNo);
        });
        if (!s.isOk()) return fail(d, s);
        std::sort(want.begin(), want.end());
        std::sort(have.begin(), have.end());
        if (have == want) continue;
        int shown = 0;
        std::vector<std::pair<std::string, uint32_t>> extra, missing;
        std::set_difference(have.begin(), have.end(), want.begin(), want.end(),
                            std::back_inserter(extra));
        std::set_difference(want.begin(), want.end(), have.begin(), have.end(),
                            std::back_inserter(missing));
        problems += x->path() + ": " + std::to_string(have.size()) + " keys, the table gives " +
                    std::to_string(want.size()) + "\n";
        for (const auto& e : extra) {
            if (++shown > 10) break;
            problems += "  key \"" + e.first + "\" for record " + std::to_string(e.second) +
                        " should not be there\n";
        }
        for (const auto& e : missing) {
            if (++shown > 20) break;
            problems += "  key \"" + e.first + "\" for record " + std::to_string(e.second) +
                        " is missing\n";
        }
    }
    if (report) *report = problems;
    if (problems.empty()) return XB_OK;
    return setError(d->c4, XB_ERR_INDEX, problems);
}

// ---- Tags ---------------------------------------------------------------------

const char* t4alias(const TAG4* tag) {
    return tag->index->name().c_str();
}
const char* t4expr(const TAG4* tag) {
    return tag->index->keys().expr().c_str();
}
const char* t4filter(const TAG4* tag) {
    return tag->index->keys().filter().c_str();
}
int t4keyLen(const TAG4* tag) {
    return tag->index->keyLen();
}

std::string t4keyOfCurrent(TAG4* tag) {
    std::string key(static_cast<size_t>(tag->index->keyLen()), ' ');
    tag->index->keys().key(tag->data->rec, &key[0]);
    return key;
}

// ---- Fields -------------------------------------------------------------------

namespace {

const xbase::FieldDef& def(const FIELD4* f) {
    return f->data->dbf->layout().fields[static_cast<size_t>(f->index)];
}
const char* bytes(const FIELD4* f) {
    return f->data->rec + f->offset;
}

int assignBytes(FIELD4* f, const char* text, size_t n) {
    DATA4* d = f->data;
    if (d->recNo == 0)
        return setError(d->c4, XB_ERR_RECNO, d->alias + ": no current record to change");
    const xbase::FieldDef& fd = def(f);
    beginChange(d);
    char* p = d->buf.data() + fd.offset;
    size_t len = static_cast<size_t>(fd.len);
    std::memset(p, ' ', len);
    std::memcpy(p, text, std::min(n, len));
    d->changed = true;
    return XB_OK;
}

int assignNumber(FIELD4* f, double v) {
    DATA4* d = f->data;
    const xbase::FieldDef& fd = def(f);
    if (fd.numeric()) {
        if (d->recNo == 0)
            return setError(d->c4, XB_ERR_RECNO, d->alias + ": no current record to change");
        // Laid out straight into the record; a number that does not fit
        // leaves the field as it was.
        beginChange(d);
        if (!xbase::formatField(v, fd.len, fd.dec, d->buf.data() + fd.offset))
            return setError(d->c4, XB_ERR_OVERFLOW,
                            d->alias + "." + fd.name + ": " + xbase::formatFixed(v, fd.dec) +
                                " does not fit the field");
        d->changed = true;
        return XB_OK;
    }
    if (fd.type == 'C') {
        std::string s = xbase::formatFixed(v, 0);
        if (std::floor(v) != v) s = xbase::formatFixed(v, 6);
        return assignBytes(f, s.data(), s.size());
    }
    return setError(d->c4, XB_ERR_PARAM, d->alias + "." + fd.name + " does not take a number");
}

}  // namespace

const char* f4name(const FIELD4* f) {
    return def(f).name.c_str();
}
char f4type(const FIELD4* f) {
    return def(f).type == 'F' ? 'N' : def(f).type;
}
int f4len(const FIELD4* f) {
    return def(f).len;
}
int f4decimals(const FIELD4* f) {
    return def(f).dec;
}

std::string f4str(const FIELD4* f) {
    return std::string(bytes(f), static_cast<size_t>(f->len));
}

std::string_view f4view(const FIELD4* f) {
    return std::string_view(bytes(f), static_cast<size_t>(f->len));
}

double f4double2(const FIELD4* f) {
    double v = 0;
    if (!xbase::parseNumber(bytes(f), static_cast<size_t>(f->len), &v)) return 0;
    return v;
}

long f4long(const FIELD4* f) {
    // Whole numbers, the usual content, are read without going through a double.
    const char* p = bytes(f);
    const char* e = p + f->len;
    while (p < e && *p == ' ') ++p;
    bool negative = p < e && *p == '-';
    if (negative) ++p;
    long whole = 0;
    const char* digits = p;
    while (p < e && *p >= '0' && *p <= '9' && p - digits < 18) whole = whole * 10 + (*p++ - '0');
    const char* q = p;
    while (q < e && *q == ' ') ++q;
    if (q == e && (p > digits || !negative)) return negative ? -whole : whole;
    double v = std::trunc(f4double2(f));
    if (v > static_cast<double>(LONG_MAX)) return LONG_MAX;
    if (v < static_cast<double>(LONG_MIN)) return LONG_MIN;
    return static_cast<long>(v);
}

int f4int(const FIELD4* f) {
    long v = f4long(f);
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

int f4true(const FIELD4* f) {
    char c = *bytes(f);
    return (c == 'T' || c == 't' || c == 'Y' || c == 'y') ? 1 : 0;
}

int f4assign(FIELD4* f, const char* text) {
    DATA4* d = f->data;
    const xbase::FieldDef& fd = def(f);
    if (text == nullptr) text = "";
    const size_t n = std::strlen(text);
    // The text without blanks around it.
    size_t b = 0, e = n;
    while (b < e && text[b] == ' ') ++b;
    while (e > b && text[e - 1] == ' ') --e;
    auto refuse = [&](const char* what) {
        return setError(d->c4, XB_ERR_PARAM,
                        d->alias + "." + fd.name + ": \"" + text + "\" is not " + what);
    };
    switch (fd.type) {
        case 'N':
        case 'F': {
            double v = 0;
            if (!xbase::parseNumber(text, n, &v)) return refuse("a number");
            if (b == e) return assignBytes(f, "", 0);
            return assignNumber(f, v);
        }
        case 'D': {
            if (b == e) return assignBytes(f, "", 0);
            if (e - b != 8) return refuse("a yyyymmdd date");
            for (size_t i = b; i < e; ++i)
                if (text[i] < '0' || text[i] > '9') return refuse("a yyyymmdd date");
            return assignBytes(f, text + b, 8);
        }
        case 'L': {
            char c = n == 0 ? ' ' : text[0];
            char v;
            if (c == 'T' || c == 't' || c == 'Y' || c == 'y') {
                v = 'T';
            } else if (c == 'F' || c == 'f' || c == 'N' || c == 'n') {
                v = 'F';
            } else if (c == ' ' || c == '?') {
                v = ' ';
            } else {
                return refuse("a logical value");
            }
            return assignBytes(f, &v, 1);
        }
        default:
            return assignBytes(f, text, n);
    }
}

int f4assignInt(FIELD4* f, int value) {
    return assignNumber(f, value);
}
int f4assignLong(FIELD4* f, long value) {
    return assignNumber(f, static_cast<double>(value));
}
int f4assignDouble(FIELD4* f, double value) {
    return assignNumber(f, value);
}
