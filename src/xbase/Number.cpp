#include "xbase/Number.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace xbase {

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
    bool digit = false, point = false;
    for (size_t i = b; i < e; ++i) {
        char c = text[i];
        if (c >= '0' && c <= '9') {
            digit = true;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    if (!digit) return false;
    double v = 0;
    auto r = std::from_chars(text + b, text + e, v, std::chars_format::fixed);
    if (r.ec != std::errc() || r.ptr != text + e) return false;
    *value = negative ? -v : v;
    return true;
}

std::string formatFixed(double v, int dec) {
    if (dec < 0) dec = 0;
    if (!std::isfinite(v)) v = 0;
    // The shortest decimal text that reads back as v, then decimal rounding on it.
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::fixed);
    std::string digits(buf, r.ptr);
    size_t point = digits.find('.');
    std::string intPart = point == std::string::npos ? digits : digits.substr(0, point);
    std::string frac = point == std::string::npos ? "" : digits.substr(point + 1);
    bool roundUp = false;
    if (static_cast<int>(frac.size()) > dec) {
        roundUp = frac[static_cast<size_t>(dec)] >= '5';
        frac.resize(static_cast<size_t>(dec));
    }
    while (static_cast<int>(frac.size()) < dec) frac.push_back('0');
    std::string all = intPart + frac;
    if (roundUp) {
        int i = static_cast<int>(all.size()) - 1;
        while (i >= 0 && all[static_cast<size_t>(i)] == '9') all[static_cast<size_t>(i--)] = '0';
        if (i < 0) {
            all.insert(all.begin(), '1');
        } else {
            ++all[static_cast<size_t>(i)];
        }
    }
    std::string ip = all.substr(0, all.size() - static_cast<size_t>(dec));
    std::string fp = all.substr(all.size() - static_cast<size_t>(dec));
    size_t nz = ip.find_first_not_of('0');
    ip = nz == std::string::npos ? "0" : ip.substr(nz);
    bool zero = ip == "0" && fp.find_first_not_of('0') == std::string::npos;
    std::string out = (v < 0 && !zero) ? "-" : "";
    out += ip;
    if (dec > 0) out += "." + fp;
    return out;
}

bool formatField(double v, int len, int dec, char* out) {
    if (len <= 0) return false;
    std::string s = formatFixed(v, dec);
    if (static_cast<int>(s.size()) > len) {
        // xBase drops a leading zero before the point when that makes it fit ("-.50").
        if (s.size() == static_cast<size_t>(len) + 1 && dec > 0) {
            if (s.compare(0, 2, "0.") == 0) {
                s.erase(0, 1);
            } else if (s.compare(0, 3, "-0.") == 0) {
                s.erase(1, 1);
            }
        }
        if (static_cast<int>(s.size()) > len) return false;
    }
    size_t pad = static_cast<size_t>(len) - s.size();
    std::memset(out, ' ', pad);
    std::memcpy(out + pad, s.data(), s.size());
    return true;
}

std::string strOf(double v, int len, int dec) {
    if (len <= 0) return std::string();
    std::string out(static_cast<size_t>(len), ' ');
    if (!formatField(v, len, dec, &out[0])) out.assign(static_cast<size_t>(len), '*');
    return out;
}

}  // namespace xbase
