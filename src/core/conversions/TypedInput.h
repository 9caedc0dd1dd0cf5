// Dates and numbers as a user types or pastes them, read by the locale's
// rules. What is typed is what is stored, or it is refused with a reason:
// nothing here guesses a digit away.
#pragma once

#include <QChar>
#include <QDate>
#include <QString>

struct TypedDate {
    QDate date;       // valid when the text was read
    QString problem;  // what the user is told when it was not

    bool ok() const { return date.isValid(); }
};

// Reads the day, month and year typed in the order of shortFormat (a
// QDate::toString form such as "dd.MM.yy", "M/d/yy", "d MMM yyyy"), whatever
// the separators: "5.11.26", "05/11/2026", "051126", "05112026", "5 Nov 2026"
// (a month may also be written as its name). Without a year the date is in
// currentYear. A year of one or two digits is the one of the hundred years the
// books hold (those from 60 years before currentYear) that ends in them; a
// year written in full outside them is refused, since the tables would keep
// another one.
TypedDate ReadTypedDate(const QString& text, const QString& shortFormat, int currentYear);

// The text of a date as the fields show it: shortFormat, month names in English.
QString ShowDate(const QDate& date, const QString& shortFormat);

// Reads a number pasted or typed whole, with at most maxDecimals decimals:
// an optional minus or plus, digits, the locale's group separator between
// groups of three, and one decimal separator. A separator that is not the
// locale's decimal separator is the decimal point when it can mean nothing
// else: it stands once, and one or two digits follow it at the end
// ("12,50" under a decimal point, "987.65" under a decimal comma). A group
// separator may be any blank when the locale groups with a blank. False for
// anything else.
bool ReadTypedNumber(const QString& text, QChar decimal, QChar group, int maxDecimals,
                     double* value);
