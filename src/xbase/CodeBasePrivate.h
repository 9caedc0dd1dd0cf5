// What the files of the engine's call interface (CodeBase.h) share: the
// handles behind its opaque types, and the steps of one file that the
// others take. Internal to src/xbase.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "xbase/CodeBase.h"
#include "xbase/Dbf.h"
#include "xbase/DbfFormat.h"
#include "xbase/Group.h"
#include "xbase/Ntx.h"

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
    // in the tags (see "Deletions left to the pack" in PackDeletions.cpp).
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

namespace xbase::detail {

// A group left OPEN by a close of this process, waiting for step 4 (see
// DurableWrites.cpp).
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

// The kept indexes of every context alive (Context.cpp).
std::vector<xbase::KeptIndexes*> everyKeptIndexes();

}  // namespace xbase::detail

struct CODE4 {
    // What this context's closes left for the end of its work: the groups
    // still OPEN, by path, and the indexes kept for their reopening. Its end
    // (code4close, code4initUndoP) finishes the first and lets the second go.
    std::map<std::string, xbase::detail::PendingClean> pendingCleans;
    // A context apart (code4initApartP) is not among the live contexts, and
    // its kept indexes are its own alone.
    bool apart = false;
    xbase::KeptIndexes keptIndexes{[this] {
        return apart ? std::vector<xbase::KeptIndexes*>{&keptIndexes}
                     : xbase::detail::everyKeptIndexes();
    }};
    xbase::FileSystem* fs = xbase::defaultFileSystem();
    std::string dir;
    int error = 0;
    std::string errorText;
    int accessMode = 0, autoOpen = 1, safety = 1, errTagName = 1, readOnly = 0;
    ExitHandler exitHandler;
    std::vector<std::unique_ptr<DATA4>> tables;
};

namespace xbase::detail {

inline int setError(CODE4* c4, int code, const std::string& text) {
    c4->error = code;
    c4->errorText = text;
    return code;
}

inline int setError(CODE4* c4, const Status& s) {
    return setError(c4, s.code(), s.message());
}

inline void blankBuffer(DATA4* d) {
    std::fill(d->buf.begin(), d->buf.end(), ' ');
    d->rec = d->buf.data();
}

inline void setEof(DATA4* d) {
    d->recNo = 0;
    d->eof = true;
    d->bof = false;
    d->cursorValid = false;
    blankBuffer(d);
    d->orig = d->buf;
}

// Keeps the record as the table holds it before its first change, for the
// keys it had (reading a record needs no copy).
inline void beginChange(DATA4* d) {
    if (d->changed) return;
    if (d->rec != d->buf.data()) std::memcpy(d->buf.data(), d->rec, d->buf.size());
    d->rec = d->buf.data();
    d->orig = d->buf;
}

inline Status loadRecord(DATA4* d, uint32_t recNo) {
    Status s = d->dbf->view(recNo, &d->rec);
    if (!s.isOk()) return s;
    d->recNo = recNo;
    d->eof = d->bof = false;
    d->changed = d->isNew = false;
    return Status::ok();
}

// An error met while the table is being written leaves the group OPEN for
// good: the tags may be out of step, and only a rebuild may say otherwise.
inline int fail(DATA4* d, const Status& s) {
    if (d->groupMarked) d->writeFailed = true;
    return setError(d->c4, s);
}

// Names (Tables.cpp).

std::string stripExt(const std::string& name);
// Resolves a table, group or tag file name in a folder, without regard to
// case; *exists says whether it is there.
std::string resolve(CODE4* c4, const std::string& dir, const std::string& name, const char* ext,
                    bool* exists = nullptr);

// Durable steps (DurableWrites.cpp).

// The contexts alive in the process (Context.cpp), in the order they were
// made. They share their files: a table that one of them closed is opened
// next, as often as not, by another (a check or a backup beside the books'
// own context), which takes over what the close left pending.
const std::vector<CODE4*>& liveContexts();
// The group's pending clean, in whichever context left it; null when none.
PendingClean* findPending(const std::string& groupPath);
uint64_t filesStamp(DATA4* d);
std::vector<std::string> stampedFiles(DATA4* d);
uint64_t withFileFigures(xbase::FileSystem* fs, uint64_t headersStamp,
                         const std::vector<std::string>& paths);
Status finishPending(xbase::FileSystem* fs, const std::string& groupPath, PendingClean& p);
Status beginWrite(DATA4* d);
Status commitTable(DATA4* d);
Status endWrite(DATA4* d);
void deferEndWrite(DATA4* d);
bool takeOverPending(DATA4* d, const std::string& groupPath);
int finishNoted(const std::string& groupPath);
void forgetPending(const std::string& groupPath);

// Deletions left to the pack (PackDeletions.cpp).

Status catchUpNoted(DATA4* d);

// Puts the tags back in step with the table (see PackDeletions.cpp).
inline Status catchUpTags(DATA4* d) {
    return d->keysBehind.empty() ? Status() : catchUpNoted(d);
}

// Moves the pending changes of the current record into the table and its tags.
Status flushRecord(DATA4* d);

// Tables (Tables.cpp).

DATA4* openTable(CODE4* c4, const std::string& path);
int closeTable(DATA4* d, bool keepChanges, bool forGood);

// Tags (Tags.cpp).

Status openTag(DATA4* d, const std::string& path, bool inGroup, TAG4** out);
Status openGroup(DATA4* d, const std::string& groupPath);

// Tags made anew (TableRewrites.cpp).

Status buildTags(DATA4* d, const std::vector<xbase::GroupTag>& wanted,
                 const std::vector<std::string>& paths);
Status reopenTags(DATA4* d, const std::vector<std::string>& paths);
void describeTags(DATA4* d, std::vector<xbase::GroupTag>* wanted, std::vector<std::string>* paths);

}  // namespace xbase::detail
