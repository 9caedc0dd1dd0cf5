/*
 * Builds the report font from the program's font and the settings, and gives the version set at
 * build time, or empty.
 */
#include "gui/app/MainState.h"

#include <QApplication>

#include "core/store/DataStore.h"

QFont ReportFont(DataStore& books) {
    QFont font = QApplication::font();
    const SettingsRecord& s = books.settings();
    if (!s.FontName.trimmed().isEmpty()) font.setFamily(s.FontName.trimmed());
    if (s.FontSize > 0) font.setPointSize(s.FontSize);
    return font;
}

QString ProgramVersion() {
#ifdef TALLYWICK_VERSION
    return QStringLiteral(TALLYWICK_VERSION);
#else
    return QString();
#endif
}
