#include "core/conversions/TypedInput.h"

#include <QList>
#include <QLocale>
#include <QStringList>
#include <algorithm>
#include <array>

#include "core/conversions/DbUtil.h"

namespace {

// The order of day, month and year in a date format: the letters d, M, y.
QString fieldOrder(const QString& format) {
    struct Field {
        qsizetype at;
        QChar letter;
    };
    std::array<Field, 3> fields{
        {{format.indexOf(u'd'), u'd'}, {format.indexOf(u'M'), u'M'}, {format.indexOf(u'y'), u'y'}}};
    // A letter the format lacks sorts after those it has, so "dd.MM" gives "dMy" and "M/d/yy"
    // gives "Mdy".
    for (Field& f : fields)
        if (f.at < 0) f.at = 1000 + f.letter.unicode();  // missing: after the others
    std::sort(fields.begin(), fields.end(),
              [](const Field& a, const Field& b) { return a.at < b.at; });
    QString order;
    for (const Field& f : fields) order += f.letter;
    return order;
}

// 1 to 12 for a month's name or its first three letters or more, in English
// or in the system's language; 0 otherwise.
int monthByName(const QString& word) {
    // Shorter words never match. The C locale is tried before the system's, and the first month
    // whose name starts with the word wins.
    if (word.size() < 3) return 0;
    const QLocale locales[] = {QLocale::c(), QLocale::system()};
    for (const QLocale& l : locales) {
        for (int m = 1; m <= 12; ++m) {
            for (const auto form : {QLocale::LongFormat, QLocale::ShortFormat}) {
                QString name = l.monthName(m, form);
                name.remove(u'.');
                if (name.startsWith(word, Qt::CaseInsensitive)) return m;
            }
        }
    }
    return 0;
}

// The pieces of a typed date: runs of digits, and words (month names).
struct Piece {
    QString text;
    bool digits;
};

// Any character that is neither a digit nor a letter separates pieces and is dropped: "5 Nov 2026"
// gives "5", "Nov" and "2026".
QList<Piece> pieces(const QString& text) {
    QList<Piece> out;
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text[i];
        if (c.isDigit() || c.isLetter()) {
            const bool digits = c.isDigit();
            qsizetype j = i;
            while (j < text.size() && (digits ? text[j].isDigit() : text[j].isLetter())) ++j;
            out.append({text.mid(i, j - i), digits});
            i = j;
        } else {
            ++i;
        }
    }
    return out;
}

bool isGroupBlank(QChar c) {
    return c == u' ' || c == QChar(0x00A0) || c == QChar(0x202F);
}

}  // namespace

TypedDate ReadTypedDate(const QString& text, const QString& shortFormat, int currentYear) {
    const QString trimmed = text.trimmed();
    TypedDate out;
    const QString notADate = QString("'%1' is not a valid date.").arg(trimmed);
    const int low = currentYear - 60;
    const QString order = fieldOrder(shortFormat);

    QList<Piece> parts = pieces(trimmed);
    int day = 0, month = 0, year = -1, yearDigits = 0;
    // Where the month is a name, it is the month whatever the order.
    QString numericOrder = order;
    // A word that is not a month, or a second word, refuses the text. The index steps back after
    // removeAt so the next piece is not skipped.
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (parts[i].digits) continue;
        if (month != 0 || (month = monthByName(parts[i].text)) == 0) {
            out.problem = notADate;
            return out;
        }
        parts.removeAt(i--);
        numericOrder.remove(u'M');
    }
    QStringList numbers;
    for (const Piece& p : parts) numbers << p.text;

    // Digits typed without separators: two for each of day and month and two
    // or four for the year, in the locale's order.
    if (numbers.size() == 1 && month == 0) {
        // Eight digits carry a four-digit year, six a two-digit one and four none: under "dMy",
        // "05112026" becomes "05", "11", "2026".
        const QString all = numbers[0];
        const qsizetype yearWidth = all.size() == 8   ? 4
                                    : all.size() == 6 ? 2
                                    : all.size() == 4 ? 0
                                                      : -1;
        if (yearWidth < 0) {
            out.problem = notADate;
            return out;
        }
        numbers.clear();
        qsizetype at = 0;
        for (const QChar f : order) {
            const qsizetype width = f == u'y' ? yearWidth : 2;
            if (width == 0) continue;
            numbers << all.mid(at, width);
            at += width;
        }
    }

    // Without a year, the pieces are day and month in their order.
    QString fields = numericOrder;
    // "5.11" under "dMy" has one number too few, so it reads as day and month.
    if (numbers.size() == fields.size() - 1) fields.remove(u'y');
    if (numbers.size() != fields.size() || numbers.isEmpty()) {
        out.problem = notADate;
        return out;
    }
    for (qsizetype i = 0; i < fields.size(); ++i) {
        bool ok = false;
        const int v = numbers[i].toInt(&ok);
        if (!ok) {
            out.problem = notADate;
            return out;
        }
        if (fields[i] == u'd') {
            if (numbers[i].size() > 2) ok = false;
            day = v;
        } else if (fields[i] == u'M') {
            if (numbers[i].size() > 2) ok = false;
            month = v;
        } else {
            year = v;
            yearDigits = static_cast<int>(numbers[i].size());
            if (yearDigits == 3 || yearDigits > 4) ok = false;
        }
        if (!ok) {
            out.problem = notADate;
            return out;
        }
    }
    if (year < 0) {
        year = currentYear;
    } else if (yearDigits <= 2) {
        // With currentYear 2026, low is 1966: "26" gives 1926, which is below low, so 2026; "70"
        // gives 1970; "5" gives 2005.
        year = low - low % 100 + year;
        if (year < low) year += 100;
    } else if (year < low || year > low + 99) {
        out.problem =
            QString("'%1' is not a date the books can hold: their years run from %2 to %3.")
                .arg(trimmed)
                .arg(low)
                .arg(low + 99);
        return out;
    }
    // QDate refuses a day or month of 0 and days past the month's end.
    const QDate date(year, month, day);
    if (!date.isValid()) {
        out.problem = notADate;
        return out;
    }
    out.date = date;
    return out;
}

