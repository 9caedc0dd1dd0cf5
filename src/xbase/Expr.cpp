/*
 * Compiles a key or filter expression into a tree of Expr::Node and evaluates that tree against
 * raw record bytes. Parser reads the text by recursive descent: expr handles '+' chains, term
 * handles single values and prefixes, and call handles STR, DTOS and DELETED. Each node gets its
 * type, width and decimals as it is built, so type errors surface at compile time and not per
 * record. Evaluation walks the tree with emit for text, num for numbers and logical for flags,
 * reading each field at a fixed offset in the record. copyPieces tells whether a text result is
 * only a sequence of record bytes and literals.
 */
#include "xbase/Expr.h"

#include <cctype>
#include <cstring>

#include "xbase/DbfFormat.h"
#include "xbase/Number.h"

namespace xbase {

// Each char is cast to unsigned char first because std::toupper on a negative char value is
// undefined; letters map as the current C locale says and other bytes pass through.
std::string upperAscii(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The upper-cased name is compared exactly with the stored names, so a match needs the layout's
// names in upper case; the first match's index is returned, or -1 when none matches.
int Layout::find(const std::string& name) const {
    std::string u = upperAscii(name);
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i].name == u) return static_cast<int>(i);
    return -1;
}

// Upper-cases and drops blanks and tabs only outside quotes, so str( amt ,10) becomes STR(AMT,10)
// while "a b" keeps its blank and its case. A quote left open keeps the rest of the text verbatim.
std::string normalizeExpr(const std::string& text) {
    std::string out;
    char quote = 0;
    for (char c : text) {
        if (quote) {
            out.push_back(c);
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
            out.push_back(c);
        } else if (c != ' ' && c != '\t') {
            out.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
        }
    }
    return out;
}

// One typed tree node. len and dec carry the width and decimals a value takes when laid out in a
// key, offset locates a Field node's bytes in the record, and a and b own the operands of Not,
// Str, Dtos, Concat and Add.
struct Expr::Node {
    enum Kind { Field, Str, Dtos, Concat, Add, Deleted, Not, LitText, LitNum };
    Kind kind;
    ExprType type;
    int len = 0;  // character length, or numeric width
    int dec = 0;
    int offset = 0;  // field offset
    char fieldType = 0;
    std::string text;   // literal
    double number = 0;  // literal
    std::unique_ptr<Node> a, b;

    Node(Kind k, ExprType t) : kind(k), type(t) {}

    void emit(const char* rec, std::string* out) const;
    double num(const char* rec) const;
    bool logical(const char* rec) const;
};

// A Field copies its len raw bytes, Str formats its operand's number to len and dec, Dtos copies
// its date operand's eight bytes unchanged, and Concat appends left then right; numeric and
// logical kinds append nothing.
void Expr::Node::emit(const char* rec, std::string* out) const {
    switch (kind) {
        case Field:
            out->append(rec + offset, static_cast<size_t>(len));
            return;
        case Str:
            out->append(strOf(a->num(rec), len, dec));
            return;
        case Dtos:
            a->emit(rec, out);
            return;
        case Concat:
            a->emit(rec, out);
            b->emit(rec, out);
            return;
        case LitText:
            out->append(text);
            return;
        default:
            return;
    }
}

// A Field whose bytes do not parse as a number counts as 0; text and logical kinds also give 0.
double Expr::Node::num(const char* rec) const {
    switch (kind) {
        case Field: {
            double v = 0;
            if (!parseNumber(rec + offset, static_cast<size_t>(len), &v)) v = 0;
            return v;
        }
        case Add:
            return a->num(rec) + b->num(rec);
        case LitNum:
            return number;
        default:
            return 0;
    }
}

// A logical field is true only for T, t, Y or y in its one byte; Deleted reads the deletion flag
// at byte 0 of the record.
bool Expr::Node::logical(const char* rec) const {
    switch (kind) {
        case Field: {
            char c = rec[offset];
            return c == 'T' || c == 't' || c == 'Y' || c == 'y';
        }
        case Deleted:
            return rec[0] == dbf::kDeleted;
        case Not:
            return !a->logical(rec);
        default:
            return false;
    }
}

