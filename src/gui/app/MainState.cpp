#include "gui/app/MainState.h"

#include "gui/platform/DataFailures.h"

QString VersionText;
bool SplashMode = true;
QFont ReportFont;

void ResetMainState() {
    ResetSharedState();
    InstallDataFailureHandling();
    VersionText.clear();
    SplashMode = true;
    ReportFont = QFont();
}

QString ProgramVersion() {
#ifdef TALLYWICK_VERSION
    return QStringLiteral(TALLYWICK_VERSION);
#else
    return QString();
#endif
}
