// The current record: a new one, its deletion mark, and changes let go.
#include "xbase/CodeBasePrivate.h"

using namespace xbase::detail;

// Flushes any pending change first, then readies a blank record numbered one past the count. It
// reaches the table only when flushRecord appends it.
int d4appendBlank(DATA4* d) {
    Status s = flushRecord(d);
    if (!s.isOk()) return fail(d, s);
    if (d->dbf->readOnly()) return setError(d->c4, XB_ERR_WRITE, d->dbf->path() + " is read-only");
    // A count already at UINT32_MAX leaves no number for the new record.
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
    // Nothing changes without a current record or when it is already deleted. A change that only
    // sets the mark lets flushRecord leave its keys for the pack.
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
    // A record never appended is dropped, leaving no current record and no end of file.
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
