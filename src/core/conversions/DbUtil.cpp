/*
 * Converts between calendar dates and day numbers counted from 30 December 1899, and between
 * numbers and text in the app locale's form. Dates pass through days since 1970, worked out by
 * 400-year era arithmetic, and every encoding goes through TryEncodeDate's range check. Date keys
 * are YYYYMMDD text whose year is first moved into a century window around the current year.
 */
#include "core/conversions/DbUtil.h"

#include <QStringList>

#include <charconv>
#include <cmath>

#include "core/seams/AppLocale.h"
#include "core/seams/Clock.h"
#include "xbase/Number.h"

namespace {

// Days from 1 January 1970 for a proleptic Gregorian date.
long daysFromCivil(long y, long m, long d) {
    // Years are counted from 1 March, so the leap day falls last and January and February belong
    // to the year before.
    y -= m <= 2;
    const long era = (y >= 0 ? y : y - 399) / 400;
    const long yoe = y - era * 400;
    // Day of the year from 1 March: March 1 gives (153*0+2)/5 = 0; January 1 (month 1, shifted to
    // 10) gives (153*10+2)/5 = 306.
    const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 is the count from 1 March of year 0 to 1 January 1970; traced for 1970-01-01 the sum
    // is exactly 719468, giving 0.
    return era * 146097 + doe - 719468;
}

void civilFromDays(long z, int* year, int* month, int* day) {
    z += 719468;
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const long doe = z - era * 146097;
    // The subtractions undo the leap days inside the 400-year era, so yoe comes out between 0 and
    // 399.
    const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long y = yoe + era * 400;
    const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long mp = (5 * doy + 2) / 153;
    const long d = doy - (153 * mp + 2) / 5 + 1;
    // mp 0 is March; mp 10 and 11 are January and February, whose year is then raised by one.
    const long m = mp < 10 ? mp + 3 : mp - 9;
    *year = static_cast<int>(y + (m <= 2));
    *month = static_cast<int>(m);
    *day = static_cast<int>(d);
}

// So 1 January 1970 encodes as 25569, and day 0 is 30 December 1899.
constexpr long kDelphiEpochOffset = 25569;  // 30 December 1899 to 1 January 1970

// A whole number in a piece of text (blanks around it allowed).
bool pieceToInt(const QString& piece, int* out) {
    bool ok = false;
    int v = piece.trimmed().toInt(&ok);
    if (ok) *out = v;
    return ok;
}

}  // namespace

bool IsLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return days[month - 1] + ((month == 2 && IsLeapYear(year)) ? 1 : 0);
}

// Years 1 to 9999 only; a day the month lacks, such as 29 February 2023, returns false and leaves
// *date untouched.
bool TryEncodeDate(int year, int month, int day, double* date) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > DaysInMonth(year, month))
        return false;
    *date = static_cast<double>(daysFromCivil(year, month, day) + kDelphiEpochOffset);
    return true;
}

// An invalid date gives 0, the same as a blank date field.
double EncodeDate(int year, int month, int day) {
    double d = 0;
    return TryEncodeDate(year, month, day, &d) ? d : 0;
}

void DecodeDate(double date, int* year, int* month, int* day) {
    // The fraction, a time of day, is dropped before the date is worked out.
    long days = static_cast<long>(std::trunc(date));
    civilFromDays(days - kDelphiEpochOffset, year, month, day);
}

// Moves the year by one century at most into the range from CurrentYear() - 60 up to 40 years
// ahead. With 2025 as the current year, 1925 becomes 2025 and 2070 becomes 1970. If the moved day
// does not exist, as with 29 February 2000 moved to 1900, d is returned unchanged.
double CenturyWindow(double d) {
    int low = CurrentYear() - 60;
    int y, m, day;
    DecodeDate(d, &y, &m, &day);
    if (y < low) {
        y += 100;
    } else if (y >= low + 100) {
        y -= 100;
    }
    double out = 0;
    if (!TryEncodeDate(y, m, day, &out)) return d;
    return out;
}

QString DateToKey(double d) {
    // A day number of 0 or less is a blank date and gives an empty key.
    if (d <= 0) return QString();
    int y, m, day;
    DecodeDate(CenturyWindow(d), &y, &m, &day);
    return QString::asprintf("%04d%02d%02d", y, m, day);
}

double KeyToDate(const QString& text) {
    if (text.trimmed().length() <= 7) return 0;
    int y = 0, m = 0, d = 0;
    // Pieces are taken by position as YYYYMMDD, so "20251231" gives 2025, 12, 31; any failure
    // gives 0.
    if (!pieceToInt(text.mid(0, 4), &y) || !pieceToInt(text.mid(4, 2), &m) ||
        !pieceToInt(text.mid(6, 2), &d))
        return 0;
    double out = 0;
    return TryEncodeDate(y, m, d, &out) ? out : 0;
}

