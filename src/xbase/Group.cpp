/*
 * Reads, writes and restamps the small text file that lists an index group's tags. The file is a
 * magic line naming its version, then a state line (clean or open, stamped with 16 hex digits in
 * versions 2 and 3), then one "TAG name<tab>expr<tab>filter" line per tag. readGroup accepts
 * versions 1 to 3 and records in the Group which one it found. writeGroup always writes version 3
 * whole through writeWholeFile. setGroupState rewrites only the magic and state line in place,
 * through an open file the caller may keep for later calls.
 */
#include "xbase/Group.h"

#include "xbase/Errors.h"
#include "xbase/Layout.h"

namespace xbase {

namespace {

const char kMagic[] = "XBGROUP 3\n";
const char kMagic2[] = "XBGROUP 2\n";
const char kMagic1[] = "XBGROUP 1\n";
const char kClean[] = "STATE CLEAN ";
const char kOpen[] = "STATE OPEN  ";
const char kClean1[] = "STATE CLEAN\n";
const char kOpen1[] = "STATE OPEN \n";
// "XBGROUP 3\n" is 10 bytes, so the state line starts at offset 10 in every version.
constexpr size_t kStateOffset = sizeof(kMagic) - 1;
constexpr size_t kStampDigits = 16;
// "STATE CLEAN " is 12 bytes, plus 16 digits and a newline: 29. kOpen is padded with a second
// space, so both states are the same length and can overwrite each other in place.
constexpr size_t kStateLen = sizeof(kClean) - 1 + kStampDigits + 1;
constexpr size_t kStateLen1 = sizeof(kClean1) - 1;
constexpr size_t kMaxSize = 64 * 1024;
constexpr size_t kMaxTags = 64;

Status bad(const std::string& path, const std::string& why) {
    return Status::error(XB_ERR_INDEX, path + " is not a valid index group: " + why);
}

std::string stateLine(bool clean, uint64_t stamp) {
    static const char hex[] = "0123456789abcdef";
    std::string line = clean ? kClean : kOpen;
    // Most significant nibble first, always 16 digits: a stamp of 0x1f gives fourteen zeros and
    // then "1f".
    for (int shift = 60; shift >= 0; shift -= 4) line += hex[(stamp >> shift) & 0xF];
    return line + "\n";
}

bool parseStamp(const std::string& digits, uint64_t* stamp) {
    if (digits.size() != kStampDigits) return false;
    uint64_t v = 0;
    for (char c : digits) {
        // Only lowercase hex is accepted, as stateLine writes it. 16 digits fill exactly 64 bits,
        // so nothing shifts out.
        int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
        if (d < 0) return false;
        v = (v << 4) | static_cast<uint64_t>(d);
    }
    *stamp = v;
    return true;
}

// Tab and newline fall outside 0x20 to 0x7E, so an accepted expression can never split a tag line.
bool printable(const std::string& s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E)
            return false;
    return true;
}

}  // namespace

// 1 to 10 characters of ASCII letters, digits and underscore.
bool validTagName(const std::string& name) {
    if (name.empty() || name.size() > 10) return false;
    for (char c : name) {
        bool ok =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok) return false;
    }
    return true;
}

