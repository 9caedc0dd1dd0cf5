#include "xbase/Number.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace xbase {

namespace {

const double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                         1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Writes v rounded to dec decimals into buf (no padding); returns the length.
// buf must hold 400 bytes.
size_t formatFixedBuf(double v, int dec, char* buf) {
    if (dec < 0) dec = 0;
    if (dec > 60) dec = 60;
    if (!std::isfinite(v)) v = 0;
    const double a = std::fabs(v);
    size_t n = 0;
    // Whole numbers, the common case of keys and counters, need no rounding.
    if (a < 1e15 && a == std::floor(a)) {
        char digits[20];
        size_t k = 0;
        auto w = static_cast<unsigned long long>(a);
        do {
            digits[k++] = static_cast<char>('0' + w % 10);
            w /= 10;
        } while (w != 0);
        if (v < 0) buf[n++] = '-';
        while (k > 0) buf[n++] = digits[--k];
        if (dec > 0) {
            buf[n++] = '.';
            for (int i = 0; i < dec; ++i) buf[n++] = '0';
        }
        return n;
    }
    // Amounts: when v times 10^dec lies next to a whole number, that number
    // is what rounding the decimal text gives (the digits past dec are all
    // 0 or all 9), and it is written at once.
    if (dec <= 15 && a < 1e15 / kPow10[dec]) {
        const double x = a * kPow10[dec];
        const double r = std::floor(x + 0.5);
        if (std::fabs(x - r) < 1e-6) {
            char digits[24];
            size_t k = 0;
            auto w = static_cast<unsigned long long>(r);
            do {
                digits[k++] = static_cast<char>('0' + w % 10);
                w /= 10;
            } while (w != 0);
            while (k < static_cast<size_t>(dec) + 1) digits[k++] = '0';
            if (v < 0 && r != 0) buf[n++] = '-';
            while (k > static_cast<size_t>(dec)) buf[n++] = digits[--k];
            if (dec > 0) buf[n++] = '.';
            while (k > 0) buf[n++] = digits[--k];
            return n;
        }
    }
    // The shortest decimal text that reads back as v, then decimal rounding on it.
    char text[400];
    auto r = std::to_chars(text, text + sizeof text, a, std::chars_format::fixed);
    const size_t len = static_cast<size_t>(r.ptr - text);
    size_t point = len;
    for (size_t i = 0; i < len; ++i)
        if (text[i] == '.') point = i;
    // all = integer digits followed by exactly dec fraction digits.
    char all[400];
    size_t m = 0;
    for (size_t i = 0; i < point; ++i) all[m++] = text[i];
    const size_t fracLen = point < len ? len - point - 1 : 0;
    for (int i = 0; i < dec; ++i)
        all[m++] =
            static_cast<size_t>(i) < fracLen ? text[point + 1 + static_cast<size_t>(i)] : '0';
    bool roundUp =
        fracLen > static_cast<size_t>(dec) && text[point + 1 + static_cast<size_t>(dec)] >= '5';
    size_t start = 0;
    if (roundUp) {
        size_t i = m;
        while (i > 0 && all[i - 1] == '9') all[--i] = '0';
        if (i == 0) {
            std::memmove(all + 1, all, m);
            all[0] = '1';
            ++m;
        } else {
            ++all[i - 1];
        }
    }
    size_t intLen = m - static_cast<size_t>(dec);
    while (start + 1 < intLen && all[start] == '0') ++start;
    bool zero = true;
    for (size_t i = start; i < m; ++i)
        if (all[i] != '0') zero = false;
    if (v < 0 && !zero) buf[n++] = '-';
    for (size_t i = start; i < intLen; ++i) buf[n++] = all[i];
    if (dec > 0) {
        buf[n++] = '.';
        for (size_t i = intLen; i < m; ++i) buf[n++] = all[i];
    }
    return n;
}

}  // namespace

bool parseNumber(const char* text, size_t n, double* value) {
    size_t b = 0, e = n;
    while (b < e && (text[b] == ' ' || text[b] == '\0')) ++b;
    while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\0')) --e;
    if (b == e) {
        *value = 0;
        return true;
    }
    bool negative = false;
    if (text[b] == '+' || text[b] == '-') {
        negative = text[b] == '-';
        ++b;
        // Some writers leave blanks between the sign and the digits.
        while (b < e && text[b] == ' ') ++b;
    }
    if (b == e) return false;
    // Only plain decimal notation: digits and at most one point.
    unsigned long long mantissa = 0;
    int digits = 0, fraction = 0;
    bool point = false;
    for (size_t i = b; i < e; ++i) {
        char c = text[i];
        if (c >= '0' && c <= '9') {
            if (digits < 19) mantissa = mantissa * 10 + static_cast<unsigned>(c - '0');
            if (mantissa != 0 || digits > 0) ++digits;
            if (point) ++fraction;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    if (e - b == 1 && point) return false;
    double v;
    if (digits <= 15 && fraction <= 22) {
        // Both parts are exact doubles, so one division rounds correctly.
        v = static_cast<double>(mantissa) / kPow10[fraction];
    } else {
        auto r = std::from_chars(text + b, text + e, v, std::chars_format::fixed);
        if (r.ec != std::errc() || r.ptr != text + e) return false;
    }
    *value = negative ? -v : v;
    return true;
}

std::string formatFixed(double v, int dec) {
    char buf[400];
    return std::string(buf, formatFixedBuf(v, dec, buf));
}

bool formatField(double v, int len, int dec, char* out) {
    if (len <= 0) return false;
    char buf[400];
    char* s = buf;
    size_t n = formatFixedBuf(v, dec, buf);
    if (n > static_cast<size_t>(len) && n == static_cast<size_t>(len) + 1 && dec > 0) {
        // xBase drops a leading zero before the point when that makes it fit ("-.50").
        if (s[0] == '0' && s[1] == '.') {
            ++s;
            --n;
        } else if (s[0] == '-' && s[1] == '0' && s[2] == '.') {
            s[1] = '-';
            ++s;
            --n;
        }
    }
    if (n > static_cast<size_t>(len)) return false;
    size_t pad = static_cast<size_t>(len) - n;
    std::memset(out, ' ', pad);
    std::memcpy(out + pad, s, n);
    return true;
}

std::string strOf(double v, int len, int dec) {
    if (len <= 0) return std::string();
    std::string out(static_cast<size_t>(len), ' ');
    if (!formatField(v, len, dec, &out[0])) out.assign(static_cast<size_t>(len), '*');
    return out;
}

}  // namespace xbase
