/*
 * Defines, with their start-up values, the shared globals that MainState.h declares. Task windows
 * are kept by name in a map that is built on first use. ProgramVersion reports the version the
 * build defines.
 */
#include "app/MainState.h"

#include <QMap>

QString VersionText;
int DefaultFolder = -1;
int DefaultFolderIndex = 0;
bool FolderListStale = true;
bool SplashMode = true;
bool PackNeeded = false;
bool ArchiveMode = true;
QString AccountType = "E";
QFont ReportFont;

long IncomeRecNo = 0;
long ExpenseRecNo = 0;
long ExpAccRecNo = 0;
long IncAccRecNo = 0;
long FolderRecNo = 0;

namespace {
QMap<QString, QDialog*>& windows() {
    static QMap<QString, QDialog*> map;
    return map;
}
}  // namespace

QDialog* TaskWindow(const QString& name) {
    // An unregistered name gives null.
    return windows().value(name, nullptr);
}
void RegisterTaskWindow(const QString& name, QDialog* window) {
    windows()[name] = window;
}

QString ProgramVersion() {
#ifdef TALLYWICK_VERSION
    return QStringLiteral(TALLYWICK_VERSION);
#else
    return QString();
#endif
}