Status readGroup(FileSystem* fs, const std::string& path, Group* group) {
    std::unique_ptr<File> f;
    Status s = fs->open(path, OpenMode::Read, &f);
    if (!s.isOk()) return s;
    uint64_t size = 0;
    s = f->size(&size);
    if (!s.isOk()) return s;
    // Checked before the buffer is sized from it, so a huge file costs no memory.
    if (size > kMaxSize) return bad(path, "too large");
    std::string text(static_cast<size_t>(size), '\0');
    size_t got = 0;
    s = f->read(0, &text[0], text.size(), &got);
    if (!s.isOk()) return s;
    if (got != text.size()) return bad(path, "cannot be read whole");
    size_t stateLen = kStateLen;
    // Versions 2 and 3 share the stamped state line; only fileFigures tells them apart.
    const bool second = text.compare(0, kStateOffset, kMagic2) == 0;
    if (second || text.compare(0, kStateOffset, kMagic) == 0) {
        std::string state = text.substr(kStateOffset, kStateLen);
        size_t prefix = sizeof(kClean) - 1;
        // substr returns fewer than 29 bytes when the file ends early, so the size check also
        // catches a truncated file.
        if (state.size() != kStateLen || state.back() != '\n' ||
            !parseStamp(state.substr(prefix, kStampDigits), &group->stamp))
            return bad(path, "no state line");
        if (state.compare(0, prefix, kClean) == 0) {
            group->clean = true;
        } else if (state.compare(0, prefix, kOpen) == 0) {
            group->clean = false;
        } else {
            return bad(path, "no state line");
        }
        group->current = true;
        group->fileFigures = !second;
    } else if (text.compare(0, kStateOffset, kMagic1) == 0) {
        // Version 1 has no stamp: the stamp reads as 0 and the group is marked not current.
        std::string state = text.substr(kStateOffset, kStateLen1);
        if (state != kClean1 && state != kOpen1) return bad(path, "no state line");
        group->clean = state == kClean1;
        group->stamp = 0;
        group->current = false;
        group->fileFigures = false;
        stateLen = kStateLen1;
    } else {
        return bad(path, "unknown format");
    }
    group->tags.clear();
    size_t pos = kStateOffset + stateLen;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) return bad(path, "the last line is not complete");
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        if (line.compare(0, 4, "TAG ") != 0) return bad(path, "unknown line");
        size_t t1 = line.find('\t', 4);
        // A tag line needs exactly two tabs. The filter after the second tab may be empty, but the
        // expression may not.
        size_t t2 = t1 == std::string::npos ? t1 : line.find('\t', t1 + 1);
        if (t2 == std::string::npos || line.find('\t', t2 + 1) != std::string::npos)
            return bad(path, "bad tag line");
        GroupTag t{line.substr(4, t1 - 4), line.substr(t1 + 1, t2 - t1 - 1), line.substr(t2 + 1)};
        if (!validTagName(t.name)) return bad(path, "bad tag name");
        if (!printable(t.expr) || !printable(t.filter) || t.expr.empty())
            return bad(path, "bad expression");
        // This allows at most 64 tags; the 65th is refused.
        if (group->tags.size() >= kMaxTags) return bad(path, "too many tags");
        // Names are stored uppercase, so "abc" in the file comes back as "ABC".
        t.name = upperAscii(t.name);
        group->tags.push_back(t);
    }
    return Status::ok();
}

Status writeGroup(FileSystem* fs, const std::string& path, const Group& group) {
    std::string text = kMagic;
    text += stateLine(group.clean, group.stamp);
    for (const GroupTag& t : group.tags) {
        // Refused here so that nothing is written that readGroup would reject on the next read.
        if (!validTagName(t.name) || !printable(t.expr) || !printable(t.filter))
            return Status::error(XB_ERR_PARAM, "tag " + t.name + " cannot be listed in a group");
        text += "TAG " + upperAscii(t.name) + "\t" + t.expr + "\t" + t.filter + "\n";
    }
    return writeWholeFile(fs, path, text);
}

Status setGroupState(FileSystem* fs, const std::string& path, bool clean, uint64_t stamp,
                     std::unique_ptr<File>* file) {
    std::unique_ptr<File>& f = *file;
    // An open file passed in is reused. One opened here is left in *file, so the next call skips
    // the open.
    if (!f) {
        Status s = fs->open(path, OpenMode::ReadWrite, &f);
        // The open failure is reported as a write error, keeping the original message that names
        // the file and the cause.
        if (!s.isOk()) return Status::error(XB_ERR_WRITE, s.message());
    }
    // The first line goes with the state: a group of the second version
    // gets a stamp of this one, and must say so.
    std::string line = kMagic + stateLine(clean, stamp);
    Status s = f->write(0, line.data(), line.size());
    // The file is synced only after the write succeeds; otherwise the write's failure comes back.
    return s.isOk() ? f->sync() : s;
}

}  // namespace xbase
