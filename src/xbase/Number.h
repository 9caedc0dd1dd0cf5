// Numbers as xBase stores them: decimal text in fixed-width fields.
#pragma once

#include <cstddef>
#include <string>

namespace xbase {

// Reads decimal text (blanks around it allowed, an optional sign, digits with
// an optional '.'). Blank text reads as 0. Returns false for anything else.
bool parseNumber(const char* text, size_t n, double* value);

// v with exactly dec decimals, rounded half away from zero on the value's
// shortest decimal form (so 0.125 gives 0.13 and 2.675 gives 2.68, although
// neither is exact in binary). No padding; "-" only for a non-zero result.
std::string formatFixed(double v, int dec);

// v right-aligned in a field of len characters with dec decimals. Returns
// false (and leaves out untouched) when it does not fit.
bool formatField(double v, int len, int dec, char* out);

// STR(v, len, dec): as formatField, but a value that does not fit gives len
// asterisks.
std::string strOf(double v, int len, int dec);

}  // namespace xbase
