/*
 * Keeps one process-wide locale record, filled from the system's locale on first use; AppLocale
 * reads it, SetAppLocale replaces it, and ResetAppLocale fills it from the system again.
 */
#include "core/seams/AppLocale.h"

#include <QLocale>

namespace {

AppLocaleInfo systemLocale() {
    QLocale l = QLocale::system();
    AppLocaleInfo info;
    QString dec = l.decimalPoint();
    QString group = l.groupSeparator();
    // Only the first character of each separator is kept, and an empty one falls back to '.' or
    // ','.
    info.decimalSeparator = dec.isEmpty() ? QChar('.') : dec.at(0);
    info.thousandSeparator = group.isEmpty() ? QChar(',') : group.at(0);
    info.shortDateFormat = l.dateFormat(QLocale::ShortFormat);
    return info;
}

AppLocaleInfo& current() {
    static AppLocaleInfo info = systemLocale();
    return info;
}

}  // namespace

const AppLocaleInfo& AppLocale() {
    return current();
}
void SetAppLocale(const AppLocaleInfo& info) {
    current() = info;
}
void ResetAppLocale() {
    current() = systemLocale();
}
