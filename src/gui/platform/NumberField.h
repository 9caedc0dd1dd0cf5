// How a number field (an amount, a rate) takes what is typed and pasted,
// on top of its mask: whole positions, the locale's decimal separator, the
// decimal positions ("!######.99;1;_").
//
// - The decimal separator re-lays the text in the field's format, then moves
//   the cursor to the decimals.
// - The other of point and comma is taken as the decimal point too, since
//   it can only mean that while one or two digits follow it; when a third
//   digit follows, it was a group separator after all, and the digits after
//   it join the whole part ("1,234.56" under a decimal point). Where it can
//   be no decimal point (a second one), it is refused with a message.
// - A digit that finds the whole positions filled by typing is refused, with
//   a beep and a tip that says the largest number the field holds; it never
//   flows over into the decimals.
// - A paste is read as a whole number in the locale's way, group separators
//   included, and laid in the field's format; a text that is no number, or
//   one too large for the field, is refused and the field keeps its contents.
// Nothing typed is dropped without a word.
#pragma once

#include <functional>

#include "gui/platform/MaskEdit.h"

// Sets up edit (whose mask is set already, and may be set again later) for a
// number shown in fmt ("%9.2f", "%7.4f"); eachKey runs after every key that
// reaches the field, with the text as it was before the key lands (the
// windows colour a negative amount there).
void SetUpNumberField(MaskEdit* edit, const char* fmt,
                      std::function<void(MaskEdit&)> eachKey = nullptr);

// The tip a refused digit shows: "This field holds at most 999999.99."
QString LargestNumberTip(const MaskEdit* edit, const char* fmt);

// The whole number of a number field; a text that is none is reported as
// the platform reports a failed conversion, and false comes back.
bool WholeNumber(const QString& text, int* value);