namespace {

// Reads s_ left to right from pos_ and keeps only the first error, so the innermost failure's
// message and position survive the outer calls that return null after it.
class Parser {
  public:
    Parser(const std::string& s, const Layout& layout) : s_(s), layout_(layout) {}

    // After a complete expression only blanks may remain: "A B" parses A and then fails with
    // "unexpected text" at B.
    std::unique_ptr<Expr::Node> parse(std::string* error) {
        auto n = expr();
        if (n && !atEnd()) fail("unexpected text");
        if (!error_.empty()) {
            *error = error_;
            return nullptr;
        }
        return n;
    }

  private:
    using NodeP = std::unique_ptr<Expr::Node>;

    void skipBlanks() {
        while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t')) ++pos_;
    }
    bool atEnd() {
        skipBlanks();
        return pos_ >= s_.size();
    }
    bool accept(char c) {
        skipBlanks();
        if (pos_ < s_.size() && s_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    // The input is upper-cased before comparing, so w must be given in upper case; a partial match
    // leaves pos_ where it was after the blanks.
    bool acceptWord(const char* w) {
        skipBlanks();
        size_t n = std::strlen(w);
        if (pos_ + n > s_.size()) return false;
        for (size_t i = 0; i < n; ++i)
            if (std::toupper(static_cast<unsigned char>(s_[pos_ + i])) != w[i]) return false;
        pos_ += n;
        return true;
    }
    // Positions are reported 1-based: a failure at pos_ 0 says position 1.
    NodeP fail(const std::string& what) {
        if (error_.empty())
            error_ =
                "expression \"" + s_ + "\": " + what + " at position " + std::to_string(pos_ + 1);
        return nullptr;
    }

    // Only Char + Char (concatenation, widths summed) and Num + Num (addition, width and decimals
    // the larger of the two) are built; a Date on the left is refused, so a date must pass through
    // DTOS before it joins text. Example: a 10-wide NAME plus DTOS(BORN) gives a Char of length
    // 18.
    NodeP expr() {
        NodeP left = term();
        if (!left) return nullptr;
        while (accept('+')) {
            NodeP right = term();
            if (!right) return nullptr;
            bool text = (left->type == ExprType::Char || left->type == ExprType::Date) &&
                        right->type == ExprType::Char;
            if (text && left->type == ExprType::Char) {
                auto n = std::make_unique<Expr::Node>(Expr::Node::Concat, ExprType::Char);
                n->len = left->len + right->len;
                n->a = std::move(left);
                n->b = std::move(right);
                left = std::move(n);
            } else if (left->type == ExprType::Num && right->type == ExprType::Num) {
                auto n = std::make_unique<Expr::Node>(Expr::Node::Add, ExprType::Num);
                n->len = std::max(left->len, right->len);
                n->dec = std::max(left->dec, right->dec);
                n->a = std::move(left);
                n->b = std::move(right);
                left = std::move(n);
            } else {
                return fail("'+' joins values of different types");
            }
        }
        return left;
    }

    // One to three digits are accepted, so std::stoi cannot overflow here.
    bool integer(int* out) {
        skipBlanks();
        size_t b = pos_;
        while (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_]))) ++pos_;
        if (b == pos_ || pos_ - b > 3) return false;
        *out = std::stoi(s_.substr(b, pos_ - b));
        return true;
    }

