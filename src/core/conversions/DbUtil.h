// Conversions shared by every part of the program: day-number dates, the
// "yyyymmdd" texts of date fields and keys, padded numbers for keys, and the
// number formats of the screens and reports.
#pragma once

#include <QString>

// ---- Day-number dates ----------------------------------------------------
// Day 0 is 30 December 1899; a fraction is the time of day.

// Returns false for a date that does not exist (30 February, month 13).
bool TryEncodeDate(int year, int month, int day, double* date);
double EncodeDate(int year, int month, int day);  // 0 for a date that does not exist
void DecodeDate(double date, int* year, int* month, int* day);
bool IsLeapYear(int year);
int DaysInMonth(int year, int month);

// ---- Field texts and keys -------------------------------------------------

// "yyyymmdd" of CenturyWindow(d); empty when d is 0 or less (a blank date).
QString DateToKey(double d);
// Moves a date into the 100 years that begin 60 years before the current
// year; the time of day is dropped. 29 February of a year that is not a
// leap year after the move comes back unchanged.
double CenturyWindow(double d);
// The date a "yyyymmdd" text names; 0 for a blank or short text or a date
// that does not exist.
double KeyToDate(const QString& text);
// "yyyy-mm-dd", as files and the command line write dates.
QString IsoDay(double d);
// The date a "yyyy-mm-dd" text names; false for any other text or a date
// that does not exist.
bool ReadIsoDay(const QString& text, double* d);
// n's decimal text with blanks in front up to w characters.
QString PadNumber(long n, int w);

// ---- Numbers on screen -----------------------------------------------------

// Formats v the way the screens and reports show numbers. fmt is one of the
// printf-style forms the program uses: "%W.Pf" (plain) or "%W.Pn" (with
// thousands separators), right-aligned in W characters, P decimals rounded
// half away from zero on the decimal value, separators from AppLocale().
QString FormatNumber(const char* fmt, double v);

// Reads a number typed on screen: blanks removed, the locale's decimal
// separator, an optional sign and exponent. False when it is not a number.
bool TextToFloat(const QString& text, double* value);

// Re-lays the text of a masked number field in fmt, keeping a minus typed
// before a zero value. For a text that is not a number false comes back and
// *refused (when given) holds the text as it was read, blanks removed.
bool ReformatAmountText(const QString& text, const char* fmt, QString* result,
                        QString* refused = nullptr);
