// What the program's windows still share beyond the main window's own state
// (a member of TFormMain): the font the report viewer lays reports out in,
// which Program Setup chooses, and the program's version.
#pragma once

#include <QFont>
#include <QString>

#include "core/seams/ProgramSeams.h"
#include "gui/platform/TaskWindows.h"

extern QFont ReportFont;

// The program's version as the captions show it.
QString ProgramVersion();