    // Tries, in order, negation, a parenthesised expression, quoted text, a number and a name; a
    // name followed by '(' is a function call, any other name a field.
    NodeP term() {
        if (atEnd()) return fail("missing value");
        // The operand is a single term, so negation binds tighter than '+': in .NOT. A + B it
        // applies to A alone.
        if (acceptWord(".NOT.") || accept('!')) {
            NodeP a = term();
            if (!a) return nullptr;
            if (a->type != ExprType::Logical) return fail(".NOT. needs a logical value");
            auto n = std::make_unique<Expr::Node>(Expr::Node::Not, ExprType::Logical);
            n->a = std::move(a);
            return n;
        }
        if (accept('(')) {
            NodeP a = expr();
            if (!a) return nullptr;
            if (!accept(')')) return fail("missing ')'");
            return a;
        }
        char c = s_[pos_];
        if (c == '"' || c == '\'') {
            // Text runs to the next matching quote with no escape, so a literal cannot contain its
            // own quote character.
            size_t end = s_.find(c, pos_ + 1);
            if (end == std::string::npos) return fail("unterminated text");
            auto n = std::make_unique<Expr::Node>(Expr::Node::LitText, ExprType::Char);
            n->text = s_.substr(pos_ + 1, end - pos_ - 1);
            n->len = static_cast<int>(n->text.size());
            pos_ = end + 1;
            return n;
        }
        // Digits and dots are taken as one run and parseNumber judges it; a literal number gets
        // width 10 and no decimals.
        if (std::isdigit(static_cast<unsigned char>(c))) {
            size_t b = pos_;
            while (pos_ < s_.size() &&
                   (std::isdigit(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '.'))
                ++pos_;
            double v = 0;
            if (!parseNumber(s_.data() + b, pos_ - b, &v)) return fail("bad number");
            auto n = std::make_unique<Expr::Node>(Expr::Node::LitNum, ExprType::Num);
            n->number = v;
            n->len = 10;
            return n;
        }
        if (!(std::isalpha(static_cast<unsigned char>(c)) || c == '_'))
            return fail("unexpected character");
        size_t b = pos_;
        while (pos_ < s_.size() &&
               (std::isalnum(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '_'))
            ++pos_;
        std::string name = upperAscii(s_.substr(b, pos_ - b));
        if (accept('(')) return call(name);
        int j = layout_.find(name);
        if (j < 0) {
            // pos_ goes back to the name's start so the error position points at the name, not
            // past it.
            pos_ = b;
            return fail("no field named " + name);
        }
        const FieldDef& f = layout_.fields[static_cast<size_t>(j)];
        ExprType t;
        switch (f.type) {
            case 'C':
                t = ExprType::Char;
                break;
            case 'N':
            case 'F':
                t = ExprType::Num;
                break;
            case 'D':
                t = ExprType::Date;
                break;
            case 'L':
                t = ExprType::Logical;
                break;
            default:
                pos_ = b;
                return fail("field " + name + " has a type that keys cannot use");
        }
        auto n = std::make_unique<Expr::Node>(Expr::Node::Field, t);
        n->offset = f.offset;
        // A logical field always has length 1, whatever its declared width.
        n->len = t == ExprType::Logical ? 1 : f.len;
        n->dec = f.dec;
        n->fieldType = f.type;
        // emit copies len bytes as the date's text, so a date field must be exactly 8 wide.
        if (t == ExprType::Date && f.len != 8) return fail("date field " + name + " is not 8 wide");
        return n;
    }

    // STR's first argument is a full expression, so STR(A+B,8) works; without a length the result
    // is 10 wide with no decimals.
    NodeP call(const std::string& name) {
        if (name == "STR") {
            NodeP a = expr();
            if (!a) return nullptr;
            if (a->type != ExprType::Num) return fail("STR needs a number");
            int len = 10, dec = 0;
            if (accept(',')) {
                // Example: STR(AMT,12,2) gives a Char node with len 12 and dec 2.
                if (!integer(&len) || len < 1 || len > 255)
                    return fail("STR needs a length of 1 to 255");
                if (accept(',')) {
                    if (!integer(&dec) || dec > len)
                        return fail("STR needs decimals below the length");
                }
            }
            if (!accept(')')) return fail("missing ')'");
            auto n = std::make_unique<Expr::Node>(Expr::Node::Str, ExprType::Char);
            n->len = len;
            n->dec = dec;
            n->a = std::move(a);
            return n;
        }
        if (name == "DTOS") {
            NodeP a = expr();
            if (!a) return nullptr;
            if (a->type != ExprType::Date) return fail("DTOS needs a date");
            if (!accept(')')) return fail("missing ')'");
            auto n = std::make_unique<Expr::Node>(Expr::Node::Dtos, ExprType::Char);
            n->len = 8;
            n->a = std::move(a);
            return n;
        }
        if (name == "DELETED") {
            if (!accept(')')) return fail("DELETED takes no arguments");
            return std::make_unique<Expr::Node>(Expr::Node::Deleted, ExprType::Logical);
        }
        return fail("unknown function " + name);
    }

    // s_ refers to the caller's string, which compile keeps alive for the whole parse.
    const std::string& s_;
    const Layout& layout_;
    size_t pos_ = 0;
    std::string error_;
};

}  // namespace

Expr::Expr() = default;
Expr::~Expr() = default;
Expr::Expr(Expr&&) noexcept = default;
Expr& Expr::operator=(Expr&&) noexcept = default;

// Texts over 255 characters are refused before parsing. A failed compile leaves root_ null, so
// type, length, decimals and the eval calls may be used only after compile returned true.
bool Expr::compile(const std::string& text, const Layout& layout, std::string* error) {
    if (text.size() > 255) {
        *error = "expression longer than 255 characters";
        return false;
    }
    Parser p(text, layout);
    root_ = p.parse(error);
    return root_ != nullptr;
}

ExprType Expr::type() const {
    return root_->type;
}
int Expr::length() const {
    return root_->len;
}
int Expr::decimals() const {
    return root_->dec;
}

// Appends without clearing *out, so a caller can build several values into one buffer.
void Expr::evalText(const char* record, std::string* out) const {
    root_->emit(record, out);
}
double Expr::evalNumber(const char* record) const {
    return root_->num(record);
}
bool Expr::evalLogical(const char* record) const {
    return root_->logical(record);
}

namespace {

// Numbers of up to 15 digits are exact in a double, so STR gives back the
// very text it was read from.
constexpr int kMaxCopiedNumber = 15;

// Flattens a Char or Date tree into pieces left to right and returns false as soon as any part
// needs computing. A Char or Date field is a piece of its bytes; DTOS counts only of a field; STR
// only of an integer field as wide as the STR and at most kMaxCopiedNumber wide; an empty literal
// adds nothing. Example: NAME (offset 1, width 10) + "-" + DTOS(BORN) (offset 11) gives {1,10},
// the literal "-" of length 1, then {11,8}.
bool collectPieces(const Expr::Node& n, std::vector<ExprPiece>* out) {
    switch (n.kind) {
        case Expr::Node::Field:
            if (n.type != ExprType::Char && n.type != ExprType::Date) return false;
            out->push_back({n.offset, n.len, false, {}});
            return true;
        case Expr::Node::Dtos:
            return n.a->kind == Expr::Node::Field && collectPieces(*n.a, out);
        case Expr::Node::Str: {
            const Expr::Node& f = *n.a;
            if (f.kind != Expr::Node::Field || f.type != ExprType::Num) return false;
            if (n.dec != 0 || f.dec != 0 || n.len != f.len || n.len > kMaxCopiedNumber)
                return false;
            out->push_back({f.offset, f.len, true, {}});
            return true;
        }
        case Expr::Node::Concat:
            return collectPieces(*n.a, out) && collectPieces(*n.b, out);
        case Expr::Node::LitText:
            if (n.text.empty()) return true;
            out->push_back({0, n.len, false, n.text});
            return true;
        default:
            return false;
    }
}

}  // namespace

// pieces is emptied on entry and again on failure, so a false return never leaves a partial list.
bool Expr::copyPieces(std::vector<ExprPiece>* pieces) const {
    pieces->clear();
    if (!root_ || (root_->type != ExprType::Char && root_->type != ExprType::Date)) return false;
    if (!collectPieces(*root_, pieces)) {
        pieces->clear();
        return false;
    }
    return true;
}

}  // namespace xbase
