// Index group files (.cgp): the list of a table's tags, opened with the table.
//
// No other program reads these files; the layout is ours. Plain ASCII text,
// lines ended by LF:
//
//   XBGROUP 3
//   STATE CLEAN 0123456789abcdef   (or "STATE OPEN  " and 16 hex digits)
//   TAG <name>\t<key expression>\t<filter>
//   ...                            (one TAG line per tag, at most 64)
//
// <name> is the tag's name (1..10 letters, digits or '_'); its file is
// <name>.ntx beside the group. The expression and filter are those the tag
// was built with, so that a tag file replaced by an unrelated one is noticed.
//
// STATE records whether the table and its tags may be out of step: the
// engine turns it to OPEN (rewriting the line in place, and syncing it)
// before it first writes to the table or a tag, and back to CLEAN once every
// change is synced to the files. A group found OPEN on opening belongs to a
// table that was not closed properly, and its tags must be rebuilt.
//
// With CLEAN goes a stamp of the files as they were left: what their headers
// say (the table's record count and date of change, each tag's root, free
// list and count of updates) and the sizes, and what the system tells of
// each file's last change: its modification time to the nanosecond, and its
// device and inode. A table or tag written since by anyone (another xBase
// program that changes a record in place on the same day leaves the header
// and the size as they were, but not the time), or a file put in its place
// (copied back from an older copy of the folder, or moved there), no longer
// matches its stamp, and its tags are rebuilt; opening checks this without
// reading a key. The stamp is taken once the files are synced and nothing
// more is written to them until the group says OPEN again.
//
// Groups of the second version ("XBGROUP 2") have a stamp of the headers and
// sizes alone, and are checked by that rule; the first change of the state
// line writes the first line too, and the group is of this version from
// then on. Groups of the first version ("XBGROUP 1", state without a stamp)
// are read as out of date, so that their tags are made again once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "xbase/FileSystem.h"

namespace xbase {

struct GroupTag {
    std::string name;
    std::string expr;
    std::string filter;
};

struct Group {
    std::vector<GroupTag> tags;
    bool clean = true;
    uint64_t stamp = 0;   // with CLEAN: the stamp of the files
    bool current = true;  // false: a group of the first version, without a stamp
    // false: a stamp of the second version, without the system's figures of the files
    bool fileFigures = true;
};

// XB_ERR_OPEN when missing, XB_ERR_INDEX when it is not a group file.
Status readGroup(FileSystem* fs, const std::string& path, Group* group);
// Writes a new group file (under a temporary name, renamed into place).
Status writeGroup(FileSystem* fs, const std::string& path, const Group& group);
// Rewrites the first and the state line of an existing group file in place
// (of this version from then on) and syncs it.
// With *file open the write goes through it; otherwise the file is opened
// into *file and stays open for the next change.
Status setGroupState(FileSystem* fs, const std::string& path, bool clean, uint64_t stamp,
                     std::unique_ptr<File>* file);

bool validTagName(const std::string& name);

}  // namespace xbase
