// Day numbers (day 0 = 30 December 1899) and Qt's dates.
#pragma once

#include <QDate>

#include "core/conversions/DbUtil.h"

inline QDate DayToQDate(double day) {
    int y, m, d;
    DecodeDate(day, &y, &m, &d);
    return QDate(y, m, d);
}

inline double QDateToDay(const QDate& date) {
    return EncodeDate(date.year(), date.month(), date.day());
}
