// Tests run in the C locale, whatever the machine's language settings are:
// the program takes its separators and date format from the system (and the
// programs a test starts inherit its environment), so a test that wants
// another locale sets it itself (SetAppLocale). Called first thing in main,
// before anything reads the locale.
#pragma once

#include <cstdlib>

namespace testsupport {

inline void PinTestLocale() {
    setenv("LC_ALL", "C", 1);
    setenv("LANG", "C", 1);
    unsetenv("LANGUAGE");
}

}  // namespace testsupport
