// Fields of the current record: read and assigned.
#include "xbase/CodeBasePrivate.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "xbase/Number.h"

using namespace xbase::detail;

namespace {

// Looks the field's definition up by its index in the table's layout.
const xbase::FieldDef& def(const FIELD4* f) {
    return f->data->dbf->layout().fields[static_cast<size_t>(f->index)];
}
// The field's bytes in the record at data->rec, from the field's own offset.
const char* bytes(const FIELD4* f) {
    return f->data->rec + f->offset;
}

// Needs a current record (recNo 0 means none) and calls beginChange before touching buf. The field
// is blanked, then the text copied and cut to the field width: in a 5-wide field "ab" becomes "ab
// " and "abcdefg" becomes "abcde".
int assignBytes(FIELD4* f, const char* text, size_t n) {
    DATA4* d = f->data;
    if (d->recNo == 0)
        return setError(d->c4, XB_ERR_RECNO, d->alias + ": no current record to change");
    const xbase::FieldDef& fd = def(f);
    beginChange(d);
    char* p = d->buf.data() + fd.offset;
    size_t len = static_cast<size_t>(fd.len);
    std::memset(p, ' ', len);
    std::memcpy(p, text, std::min(n, len));
    d->changed = true;
    return XB_OK;
}

// Numeric fields are formatted in place; a character field gets the number as text, with no
// decimals when it is whole and six otherwise; any other type is refused. For character fields the
// record check happens in assignBytes.
int assignNumber(FIELD4* f, double v) {
    DATA4* d = f->data;
    const xbase::FieldDef& fd = def(f);
    if (fd.numeric()) {
        if (d->recNo == 0)
            return setError(d->c4, XB_ERR_RECNO, d->alias + ": no current record to change");
        // Laid out straight into the record; a number that does not fit
        // leaves the field as it was.
        beginChange(d);
        if (!xbase::formatField(v, fd.len, fd.dec, d->buf.data() + fd.offset))
            return setError(d->c4, XB_ERR_OVERFLOW,
                            d->alias + "." + fd.name + ": " + xbase::formatFixed(v, fd.dec) +
                                " does not fit the field");
        d->changed = true;
        return XB_OK;
    }
    if (fd.type == 'C') {
        std::string s = xbase::formatFixed(v, 0);
        if (std::floor(v) != v) s = xbase::formatFixed(v, 6);
        return assignBytes(f, s.data(), s.size());
    }
    return setError(d->c4, XB_ERR_PARAM, d->alias + "." + fd.name + " does not take a number");
}

}  // namespace

const char* f4name(const FIELD4* f) {
    return def(f).name.c_str();
}
char f4type(const FIELD4* f) {
    // F fields are reported as N.
    return def(f).type == 'F' ? 'N' : def(f).type;
}
int f4len(const FIELD4* f) {
    return def(f).len;
}
int f4decimals(const FIELD4* f) {
    return def(f).dec;
}

std::string f4str(const FIELD4* f) {
    return std::string(bytes(f), static_cast<size_t>(f->len));
}

// Points into the record bytes; nothing is copied.
std::string_view f4view(const FIELD4* f) {
    return std::string_view(bytes(f), static_cast<size_t>(f->len));
}

// Text that does not parse gives 0.
double f4double2(const FIELD4* f) {
    double v = 0;
    if (!xbase::parseNumber(bytes(f), static_cast<size_t>(f->len), &v)) return 0;
    return v;
}

// Example: "  -42" gives -42 without a double; "12.5" stops at the dot, leaves text before the end
// and goes through f4double2, truncated to 12; an all-blank field gives 0.
long f4long(const FIELD4* f) {
    // Whole numbers, the usual content, are read without going through a double.
    const char* p = bytes(f);
    const char* e = p + f->len;
    while (p < e && *p == ' ') ++p;
    bool negative = p < e && *p == '-';
    if (negative) ++p;
    long whole = 0;
    const char* digits = p;
    while (p < e && *p >= '0' && *p <= '9' && p - digits < 18) whole = whole * 10 + (*p++ - '0');
    const char* q = p;
    while (q < e && *q == ' ') ++q;
    // A lone "-" has no digits and so takes the double path.
    if (q == e && (p > digits || !negative)) return negative ? -whole : whole;
    double v = std::trunc(f4double2(f));
    if (v > static_cast<double>(LONG_MAX)) return LONG_MAX;
    if (v < static_cast<double>(LONG_MIN)) return LONG_MIN;
    return static_cast<long>(v);
}

// Clamps to the int range: 3000000000 gives INT_MAX.
int f4int(const FIELD4* f) {
    long v = f4long(f);
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

// Only the first byte counts; a blank or '?' reads as false.
int f4true(const FIELD4* f) {
    char c = *bytes(f);
    return (c == 'T' || c == 't' || c == 'Y' || c == 'y') ? 1 : 0;
}

// Each field type gets its own check. Blanks around the text are ignored for the emptiness and
// date tests, and text that parses and is all blanks clears an N, F or D field.
int f4assign(FIELD4* f, const char* text) {
    DATA4* d = f->data;
    const xbase::FieldDef& fd = def(f);
    if (text == nullptr) text = "";
    const size_t n = std::strlen(text);
    // The text without blanks around it.
    size_t b = 0, e = n;
    while (b < e && text[b] == ' ') ++b;
    while (e > b && text[e - 1] == ' ') --e;
    auto refuse = [&](const char* what) {
        return setError(d->c4, XB_ERR_PARAM,
                        d->alias + "." + fd.name + ": \"" + text + "\" is not " + what);
    };
    switch (fd.type) {
        case 'N':
        case 'F': {
            double v = 0;
            if (!xbase::parseNumber(text, n, &v)) return refuse("a number");
            if (b == e) return assignBytes(f, "", 0);
            return assignNumber(f, v);
        }
        case 'D': {
            if (b == e) return assignBytes(f, "", 0);
            if (e - b != 8) return refuse("a yyyymmdd date");
            for (size_t i = b; i < e; ++i)
                if (text[i] < '0' || text[i] > '9') return refuse("a yyyymmdd date");
            return assignBytes(f, text + b, 8);
        }
        case 'L': {
            // The first byte of the untrimmed text decides; empty text, a leading blank or '?'
            // stores a blank, the unknown value.
            char c = n == 0 ? ' ' : text[0];
            char v;
            if (c == 'T' || c == 't' || c == 'Y' || c == 'y') {
                v = 'T';
            } else if (c == 'F' || c == 'f' || c == 'N' || c == 'n') {
                v = 'F';
            } else if (c == ' ' || c == '?') {
                v = ' ';
            } else {
                return refuse("a logical value");
            }
            return assignBytes(f, &v, 1);
        }
        // Other types, C among them, take the text as given, blanks included.
        default:
            return assignBytes(f, text, n);
    }
}

int f4assignInt(FIELD4* f, int value) {
    return assignNumber(f, value);
}
// The long goes through a double, which holds integers exactly up to 2^53.
int f4assignLong(FIELD4* f, long value) {
    return assignNumber(f, static_cast<double>(value));
}
int f4assignDouble(FIELD4* f, double value) {
    return assignNumber(f, value);
}
