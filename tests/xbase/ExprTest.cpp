/*
 * Compiles key and filter expressions with KeyMaker against a Layout built by hand, then runs them
 * on raw record bytes from record(). The tests check the key length and bytes for a filled record
 * and for a blank one, how filters follow the deletion mark, and the error text for each
 * expression that cannot be compiled. A last test checks that normalizeExpr ignores case and
 * blanks outside quotes.
 */
#include <gtest/gtest.h>

#include <string>

#include "xbase/Expr.h"
#include "xbase/Ntx.h"

namespace {

// Offsets start at 1 because byte 0 is the deletion flag. Worked through: EXPDATE 1–8, ACCNO 9–12,
// FOLNO 13–16, PAYTO 17–26, LGSTE 27, MEMO 28–37, so recordLength ends as 38.
xbase::Layout expLayout() {
    xbase::Layout l;
    int off = 1;
    auto add = [&](const char* n, char t, int len, int dec) {
        l.fields.push_back({n, t, len, dec, off});
        off += len;
    };
    add("EXPDATE", 'D', 8, 0);
    add("ACCNO", 'N', 4, 0);
    add("FOLNO", 'N', 4, 0);
    add("PAYTO", 'C', 10, 0);
    add("LGSTE", 'L', 1, 0);
    add("MEMO", 'M', 10, 0);
    l.recordLength = off;
    return l;
}

// A record: deletion flag, then the fields' bytes.
std::string record(const char* flag, const char* date, const char* acc, const char* fol,
                   const char* payee) {
    // LGSTE is fixed at "T" and MEMO at ten blanks. The parts must match expLayout's widths (payee
    // exactly 10 bytes), or every later field shifts. With a 10-byte payee the total is
    // 1+8+4+4+10+1+10 = 38.
    std::string r = std::string(flag) + date + acc + fol + payee + "T" + "          ";
    return r;
}

TEST(ExprTest, KeysOfTheTagExpressions) {
    xbase::Layout l = expLayout();
    std::string rec = record(" ", "20230715", "  33", "  -5", "Payee 001 ");
    std::string blank = record(" ", "        ", "    ", "    ", "          ");
    // In the blank record, STR of an empty number keys as a right-aligned 0, and DTOS of an empty
    // date keys as 8 blanks. STR with no length gives 10 characters. A bare number field does not
    // key as text: FOLNO's expected bytes match numericKey in NumberTest.
    struct Case {
        const char* expr;
        int len;
        const char* key;
        const char* blankKey;
    } cases[] = {
        {"DTOS(EXPDATE) + STR(ACCNO,4)", 12, "20230715  33", "           0"},
        {"STR(ACCNO,4) + DTOS(EXPDATE)", 12, "  3320230715", "   0        "},
        {"str(accno, 4)", 4, "  33", "   0"},
        {"Str(AccNo,4,0)+DTOS(EXPDATE)", 12, "  3320230715", "   0        "},
        {"DTOS(EXPDATE)", 8, "20230715", "        "},
        {"STR(ACCNO)", 10, "        33", "         0"},
        {"STR(ACCNO, 6, 1)", 6, "  33.0", "   0.0"},
        {"PAYTO + 'x'", 11, "Payee 001 x", "          x"},
        {"(PAYTO)", 10, "Payee 001 ", "          "},
        {"FOLNO", 4, ",,,'", "0000"},
        {"EXPDATE", 8, "20230715", "        "},
    };
    for (const Case& c : cases) {
        xbase::KeyMaker km;
        ASSERT_TRUE(km.compile(c.expr, "", l).isOk()) << c.expr;
        EXPECT_EQ(km.keyLen(), c.len) << c.expr;
        // The buffer starts as '?' so that any byte key() fails to write shows up in the
        // comparison.
        std::string k(static_cast<size_t>(km.keyLen()), '?');
        km.key(rec.data(), &k[0]);
        EXPECT_EQ(k, c.key) << c.expr;
        // The same buffer is reused, so the blank key must overwrite every byte of the previous
        // key.
        km.key(blank.data(), &k[0]);
        EXPECT_EQ(k, c.blankKey) << c.expr;
    }
}

// A key of plain field bytes is copied from the record; a number field that
// another program wrote its own way must still key as STR gives its value.
TEST(ExprTest, NumbersWrittenAnyWayKeyAsTheirValue) {
    xbase::Layout l = expLayout();
    struct Case {
        const char* field;
        const char* key;
    } cases[] = {
        {"   7", "   720230715"}, {"7   ", "   720230715"}, {"0007", "   720230715"},
        {"    ", "   020230715"}, {"   0", "   020230715"}, {"  -0", "   020230715"},
        {" -12", " -1220230715"}, {"-012", " -1220230715"}, {"9999", "999920230715"},
        {"-999", "-99920230715"}, {" 07 ", "   720230715"},
    };
    xbase::KeyMaker km;
    ASSERT_TRUE(km.compile("STR(ACCNO,4) + DTOS(EXPDATE)", ".NOT. DELETED()", l).isOk());
    for (const Case& c : cases) {
        std::string rec = record(" ", "20230715", c.field, "   1", "Payee     ");
        std::string k(12, '?');
        km.key(rec.data(), &k[0]);
        EXPECT_EQ(k, c.key) << "ACCNO \"" << c.field << "\"";
    }
}

TEST(ExprTest, FiltersFollowTheDeletionMark) {
    xbase::Layout l = expLayout();
    xbase::KeyMaker km;
    // passes() reads byte 0: a blank flag passes .NOT. DELETED() and "*" fails it.
    ASSERT_TRUE(km.compile("FOLNO", ".NOT. DELETED()", l).isOk());
    EXPECT_TRUE(km.passes(record(" ", "20230715", "  33", "   1", "x         ").data()));
    EXPECT_FALSE(km.passes(record("*", "20230715", "  33", "   1", "x         ").data()));
    // Compiling again on the same KeyMaker replaces the earlier filter.
    ASSERT_TRUE(km.compile("FOLNO", "DELETED()", l).isOk());
    EXPECT_TRUE(km.passes(record("*", "20230715", "  33", "   1", "x         ").data()));
    // With LGSTE stored as "T", "!LGSTE" must fail, so "!" negates like .NOT.
    ASSERT_TRUE(km.compile("FOLNO", "!LGSTE", l).isOk());
    EXPECT_FALSE(km.passes(record(" ", "20230715", "  33", "   1", "x         ").data()));
}

TEST(ExprTest, RefusesWhatItCannotEvaluateWithAClearMessage) {
    xbase::Layout l = expLayout();
    struct Case {
        const char* expr;
        const char* filter;
        const char* message;
    } cases[] = {
        {"UPPER(PAYTO)", "", "unknown function UPPER"},
        {"NOSUCH", "", "no field named NOSUCH"},
        {"STR(PAYTO,4)", "", "STR needs a number"},
        {"DTOS(ACCNO)", "", "DTOS needs a date"},
        {"ACCNO + PAYTO", "", "different types"},
        {"STR(ACCNO,4", "", "missing ')'"},
        {"ACCNO ACCNO", "", "unexpected text"},
        {"LGSTE", "", "logical value"},
        {"MEMO", "", "type that keys cannot use"},
        {"", "", "missing value"},
        {"ACCNO", "ACCNO", "not a logical condition"},
        {"ACCNO", ".NOT. ACCNO", ".NOT. needs a logical value"},
        {"STR(ACCNO,0)", "", "length of 1 to 255"},
        {"'abc", "", "unterminated text"},
    };
    // A fresh KeyMaker for each case, so no earlier compile can affect it. Messages are matched as
    // substrings.
    for (const Case& c : cases) {
        xbase::KeyMaker km;
        xbase::Status s = km.compile(c.expr, c.filter, l);
        ASSERT_FALSE(s.isOk()) << c.expr;
        EXPECT_NE(s.message().find(c.message), std::string::npos) << c.expr << ": " << s.message();
    }
}

TEST(ExprTest, NormalizedFormIgnoresCaseAndBlanks) {
    EXPECT_EQ(xbase::normalizeExpr("Str(IncAcc,4,0)+DTOS(INCDATE)"),
              xbase::normalizeExpr("STR(INCACC, 4, 0) + dtos(incdate)"));
    // Blanks inside quotes are kept, so the two literals stay different.
    EXPECT_NE(xbase::normalizeExpr("'a b'"), xbase::normalizeExpr("'ab'"));
}

}  // namespace
