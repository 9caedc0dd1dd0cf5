// The locale's separators, from one place so that tests can set them.
#pragma once

#include <QChar>
#include <QString>

struct AppLocaleInfo {
    QChar decimalSeparator = '.';
    QChar thousandSeparator = ',';
    QString shortDateFormat = "dd/MM/yyyy";  // QDate::toString form
};

// The separators in force: the system's unless a test has set others.
const AppLocaleInfo& AppLocale();
void SetAppLocale(const AppLocaleInfo& info);
// Back to the system's separators.
void ResetAppLocale();