QString ShowDate(const QDate& date, const QString& shortFormat) {
    // The C locale gives MMM its English month names.
    return QLocale::c().toString(date, shortFormat);
}

bool ReadTypedNumber(const QString& text, QChar decimal, QChar group, int maxDecimals,
                     double* value) {
    QString t = text.trimmed();
    if (t.isEmpty()) return false;
    QString sign;
    if (t[0] == u'-' || t[0] == u'+') {
        sign = t[0] == u'-' ? "-" : "";
        t = t.mid(1).trimmed();
    }
    const bool groupIsBlank = isGroupBlank(group);
    auto isGroup = [&](QChar c) { return c == group || (groupIsBlank && isGroupBlank(c)); };
    const QChar foreign = decimal == u',' ? u'.' : u',';

    // Where the decimal part starts: the locale's separator, or a foreign one
    // that can only be the decimal point.
    qsizetype point = -1;
    if (t.count(decimal) == 1) {
        point = t.indexOf(decimal);
    } else if (t.count(decimal) > 1) {
        return false;
    } else if (t.count(foreign) == 1) {
        // Under a decimal comma, "987.65" takes the dot as the point, while "1.234" leaves the dot
        // in the whole part, where it passes only as the group separator.
        const qsizetype at = t.indexOf(foreign);
        const qsizetype after = t.size() - at - 1;
        bool digitsAfter = after >= 1 && after <= 2;
        for (qsizetype i = at + 1; i < t.size() && digitsAfter; ++i) digitsAfter = t[i].isDigit();
        if (digitsAfter) point = at;
    }
    const QString whole = point < 0 ? t : t.left(point);
    const QString decimals = point < 0 ? QString() : t.mid(point + 1);

    // The whole part: digits, with group separators only between groups of three.
    QString digits;
    qsizetype sinceGroup = 0;
    bool grouped = false;
    for (const QChar c : whole) {
        // Only ASCII digits count. The first group may hold one to three digits and every later
        // one exactly three: "12,345,678" passes, "1234,567" does not.
        if (c.isDigit() && c.unicode() < 128) {
            digits += c;
            ++sinceGroup;
        } else if (isGroup(c) && !digits.isEmpty() &&
                   (grouped ? sinceGroup == 3 : sinceGroup <= 3)) {
            grouped = true;
            sinceGroup = 0;
        } else {
            return false;
        }
    }
    if (grouped && sinceGroup != 3) return false;
    if (decimals.size() > maxDecimals) return false;
    for (const QChar c : decimals)
        if (!c.isDigit() || c.unicode() >= 128) return false;
    if (digits.isEmpty() && decimals.isEmpty()) return false;
    // The trailing zero keeps "12," readable. Under a decimal comma, it and "-1 234,5" become
    // "12.0" and "-1234.50".
    const QString plain = sign + (digits.isEmpty() ? "0" : digits) + "." + decimals + "0";
    bool ok = false;
    const double v = plain.toDouble(&ok);
    if (!ok) return false;
    *value = v;
    return true;
}
