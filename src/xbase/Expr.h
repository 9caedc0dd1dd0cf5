// Key and filter expressions of index tags: the small part of the xBase
// expression language that index keys use.
//
//   expr    := term { '+' term }
//   term    := field | STR(expr, len [, dec]) | DTOS(expr) | DELETED()
//            | .NOT. term | '(' expr ')' | "text" | 'text' | number
//
// Names of fields and functions are read without regard to case. Character
// results concatenate with '+', numbers add. Anything else is refused when
// the expression is compiled, with a message that says what and where.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "xbase/Layout.h"

namespace xbase {

enum class ExprType { Char, Num, Date, Logical };

// One piece of a character result that is a plain copy: len bytes of the
// record from offset, or the literal text when text is not empty. A number
// piece is STR of an integer field as wide as the STR, which is the field's
// own bytes whenever they hold a plain right-aligned integer.
struct ExprPiece {
    int offset = 0;
    int len = 0;
    bool number = false;
    std::string text;
};

class Expr {
  public:
    Expr();
    ~Expr();
    Expr(Expr&&) noexcept;
    Expr& operator=(Expr&&) noexcept;

    // Compiles text against the fields of a layout. On failure returns false
    // and sets *error.
    bool compile(const std::string& text, const Layout& layout, std::string* error);

    ExprType type() const;
    // Length of a character result (a date gives 8); for numbers the width
    // and decimals of the result, as STR would lay it out in a key.
    int length() const;
    int decimals() const;

    // Evaluation on a record (byte 0 = deletion flag).
    // A character or date result is appended to *out (exactly length() bytes).
    void evalText(const char* record, std::string* out) const;
    double evalNumber(const char* record) const;
    bool evalLogical(const char* record) const;
    // True when the character result is nothing but pieces of the record
    // and literal text (fields, DTOS of a date field, STR of an integer
    // field of the STR's width, joined by '+'); fills *pieces in order.
    bool copyPieces(std::vector<ExprPiece>* pieces) const;

    struct Node;

  private:
    std::unique_ptr<Node> root_;
};

// Canonical form of an expression for comparisons: upper case, no blanks
// outside quotes.
std::string normalizeExpr(const std::string& text);

}  // namespace xbase
