// Index group files (.cgp): the list of a table's tags, opened with the table.
//
// No other program reads these files; the layout is ours. Plain ASCII text,
// lines ended by LF:
//
//   XBGROUP 1
//   STATE CLEAN                (or "STATE OPEN ", the same length)
//   TAG <name>\t<key expression>\t<filter>
//   ...                        (one TAG line per tag, at most 64)
//
// <name> is the tag's name (1..10 letters, digits or '_'); its file is
// <name>.ntx beside the group. The expression and filter are those the tag
// was built with, so that a tag file replaced by an unrelated one is noticed.
//
// STATE records whether the table and its tags may be out of step: the
// engine turns it to OPEN (rewriting those bytes in place) before it first
// writes to the table or a tag, and back to CLEAN once every change is in
// the files. A group found OPEN on opening belongs to a table that was not
// closed properly, and its tags must be rebuilt.
#pragma once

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
};

// XB_ERR_OPEN when missing, XB_ERR_INDEX when it is not a group file.
Status readGroup(FileSystem* fs, const std::string& path, Group* group);
// Writes a new group file (under a temporary name, renamed into place).
Status writeGroup(FileSystem* fs, const std::string& path, const Group& group);
// Rewrites the state bytes of an existing group file in place. With *file
// open the write goes through it; otherwise the file is opened into *file
// (when file is not null) and stays open for the next change of state.
Status setGroupState(FileSystem* fs, const std::string& path, bool clean,
                     std::unique_ptr<File>* file = nullptr);

bool validTagName(const std::string& name);

}  // namespace xbase
