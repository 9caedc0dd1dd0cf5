// d4check: a table's count and every tag's keys against its records.
#include "xbase/CodeBasePrivate.h"

#include <algorithm>
#include <iterator>

using namespace xbase::detail;

// Flushes the current record, then checks the table's count and, for each tag, both its tree and
// its keys against the keys the table's records give. Every fault goes into one text, which is
// returned in report and as the error.
int d4check(DATA4* d, std::string* report) {
    std::string problems;
    int rc = d4flush(d);
    if (rc != XB_OK) return rc;
    const std::string countFault = d->dbf->countFault();
    if (!countFault.empty()) problems += d->dbf->path() + ": " + countFault + "\n";
    for (auto& t : d->tags) {
        NtxIndex* x = t->index.get();
        std::vector<std::pair<std::string, uint32_t>> have;
        Status s = x->verify(&have, &problems);
        // A tag whose walk fails is noted and the other tags are still checked; a failed table
        // scan ends the check instead.
        if (!s.isOk()) {
            problems += s.message() + "\n";
            continue;
        }
        std::vector<std::pair<std::string, uint32_t>> want;
        const xbase::KeyMaker& km = x->keys();
        std::string key(static_cast<size_t>(km.keyLen()), ' ');
        s = d->dbf->scan([&](uint32_t recNo, const char* rec) {
            if (!km.passes(rec)) return;
            km.key(rec, &key[0]);
            want.emplace_back(key, recNo);
        });
        if (!s.isOk()) return fail(d, s);
        // Both sides are sorted by key, then record number, so equal lists mean the same entries,
        // and set_difference finds the rest.
        std::sort(want.begin(), want.end());
        std::sort(have.begin(), have.end());
        if (have == want) continue;
        // shown is shared: up to 10 extra keys are listed, then missing ones until 20 lines in
        // all. Fifteen of each show 10 extra and 9 missing.
        int shown = 0;
        std::vector<std::pair<std::string, uint32_t>> extra, missing;
        std::set_difference(have.begin(), have.end(), want.begin(), want.end(),
                            std::back_inserter(extra));
        std::set_difference(want.begin(), want.end(), have.begin(), have.end(),
                            std::back_inserter(missing));
        problems += x->path() + ": " + std::to_string(have.size()) + " keys, the table gives " +
                    std::to_string(want.size()) + "\n";
        for (const auto& e : extra) {
            if (++shown > 10) break;
            problems += "  key \"" + e.first + "\" for record " + std::to_string(e.second) +
                        " should not be there\n";
        }
        for (const auto& e : missing) {
            if (++shown > 20) break;
            problems += "  key \"" + e.first + "\" for record " + std::to_string(e.second) +
                        " is missing\n";
        }
    }
    if (report) *report = problems;
    if (problems.empty()) return XB_OK;
    return setError(d->c4, XB_ERR_INDEX, problems);
}
