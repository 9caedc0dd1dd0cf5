// Conversions of dates, keys and numbers, under a decimal point and a decimal comma.
#include <gtest/gtest.h>

#include "core/conversions/DbUtil.h"
#include "core/seams/AppLocale.h"
#include "core/seams/Clock.h"
#include "support/SeamGuards.h"

namespace {

// Runs each test with a decimal point and again with a decimal comma; the thousands separator is
// always the other of the two characters.
class LocaleTest : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        AppLocaleInfo l;
        comma_ = GetParam();
        l.decimalSeparator = comma_ ? ',' : '.';
        l.thousandSeparator = comma_ ? '.' : ',';
        SetAppLocale(l);
    }
    // The expected text written with '.' and ',' as in English, swapped for the comma locale.
    QString local(const char* english) const {
        // Expected texts are written English-style; for the comma locale '.' and ',' swap in one
        // pass, so "1,234.50" becomes "1.234,50".
        QString s = english;
        if (!comma_) return s;
        for (QChar& c : s) {
            if (c == '.') {
                c = ',';
            } else if (c == ',') {
                c = '.';
            }
        }
        return s;
    }
    bool comma_ = false;
    testsupport::AppLocaleGuard locale_;
};

// Rounding is half away from zero on the decimal digits as written: 0.125 gives 0.13, -0.005 gives
// -0.01, and 2.675 gives 2.68 even though its binary value lies just below 2.675.
TEST_P(LocaleTest, FormatsNumbersAsTheScreensShowThem) {
    struct Case {
        const char* fmt;
        double v;
        const char* want;
    } cases[] = {
        {"%9.2f", 1234.5, "  1234.50"},
        {"%9.2f", 0.125, "     0.13"},
        {"%9.2f", 2.675, "     2.68"},
        {"%9.2f", -0.005, "    -0.01"},
        {"%9.2f", -110, "  -110.00"},
        {"%9.2f", 0, "     0.00"},
        {"%12.2n", 1234567.891, "1,234,567.89"},
        {"%12.2n", -1234.5, "   -1,234.50"},
        {"%12.2n", 999.999, "    1,000.00"},
        {"%13.2n", 100, "       100.00"},
        {"%7.4f", 12.5, "12.5000"},
        {"%7.4f", 5, " 5.0000"},
        {"%10.4f", 0.00005, "    0.0001"},
        {"%9.2f", 12345678.9, "12345678.90"},
    };
    // %n adds thousands separators, also after rounding carries 999.999 to 1,000.00; a value wider
    // than its width is printed whole, as 12345678.90 in a width of 9.
    for (const Case& c : cases)
        EXPECT_EQ(FormatNumber(c.fmt, c.v), local(c.want)) << c.fmt << " " << c.v;
}

TEST_P(LocaleTest, ReformatsAmountTexts) {
    struct Case {
        const char* text;  // in English form
        const char* fmt;
        const char* want;  // empty: not a number
    } cases[] = {
        {"   12.5  ", "%9.2f", "    12.50"},
        {"    -0.  ", "%9.2f", "    -0.00"},  // a minus typed before a zero value stays
        {"-0", "%9.2f", "-0.00"},
        {"0", "%9.2f", "     0.00"},
        {"  -110.00", "%9.2f", "  -110.00"},
        {"1234567", "%9.2f", "1234567.00"},
        {"12.5", "%7.4f", "12.5000"},
        {" 5.    ", "%7.4f", " 5.0000"},
        {"   1.5", "%10.4f", "    1.5000"},
        {"1e2", "%9.2f", "   100.00"},
        {"-", "%9.2f", ""},
        {"", "%9.2f", ""},
        {"12a", "%9.2f", ""},
        {"1.2.3", "%9.2f", ""},
    };
    // On success the text is rewritten in the format and refused stays empty; on failure out keeps
    // "unchanged" and refused gets the text without blanks. An exponent like 1e2 is read, while a
    // lone minus, empty text, letters or a second separator are refused.
    for (const Case& c : cases) {
        QString text = local(c.text), out = "unchanged", refused;
        bool number = *c.want != '\0';
        EXPECT_EQ(ReformatAmountText(text, c.fmt, &out, &refused), number) << c.text;
        EXPECT_EQ(out, number ? local(c.want) : QString("unchanged")) << c.text;
        // What was refused is the text as read, without its blanks.
        EXPECT_EQ(refused, number ? QString() : QString(text).remove(' ')) << c.text;
    }
    // The other locale's separator is not a decimal separator here.
    QString wrong = comma_ ? "1.5" : "1,5";
    QString out, refused;
    EXPECT_FALSE(ReformatAmountText(wrong, "%9.2f", &out, &refused));
    EXPECT_EQ(refused, wrong);
}

