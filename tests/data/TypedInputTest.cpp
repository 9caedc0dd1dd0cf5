// Reading a typed date or a pasted number by the locale's rules: the edges
// the editors' tests do not reach.
#include <gtest/gtest.h>

#include "core/conversions/TypedInput.h"

namespace {

// Each case gives the locale's date format, the text as typed and the date expected in yyyy-MM-dd.
// A refused case expects an empty string, which is what an invalid QDate gives from toString.
TEST(TypedInputTest, DatesReadInTheLocalesOrderOrAreRefused) {
    struct Case {
        const char* format;
        const char* typed;
        const char* date;  // yyyy-MM-dd; empty when refused
    } cases[] = {
        {"dd.MM.yy", " 5.11.26 ", "2026-11-05"},
        {"dd.MM.yy", "5/11", "2026-11-05"},
        {"dd.MM.yy", "0511", "2026-11-05"},
        {"M/d/yy", "1105", "2026-11-05"},
        {"yyyy-MM-dd", "2026-11-05", "2026-11-05"},
        {"yyyy-MM-dd", "20261105", "2026-11-05"},
        {"yyyy-MM-dd", "261105", "2026-11-05"},
        {"d MMM yyyy", "5 Nov 2026", "2026-11-05"},
        {"d MMM yyyy", "Nov 5 2026", "2026-11-05"},
        {"d MMM yyyy", "5 november 26", "2026-11-05"},
        // Two digits of a year: the hundred years from 1966 on.
        {"d/M/yy", "1/1/65", "2065-01-01"},
        {"d/M/yy", "1/1/66", "1966-01-01"},
        {"d/M/yy", "1/1/00", "2000-01-01"},
        {"d/M/yyyy", "1/1/1965", ""},
        {"d/M/yyyy", "1/1/2066", ""},
        {"d/M/yy", "1/1/202", ""},
        {"d/M/yy", "5/13/26", ""},
        {"d/M/yy", "0/1/26", ""},
        {"d/M/yy", "1/2/3/4", ""},
        {"d/M/yy", "15", ""},
        {"d/M/yy", "12345", ""},
        {"d/M/yy", "5 Foo 26", ""},
        {"d/M/yy", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " '" + c.typed + "'");
        // The year 2026 fills in a date typed without one, so "5/11" and "0511" under dd.MM.yy
        // both read as 2026-11-05.
        const TypedDate read = ReadTypedDate(c.typed, c.format, 2026);
        EXPECT_EQ(read.date.toString("yyyy-MM-dd"), QString(c.date));
        // The problem text and ok() must agree on every case: a refused date carries a message and
        // an accepted one carries none.
        EXPECT_EQ(read.problem.isEmpty(), read.ok());
    }
}

// Each case gives the locale's decimal and group marks, the text pasted, whether it is accepted
// and, only when it is, the value expected.
TEST(TypedInputTest, NumbersReadWithGroupsAndEitherSeparatorOrAreRefused) {
    struct Case {
        QChar decimal, group;
        const char* text;
        bool ok;
        double value;
    } cases[] = {
        {'.', ',', "1,234,567.8", true, 1234567.8},
        {'.', ',', "+12", true, 12},
        {'.', ',', "- 3.5", true, -3.5},
        {'.', ',', ".5", true, 0.5},
        {'.', ',', "12,5", true, 12.5},
        {'.', ',', "1,234", true, 1234},
        {'.', ',', "12,3456", false, 0},
        {'.', ',', "1,23,456", false, 0},
        {'.', ',', ",123", false, 0},
        {'.', ',', "1.234", false, 0},  // three decimals: more than the field holds
        {'.', ',', "1.2.3", false, 0},
        {'.', ',', "1,234.5,6", false, 0},
        {'.', ',', "", false, 0},
        {'.', ',', "-", false, 0},
        {',', '.', "1.234.567,89", true, 1234567.89},
        {',', '.', "1.234", true, 1234},
        {',', '.', "987.65", true, 987.65},
        {',', QChar(0x202F), "12 345,5", true, 12345.5},
        {',', QChar(0x202F), "12.5", true, 12.5},
        {',', QChar(0x202F), "1.234", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " with " + QString(c.decimal).toStdString());
        double v = -1;
        // The 2 is the number of decimals allowed. With '.' as the decimal mark, "1.234" is
        // refused for its three decimals; with ',' as the decimal mark, the same text reads as
        // 1234 with a group mark.
        EXPECT_EQ(ReadTypedNumber(c.text, c.decimal, c.group, 2, &v), c.ok);
        if (c.ok) EXPECT_DOUBLE_EQ(v, c.value);
    }
}

}  // namespace
