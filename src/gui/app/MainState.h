// The main window's own state, and the task windows by name. What it
// hands to the other windows is in core/store/SharedState.h.
#pragma once

#include <QFont>
#include <QString>

#include "core/store/SharedState.h"
#include "gui/platform/TaskWindows.h"

extern QString VersionText;  // "major.minor.release.build", empty when unknown
extern bool SplashMode;      // the about window is the start-up splash
extern QFont ReportFont;

// Puts the main window's state back as at program start, with the shared
// state of the core (ResetSharedState).
void ResetMainState();

// The program's version as the captions show it.
QString ProgramVersion();
