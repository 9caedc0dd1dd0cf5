// Files written whole: a table packed or emptied with its tags made again
// from it, and tags made anew (i4create, or tags out of step).
#include "xbase/CodeBasePrivate.h"

#include <algorithm>

using namespace xbase::detail;

namespace {

// Writes new tag files from builders that hold their keys: each is written
// whole beside its file, then all are synced (their data goes to the disk
// together), renamed over the old files, and the folders synced. On a
// failure the new files not yet in place are removed.
Status writeTags(CODE4* c4, std::vector<std::unique_ptr<xbase::NtxBuilder>>& builders,
                 const std::vector<std::string>& paths) {
    xbase::FileSystem* fs = c4->fs;
    const size_t n = builders.size();
    std::vector<std::unique_ptr<xbase::File>> files(n);
    std::vector<std::string> tmps;
    for (const std::string& p : paths) tmps.push_back(p + ".new");
    Status s;
    size_t opened = 0;
    for (; s.isOk() && opened < n; ++opened) {
        c4->keptIndexes.forget(paths[opened]);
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
            if (!removed.isOk())
                return Status::error(s.code(), s.message() + "; " + removed.message());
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

}  // namespace

namespace xbase::detail {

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
    return writeTags(d->c4, builders, paths);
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
        Status s =
            NtxIndex::open(d->c4->fs, paths[i], d->dbf->layout(), true, &d->c4->keptIndexes, &x);
        if (!s.isOk()) return s;
        x->setBeforeWrite([d]() { return beginWrite(d); });
        d->tags[i]->index = std::move(x);
    }
    d->cursorValid = false;
    return Status::ok();
}

}  // namespace xbase::detail

namespace {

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
    s = writeTags(d->c4, builders, paths);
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
