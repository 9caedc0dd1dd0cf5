/*
 * Checks the number helpers that field storage and numeric keys rest on. formatFixed rounds to a
 * given number of decimals, and formatField right-aligns into a fixed width or refuses. strOf
 * overflows to stars and parseNumber reads field text. numericKey must sort bytewise in numeric
 * order, and ntxMaxItems gives the items per index page for a key size.
 */
#include <gtest/gtest.h>

#include <string>

#include "xbase/Ntx.h"
#include "xbase/Number.h"

namespace {

TEST(NumberTest, FormatsWithDecimalRoundingHalfAwayFromZero) {
    struct Case {
        double v;
        int dec;
        const char* want;
    } cases[] = {
        {0.125, 2, "0.13"},
        {2.675, 2, "2.68"},
        {-0.005, 2, "-0.01"},
        {1.005, 2, "1.01"},
        {-2.5, 0, "-3"},
        {2.5, 0, "3"},
        {0.0, 2, "0.00"},
        {-0.001, 2, "0.00"},
        {9.995, 2, "10.00"},
        {1234.5, 2, "1234.50"},
        {1e15, 0, "1000000000000000"},
        {12.5, 4, "12.5000"},
        // Amounts whose double lies a hair off their decimal text.
        {12.34, 2, "12.34"},
        {0.1 + 0.2, 2, "0.30"},
        {-123456.78, 2, "-123456.78"},
        {1999.9999999999, 2, "2000.00"},
        {7.0000001, 0, "7"},
        {-0.0000001, 2, "0.00"},
        {0.07, 1, "0.1"},
    };
    for (const Case& c : cases) EXPECT_EQ(xbase::formatFixed(c.v, c.dec), c.want) << c.v;
}

TEST(NumberTest, FieldLayoutRightAlignedAndRefusesWhatDoesNotFit) {
    struct Case {
        double v;
        int len, dec;
        bool fits;
        const char* want;
    } cases[] = {
        {7, 4, 0, true, "   7"},
        {-12, 4, 0, true, " -12"},
        {9999, 4, 0, true, "9999"},
        {10000, 4, 0, false, ""},
        {-999, 4, 0, true, "-999"},
        {-1000, 4, 0, false, ""},
        {1234.5, 12, 2, true, "     1234.50"},
        {-0.5, 4, 2, true, "-.50"},
        {0.5, 3, 2, true, ".50"},
    };
    for (const Case& c : cases) {
        std::string out(static_cast<size_t>(c.len), '#');
        EXPECT_EQ(xbase::formatField(c.v, c.len, c.dec, &out[0]), c.fits) << c.v;
        if (c.fits) {
            EXPECT_EQ(out, c.want) << c.v;
        }
    }
    // A value too wide for strOf fills its width with '*'.
    EXPECT_EQ(xbase::strOf(12345, 4, 0), "****");
}

TEST(NumberTest, ParsesFieldTextAndRejectsGarbage) {
    struct Case {
        const char* text;
        bool ok;
        double v;
    } cases[] = {
        {"   12", true, 12}, {"  -12.50", true, -12.5}, {"", true, 0},       {"    ", true, 0},
        {"- 5", true, -5},   {"1.", true, 1},           {".5", true, 0.5},   {"1e5", false, 0},
        {"12a", false, 0},   {"--1", false, 0},         {"1.2.3", false, 0}, {"-", false, 0},
        {"+7", true, 7},     {"*****", false, 0},
    };
    for (const Case& c : cases) {
        // v is preset to -99 and is compared only when parsing succeeds.
        double v = -99;
        EXPECT_EQ(xbase::parseNumber(c.text, std::string(c.text).size(), &v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.v) << c.text;
        }
    }
}

TEST(NumberTest, NumericKeysSortInNumericOrder) {
    struct Case {
        double v;
        const char* key;
    } cases[] = {{12, "0012"}, {2, "0002"}, {0, "0000"}, {-5, ",,,'"}, {-12, ",,+*"}};
    for (const Case& c : cases) EXPECT_EQ(xbase::numericKey(c.v, 4, 0), c.key) << c.v;
    // Byte order equals numeric order over a range of values.
    std::string prev = xbase::numericKey(-999, 4, 0);
    for (int v = -998; v <= 9999; ++v) {
        std::string k = xbase::numericKey(v, 4, 0);
        ASSERT_LT(prev, k) << v;
        prev = k;
    }
}

TEST(NumberTest, MaxItemsPerPageFollowsTheWritersRule) {
    EXPECT_EQ(xbase::ntxMaxItems(4), 72);
    EXPECT_EQ(xbase::ntxMaxItems(8), 54);
    // A key size of 12 gives 44 items, as in the EDATE header checked in NtxFormatTest.
    EXPECT_EQ(xbase::ntxMaxItems(12), 44);
}

}  // namespace
