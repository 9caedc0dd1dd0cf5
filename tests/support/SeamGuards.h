// Guards for the seams a test replaces: each remembers the seam in place
// when it is made and puts it back when it goes, so that a test leaves the
// process as it found it and no test depends on what ran before it. Set the
// seam through the guard's value, or with the seam's own setter while the
// guard lives.
#pragma once

#include <type_traits>

#include "core/reports/ReportWriter.h"
#include "core/seams/AppLocale.h"
#include "core/seams/Clock.h"
#include "core/seams/Prompts.h"
#include "core/seams/StatusLine.h"

namespace testsupport {

template <auto Current, auto Set>
class SeamGuard {
  public:
    using Value = std::decay_t<decltype(Current())>;
    SeamGuard() : previous_(Current()) {}
    explicit SeamGuard(const Value& value) : SeamGuard() { Set(value); }
    ~SeamGuard() { Set(previous_); }
    SeamGuard(const SeamGuard&) = delete;
    SeamGuard& operator=(const SeamGuard&) = delete;

  private:
    Value previous_;
};

// "Now" fixed at a day number (below 0: the clock runs).
using ClockGuard = SeamGuard<&FixedNow, &SetFixedNow>;
// The separators and date format the program reads.
using AppLocaleGuard = SeamGuard<&AppLocale, &SetAppLocale>;
using PrompterGuard = SeamGuard<&CurrentPrompter, &SetPrompter>;
using StatusSinkGuard = SeamGuard<&CurrentStatusSink, &SetStatusSink>;
// Where a report's writer learns the rows of a printed page.
using PageLinesGuard = SeamGuard<&CurrentPageLinesSource, &SetPageLinesSource>;

}  // namespace testsupport
