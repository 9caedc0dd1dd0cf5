// Keys of an index: made from a record by its expression, or from the text
// of a seek.
#include "xbase/NtxPrivate.h"

#include <cstring>

#include "xbase/Errors.h"
#include "xbase/Number.h"

namespace xbase {

using namespace detail;

std::string numericKey(double v, int len, int dec) {
    std::string s = strOf(v, len, dec);
    bool negative = false;
    for (char& c : s) {
        if (c == ' ') {
            c = '0';
        } else if (c == '-') {
            c = '0';
            negative = true;
        }
    }
    if (negative) {
        for (char& c : s)
            if (c >= '0' && c <= '9') c = static_cast<char>(0x2C - (c - '0'));
    }
    return s;
}

Status KeyMaker::compile(const std::string& expr, const std::string& filter, const Layout& layout) {
    std::string err;
    exprText_ = expr;
    filterText_ = filter;
    if (!key_.compile(expr, layout, &err)) return Status::error(XB_ERR_EXPR, err);
    numeric_ = false;
    keyDec_ = 0;
    switch (key_.type()) {
        case ExprType::Char:
        case ExprType::Date:
            keyLen_ = key_.length();
            break;
        case ExprType::Num:
            numeric_ = true;
            keyLen_ = key_.length();
            keyDec_ = key_.decimals();
            break;
        case ExprType::Logical:
            return Status::error(XB_ERR_EXPR,
                                 "expression \"" + expr + "\" gives a logical value, not a key");
    }
    if (keyLen_ < 1 || keyLen_ > kNtxMaxKey)
        return Status::error(XB_ERR_EXPR,
                             "expression \"" + expr + "\" gives keys of an unsupported size");
    int copied = 0;
    copies_ = !numeric_ && key_.copyPieces(&pieces_);
    for (const ExprPiece& p : pieces_) copied += p.len;
    if (copied != keyLen_) copies_ = false;
    hasFilter_ = false;
    size_t b = filter.find_first_not_of(' ');
    if (b != std::string::npos) {
        if (!filter_.compile(filter, layout, &err)) return Status::error(XB_ERR_EXPR, err);
        if (filter_.type() != ExprType::Logical)
            return Status::error(XB_ERR_EXPR,
                                 "filter \"" + filter + "\" is not a logical condition");
        hasFilter_ = true;
    }
    return Status::ok();
}

namespace {

// A number field's bytes are what STR of its value gives when they are a
// plain integer: blanks, an optional minus, then digits without a leading
// zero (a lone 0 without a minus aside). Blanks alone read as 0, which STR
// writes as "0", so they are not.
bool plainInteger(const char* p, int len) {
    int i = 0;
    while (i < len && p[i] == ' ') ++i;
    if (i == len) return false;
    const bool negative = p[i] == '-';
    if (negative && ++i == len) return false;
    if (p[i] == '0' && (negative || i != len - 1)) return false;
    for (; i < len; ++i)
        if (p[i] < '0' || p[i] > '9') return false;
    return true;
}

}  // namespace

bool KeyMaker::copyKey(const char* record, char* out) const {
    for (const ExprPiece& p : pieces_) {
        const size_t n = static_cast<size_t>(p.len);
        if (!p.text.empty()) {
            std::memcpy(out, p.text.data(), n);
        } else {
            if (p.number && !plainInteger(record + p.offset, p.len)) return false;
            std::memcpy(out, record + p.offset, n);
        }
        out += n;
    }
    return true;
}

void KeyMaker::key(const char* record, char* out) const {
    // Most keys are bytes of the record as they stand; the rest (and numbers
    // written some other way) go through the expression.
    if (copies_ && copyKey(record, out)) return;
    if (numeric_) {
        std::string k = numericKey(key_.evalNumber(record), keyLen_, keyDec_);
        std::memcpy(out, k.data(), static_cast<size_t>(keyLen_));
        return;
    }
    std::string k;
    k.reserve(static_cast<size_t>(keyLen_));
    key_.evalText(record, &k);
    k.resize(static_cast<size_t>(keyLen_), ' ');
    std::memcpy(out, k.data(), static_cast<size_t>(keyLen_));
}

std::string KeyMaker::seekKey(const std::string& text) const {
    if (numeric_) {
        double v = 0;
        if (parseNumber(text.data(), text.size(), &v)) return numericKey(v, keyLen_, keyDec_);
    }
    return text.size() > static_cast<size_t>(keyLen_) ? text.substr(0, static_cast<size_t>(keyLen_))
                                                      : text;
}

}  // namespace xbase