QString IsoDay(double d) {
    int y = 0, m = 0, day = 0;
    DecodeDate(d, &y, &m, &day);
    return QString::asprintf("%04d-%02d-%02d", y, m, day);
}

bool ReadIsoDay(const QString& text, double* d) {
    const QStringList parts = text.split(QLatin1Char('-'));
    // Exactly four, two and two characters: "2025-1-5" is refused.
    if (parts.size() != 3 || parts[0].size() != 4 || parts[1].size() != 2 || parts[2].size() != 2)
        return false;
    bool ok[3] = {};
    const int y = parts[0].toInt(&ok[0]), m = parts[1].toInt(&ok[1]), day = parts[2].toInt(&ok[2]);
    return ok[0] && ok[1] && ok[2] && TryEncodeDate(y, m, day, d);
}

QString PadNumber(long n, int w) {
    QString s = QString::number(n);
    // Pads on the left with blanks and never cuts a longer number.
    if (s.length() < w) s = QString(w - s.length(), ' ') + s;
    return s;
}

QString FormatNumber(const char* fmt, double v) {
    // "%W.Pf" or "%W.Pn".
    int width = 0, prec = 0;
    char type = 'f';
    const char* p = fmt;
    if (*p == '%') ++p;
    while (*p >= '0' && *p <= '9') width = width * 10 + (*p++ - '0');
    if (*p == '.') {
        ++p;
        while (*p >= '0' && *p <= '9') prec = prec * 10 + (*p++ - '0');
    }
    if (*p == 'n' || *p == 'f') type = *p;
    std::string plain = xbase::formatFixed(v, prec);
    bool negative = !plain.empty() && plain[0] == '-';
    // The sign is set aside first, so no separator can land between it and the digits.
    if (negative) plain.erase(0, 1);
    size_t point = plain.find('.');
    QString intPart = QString::fromLatin1(plain.substr(0, point).c_str());
    QString frac = point == std::string::npos
                       ? QString()
                       : QString::fromLatin1(plain.substr(point + 1).c_str());
    const AppLocaleInfo& loc = AppLocale();
    if (type == 'n') {
        // Separators are inserted from the right: "1234567" takes one at index 4, then one at
        // index 1, giving "1,234,567" with a comma.
        for (qsizetype i = intPart.length() - 3; i > 0; i -= 3)
            intPart.insert(i, loc.thousandSeparator);
    }
    QString out = (negative ? "-" : "") + intPart;
    if (prec > 0) out += loc.decimalSeparator + frac;
    if (out.length() < width) out = QString(width - out.length(), ' ') + out;
    return out;
}

// Blanks are removed anywhere; only the locale's decimal separator is allowed, with no group
// separators. A lone sign or separator has no digits and is refused, as is an exponent without
// digits or anything left over.
bool TextToFloat(const QString& text, double* value) {
    QString t = text;
    t.remove(' ');
    const QChar dec = AppLocale().decimalSeparator;
    // Plain decimal notation in the locale's form, with an optional exponent.
    std::string s;
    qsizetype i = 0;
    const qsizetype n = t.length();
    if (i < n && (t[i] == '-' || t[i] == '+')) s += static_cast<char>(t[i++].toLatin1());
    int digits = 0;
    while (i < n && t[i].isDigit()) {
        s += static_cast<char>(t[i++].toLatin1());
        ++digits;
    }
    if (i < n && t[i] == dec) {
        s += '.';
        ++i;
        while (i < n && t[i].isDigit()) {
            s += static_cast<char>(t[i++].toLatin1());
            ++digits;
        }
    }
    if (digits == 0) return false;
    if (i < n && (t[i] == 'e' || t[i] == 'E')) {
        s += 'e';
        ++i;
        if (i < n && (t[i] == '-' || t[i] == '+')) s += static_cast<char>(t[i++].toLatin1());
        int expDigits = 0;
        while (i < n && t[i].isDigit()) {
            s += static_cast<char>(t[i++].toLatin1());
            ++expDigits;
        }
        if (expDigits == 0) return false;
    }
    if (i != n) return false;
    // from_chars: the same reading whatever the C library's locale.
    size_t start = (!s.empty() && s[0] == '+') ? 1 : 0;
    double v = 0;
    auto r = std::from_chars(s.data() + start, s.data() + s.size(), v);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(v)) return false;
    *value = v;
    return true;
}

bool ReformatAmountText(const QString& text, const char* fmt, QString* result, QString* refused) {
    const qsizetype length = text.length();
    QString t = text;
    t.remove(' ');
    double v = 0;
    if (!TextToFloat(t, &v)) {
        if (refused) *refused = t;
        return false;
    }
    QString r = FormatNumber(fmt, v);
    // "-0" reads as minus zero, which is not below zero, so the sign is put back by hand and the
    // text padded to the input's original length.
    if (t.startsWith('-') && !(v < 0)) {
        r = "-" + r.trimmed();
        if (r.length() < length) r = QString(length - r.length(), ' ') + r;
    }
    *result = r;
    return true;
}
