// Tables: open, create, flush, close, their fields by name and number, and
// where a table ends.
#include "xbase/CodeBasePrivate.h"

using namespace xbase::detail;

namespace {

bool hasExtNoCase(const std::string& name, const char* ext) {
    size_t n = std::strlen(ext);
    if (name.size() < n) return false;
    return xbase::upperAscii(name.substr(name.size() - n)) == xbase::upperAscii(ext);
}

}  // namespace

namespace xbase::detail {

std::string stripExt(const std::string& name) {
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string resolve(CODE4* c4, const std::string& dir, const std::string& name, const char* ext,
                    bool* exists) {
    std::string file = hasExtNoCase(name, ext) ? name : name + ext;
    std::string path;
    bool there =
        file.find('/') != std::string::npos
            ? xbase::locateFileNoCase(c4->fs, xbase::dirName(file), xbase::baseName(file), &path)
            : xbase::locateFileNoCase(c4->fs, dir, file, &path);
    if (exists) *exists = there;
    return path;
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
            if (t->index) c4->keptIndexes.park(std::move(t->index));
    for (auto& t : d->tags) t->index.reset();
    d->groupFile.reset();
    d->dbf->close();
    auto it = std::find_if(c4->tables.begin(), c4->tables.end(),
                           [d](const auto& p) { return p.get() == d; });
    if (it != c4->tables.end()) c4->tables.erase(it);
    return rc;
}

DATA4* openTable(CODE4* c4, const std::string& path) {
    std::string alias = xbase::upperAscii(stripExt(xbase::baseName(path)));
    for (auto& t : c4->tables) {
        if (t->dbf->path() == path) {
            setError(c4, XB_ERR_PARAM, path + " is already open");
            return nullptr;
        }
    }
    // A context apart leaves the others' work to them: it reads the files
    // as another program would.
    if (c4->autoOpen && c4->readOnly && !c4->apart) {
        // A reader cannot take over keys of deleted records left in the
        // tags by a close of this process: they are taken out first.
        std::string groupPath;
        CODE4* owner = nullptr;
        for (CODE4* live : liveContexts()) {
            for (const auto& entry : live->pendingCleans) {
                if (entry.second.tablePath == path && !entry.second.keysBehind.empty()) {
                    groupPath = entry.first;
                    owner = entry.second.owner;
                }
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

}  // namespace xbase::detail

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
