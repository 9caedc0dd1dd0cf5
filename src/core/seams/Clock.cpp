/*
 * Gives the current moment as a day number whose fraction is the time of day, or a fixed moment
 * once SetFixedNow has set one.
 */
#include "core/seams/Clock.h"

#include <QDateTime>
#include <cmath>

#include "core/conversions/DbUtil.h"

namespace {
double g_fixed = -1;
}

double Now() {
    // Any negative value, such as the starting -1, means no fixed moment.
    if (g_fixed >= 0) return g_fixed;
    QDateTime t = QDateTime::currentDateTime();
    QDate d = t.date();
    double day = EncodeDate(d.year(), d.month(), d.day());
    return day + t.time().msecsSinceStartOfDay() / 86400000.0;
}

double Today() {
    return std::floor(Now());
}

int CurrentYear() {
    int y, m, d;
    DecodeDate(Now(), &y, &m, &d);
    return y;
}

void SetFixedNow(double now) {
    g_fixed = now;
}

double FixedNow() {
    return g_fixed;
}
