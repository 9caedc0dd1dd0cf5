// Moves through a table: in record order, or in the order of its selected tag.
#include "xbase/CodeBasePrivate.h"

using namespace xbase::detail;

namespace {

// Makes the record the cursor stands on current, or sets end of file.
int takeCursor(DATA4* d) {
    // An invalid cursor means the move ran past the keys, so it sets end of file.
    if (!d->cursor.valid()) {
        setEof(d);
        return XB_EOF;
    }
    uint32_t rec = 0;
    Status s = d->selected->index->currentRec(&d->cursor, &rec);
    if (!s.isOk()) return fail(d, s);
    // A record number outside 1..count means the tag and the table disagree; it is reported as an
    // index error and not loaded.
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
    // Passing the record number finds this record's own entry among equal keys. When the record
    // has no entry, the cursor lands on the next key.
    return x->find(&d->cursor, key.data(), d->recNo, onEntry);
}

}  // namespace

int d4top(DATA4* d) {
    Status s = flushRecord(d);
    if (!s.isOk()) return fail(d, s);
    if (d->selected) {
        // Keys left behind by deferred deletions are brought up to date before the tag is read.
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
            // With no current record and not at end, a forward step goes to record 1. A backward
            // step from end or from no record goes to the last record.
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
        // At record 1 a backward step stays there and only sets bof.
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
    // Forward from no record goes to the first key, and backward goes to the last. Forward from
    // end of file stays at end.
    if (d->eof || d->recNo == 0) {
        s = forward ? x->first(&d->cursor) : x->last(&d->cursor);
        if (!s.isOk()) return fail(d, s);
        if (forward && d->eof) {
            setEof(d);
            return XB_EOF;
        }
        return takeCursor(d);
    }
    // A valid cursor stands on the current record's entry; otherwise it is placed again. If the
    // record has no entry, the cursor already stands on the following key, so a forward step must
    // not call next.
    bool onEntry = d->cursorValid;
    if (!d->cursorValid) {
        s = placeCursor(d, &onEntry);
        if (!s.isOk()) return fail(d, s);
    }
    if (forward) {
        if (onEntry) s = x->next(&d->cursor);
    } else {
        // An invalid cursor here means the record's key sorts after every key, so the step back
        // lands on the last.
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

// Steps n times, forward for n >= 0 and back for n < 0, after flushing any pending change. It
// stops at the first result other than XB_OK and returns it, and n = 0 only flushes. The fast path
// needs a tag, a cursor on the current entry, no pending change and no deferred deletions, since
// each of these needs the flush or catch-up below.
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
    // Seeks without a record number, so it lands on the first key at or after k; a null key is
    // passed as an empty string. Past every key, takeCursor gives end of file.
    std::string k = x->keys().seekKey(key ? key : "");
    s = x->seek(&d->cursor, k.data(), k.size(), false, 0);
    if (!s.isOk()) return fail(d, s);
    int rc = takeCursor(d);
    if (rc != XB_OK) return rc;
    std::string cur;
    uint32_t rec = 0;
    s = x->current(d->cursor, &cur, &rec);
    if (!s.isOk()) return fail(d, s);
    // Only the first k.size() characters of the found key are compared. Seeking AB on a tag
    // holding ABC gives XB_OK; seeking ABA there gives XB_AFTER on ABC.
    return cur.compare(0, k.size(), k) == 0 ? XB_OK : XB_AFTER;
}

int d4go(DATA4* d, long recNo) {
    Status s = flushRecord(d);
    if (!s.isOk()) return fail(d, s);
    if (recNo < 1 || static_cast<unsigned long>(recNo) > d->dbf->recordCount())
        return setError(d->c4, XB_ERR_RECNO, d->alias + " has no record " + std::to_string(recNo));
    s = loadRecord(d, static_cast<uint32_t>(recNo));
    // The tag cursor no longer matches, so the next move in tag order places it again from this
    // record's key.
    d->cursorValid = false;
    return s.isOk() ? XB_OK : fail(d, s);
}

long d4recNo(const DATA4* d) {
    return static_cast<long>(d->recNo);
}

long d4recCountDo(DATA4* d) {
    // An appended record not yet flushed is counted.
    return static_cast<long>(d->dbf->recordCount()) + (d->isNew ? 1 : 0);
}

int d4eof(const DATA4* d) {
    return d->eof ? 1 : 0;
}
int d4bof(const DATA4* d) {
    return d->bof ? 1 : 0;
}