INSTANTIATE_TEST_SUITE_P(Locales, LocaleTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) {
                             // Names the two instances after the separator they use.
                             return p.param ? "DecimalComma" : "DecimalPoint";
                         });

class DateTest : public ::testing::Test {
  protected:
    // Now is noon on 13 December 2026; Today drops the time of day.
    void SetUp() override { SetFixedNow(EncodeDate(2026, 12, 13) + 0.5); }
    testsupport::ClockGuard clock_;
};

TEST_F(DateTest, DayNumbersCountFrom30December1899) {
    // Day 0 is 30 December 1899, so 1 January 1900 is day 2 and 1 January 2000 is day 36526; an
    // impossible date such as 30 February gives 0.
    EXPECT_EQ(EncodeDate(1899, 12, 30), 0);
    EXPECT_EQ(EncodeDate(1900, 1, 1), 2);
    EXPECT_EQ(EncodeDate(2000, 1, 1), 36526);
    EXPECT_EQ(EncodeDate(2024, 2, 30), 0);
    double d = 0;
    EXPECT_FALSE(TryEncodeDate(2023, 2, 29, &d));
    // d keeps 29 February 2024 from this successful call and is used below.
    EXPECT_TRUE(TryEncodeDate(2024, 2, 29, &d));
    int y, m, day;
    DecodeDate(d + 0.75, &y, &m, &day);  // a time of day does not change the day
    EXPECT_EQ(y * 10000 + m * 100 + day, 20240229);
    EXPECT_EQ(Today(), EncodeDate(2026, 12, 13));
    EXPECT_EQ(CurrentYear(), 2026);
}

TEST_F(DateTest, KeysAndTheCenturyWindow) {
    struct ToKey {
        double date;
        const char* key;
    } toKeys[] = {
        {0, ""},
        {-3, ""},
        {EncodeDate(1950, 6, 1), "20500601"},
        {EncodeDate(2070, 1, 1), "19700101"},
        {EncodeDate(2065, 12, 31), "20651231"},
        {EncodeDate(1966, 1, 1), "19660101"},
        {EncodeDate(1965, 12, 31), "20651231"},
        {EncodeDate(2066, 1, 1), "19660101"},
        {EncodeDate(2024, 2, 29) + 0.9, "20240229"},
        {EncodeDate(1900, 2, 28), "20000228"},
    };
    // With 2026 as the current year, keys fall in 1966 through 2065: 1950 becomes 2050, 2070
    // becomes 1970, 1965 becomes 2065 and 1900 becomes 2000; zero or negative dates give an empty
    // key, and a time of day is dropped.
    for (const ToKey& c : toKeys) EXPECT_EQ(DateToKey(c.date), c.key) << c.date;
    // A date already inside the window only loses its time of day.
    EXPECT_EQ(CenturyWindow(EncodeDate(2024, 3, 1) + 0.25), EncodeDate(2024, 3, 1));

    // 29 February that would land in a year without it stays as it was.
    SetFixedNow(EncodeDate(1950, 1, 1));
    // With now in 1950, 2000 moves to 1900, but 1900 has no 29 February, so that date stays in
    // 2000 while 1 March moves.
    EXPECT_EQ(CenturyWindow(EncodeDate(2000, 2, 29)), EncodeDate(2000, 2, 29));
    EXPECT_EQ(CenturyWindow(EncodeDate(2000, 3, 1)), EncodeDate(1900, 3, 1));

    struct FromKey {
        const char* key;
        double date;
    } fromKeys[] = {
        {"", 0},          {"        ", 0}, {"2024022", 0},
        {" 2024022 ", 0}, {"20240230", 0}, {"20240229", EncodeDate(2024, 2, 29)},
        {"20231301", 0},  {"2023ab01", 0}, {"19000101", EncodeDate(1900, 1, 1)},
    };
    // A key must be exactly eight digits forming a real date, else 0; keys are not moved by the
    // century window, so 19000101 stays in 1900.
    for (const FromKey& c : fromKeys) EXPECT_EQ(KeyToDate(c.key), c.date) << c.key;
}

TEST(PadNumberTest, PadsOnTheLeft) {
    // Right-aligned to the width with the minus counted, and never cut: 12345 in a width of 4
    // keeps all five digits.
    EXPECT_EQ(PadNumber(12, 4), "  12");
    EXPECT_EQ(PadNumber(-1, 4), "  -1");
    EXPECT_EQ(PadNumber(12345, 4), "12345");
    EXPECT_EQ(PadNumber(7, 2), " 7");
    EXPECT_EQ(PadNumber(0, 0), "0");
}

}  // namespace
