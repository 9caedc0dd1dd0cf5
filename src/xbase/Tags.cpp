// Tags: opened with their table's group or alone, selected, and described.
#include "xbase/CodeBasePrivate.h"

using namespace xbase::detail;

namespace xbase::detail {

// Opens the index writable only when the table is, and hooks its writes so that the first change
// to a tag calls beginWrite on the table before anything reaches the file. The new TAG4 is owned
// by d->tags and *out points into it, so it stays valid only while the tag stays in that list. On
// a failed open nothing is added.
Status openTag(DATA4* d, const std::string& path, bool inGroup, TAG4** out) {
    std::unique_ptr<NtxIndex> x;
    Status s = NtxIndex::open(d->c4->fs, path, d->dbf->layout(), !d->dbf->readOnly(),
                              &d->c4->keptIndexes, &x);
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
    // A group file that cannot be opened is reported as an index error; any other failure from
    // readGroup is passed on unchanged.
    if (!s.isOk()) return s.code() == XB_ERR_OPEN ? Status::error(XB_ERR_INDEX, s.message()) : s;
    if (!g.current)
        return Status::error(XB_ERR_INDEX, groupPath + " was written by an earlier version: " +
                                               "its index files must be made again");
    // Each listed tag's file is its name plus ".ntx", found in the table's folder without regard
    // to case. Tags opened before a later failure stay in d->tags.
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
        // Expression and filter are compared after normalizeExpr, so differences that it removes
        // do not count as a mismatch.
        if (xbase::normalizeExpr(km.expr()) != xbase::normalizeExpr(gt.expr) ||
            xbase::normalizeExpr(km.filter()) != xbase::normalizeExpr(gt.filter))
            return Status::error(XB_ERR_INDEX, path + " is not the index its group lists");
    }
    // A group not marked clean is accepted only if takeOverPending takes it over. A clean group
    // must match the files' stamp, which also takes in the file figures when the group recorded
    // them.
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
    // The group path is recorded only once every check above has passed.
    d->groupPath = groupPath;
    return Status::ok();
}

}  // namespace xbase::detail

// The name is compared in upper case, and an empty name never matches; the error is set only when
// errTagName is on.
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

// j counts from 1, in the order the tags were opened.
TAG4* d4tagJ(DATA4* d, int j) {
    if (j < 1 || j > static_cast<int>(d->tags.size())) return nullptr;
    return d->tags[static_cast<size_t>(j - 1)].get();
}

// A tag of another table, or null, clears the selection. The cursor is invalidated either way, so
// the next move positions again.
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

TAG4* i4open(DATA4* d, const char* tagFileName) {
    if (tagFileName == nullptr || *tagFileName == '\0') {
        setError(d->c4, XB_ERR_PARAM, "no index file name");
        return nullptr;
    }
    std::string path = resolve(d->c4, d->dir, tagFileName, ".ntx");
    TAG4* tag = nullptr;
    // Opened as a tag apart from the group (inGroup false).
    Status s = openTag(d, path, false, &tag);
    if (!s.isOk()) {
        setError(d->c4, s);
        return nullptr;
    }
    return tag;
}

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
    // The key is sized to the tag's key length and filled with spaces before key() writes the
    // current record buffer's key into it.
    std::string key(static_cast<size_t>(tag->index->keyLen()), ' ');
    tag->index->keys().key(tag->data->rec, &key[0]);
    return key;
}
