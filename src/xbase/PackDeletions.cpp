// Deletions whose keys stay in the tags until the pack, and the flush of a
// record's changes that decides it.
#include "xbase/CodeBasePrivate.h"

using namespace xbase::detail;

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

namespace {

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

}  // namespace

namespace xbase::detail {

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

}  // namespace xbase::detail
