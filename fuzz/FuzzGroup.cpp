// Fuzz target: the input is a table's group file (.cgp). The group reader
// must accept it or refuse it with XB_ERR_INDEX; what it accepts must write
// back to the same group; and opening the table with automatic group
// opening must give a table with those tags or an error, never a crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "xbase/Group.h"

using fuzzsupport::Engine;
using fuzzsupport::MemoryFileSystem;
using fuzzsupport::require;
using fuzzsupport::requireGo;

namespace {

// The expense table with the tags the program keeps on it, in their group.
const MemoryFileSystem* prepared = nullptr;

const MemoryFileSystem* prepare() {
    auto* fs = new MemoryFileSystem;
    fs->put("T.dbf", fuzzsupport::makeExpenseTable(200));
    Engine e(fs, false);
    DATA4* d = d4open(e.c4(), "T");
    require(d != nullptr, "the fixed table opens");
    require(i4create(d, nullptr, fuzzsupport::kExpenseTags) == XB_OK,
            "the fixed tags can be built");
    require(d4close(d) == XB_OK, "the fixed tags can be written");
    return fs;
}

bool sameGroup(const xbase::Group& a, const xbase::Group& b) {
    if (a.clean != b.clean || a.tags.size() != b.tags.size()) return false;
    for (size_t i = 0; i < a.tags.size(); ++i) {
        const xbase::GroupTag& x = a.tags[i];
        const xbase::GroupTag& y = b.tags[i];
        if (x.name != y.name || x.expr != y.expr || x.filter != y.filter) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    prepared = prepare();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MemoryFileSystem fs;
    fuzzsupport::copyFiles(*prepared, &fs);
    fs.put("T.cgp", std::string(reinterpret_cast<const char*>(data), size));

    xbase::Group g;
    xbase::Status s = xbase::readGroup(&fs, "T.cgp", &g);
    require(s.isOk() || s.code() == XB_ERR_INDEX, "a group is read or refused as damaged");
    if (s.isOk()) {
        require(g.tags.size() <= 64, "a group lists at most 64 tags");
        for (const xbase::GroupTag& t : g.tags)
            require(xbase::validTagName(t.name), "tag names are valid");
        s = xbase::writeGroup(&fs, "R.cgp", g);
        require(s.isOk(), "a group that was read can be written");
        xbase::Group back;
        s = xbase::readGroup(&fs, "R.cgp", &back);
        require(s.isOk() && sameGroup(g, back), "a group reads back as written");
    }

    Engine e(&fs, true);
    if (DATA4* d = d4open(e.c4(), "T")) {
        require(s.isOk() && g.clean, "a table opens only with a sound, clean group");
        require(d4numTags(d) == static_cast<int>(g.tags.size()),
                "the table has the tags its group lists");
        for (int t = 1; t <= d4numTags(d); ++t) {
            d4tagSelect(d, d4tagJ(d, t));
            fuzzsupport::walk(d, true, false);
            fuzzsupport::requireSeek(d, d4seek(d, "2023"));
        }
        // A change marks the group open and the flush marks it clean again.
        if (d4go(d, 1) == XB_OK) requireGo(f4assignInt(d4field(d, "ACCNO"), 99));
        requireGo(d4flush(d));
        std::string report;
        requireGo(d4check(d, &report));
        requireGo(d4close(d));
    } else {
        require(fuzzsupport::isErrorCode(code4errorCode(e.c4(), 0)),
                "a refused open leaves an error code");
    }
    return 0;
}
