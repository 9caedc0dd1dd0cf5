#include "gui/app/MainState.h"

QFont ReportFont;

QString ProgramVersion() {
#ifdef TALLYWICK_VERSION
    return QStringLiteral(TALLYWICK_VERSION);
#else
    return QString();
#endif
}
