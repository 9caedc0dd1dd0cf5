// What the program's windows read beyond the main window's own state (a
// member of TFormMain): the font the report viewer lays reports out in, made
// from the settings Program Setup chooses, and the program's version.
#pragma once

#include <QFont>
#include <QString>

#include "gui/platform/TaskWindows.h"

class DataStore;

// The font reports are laid out in: the program's font, in the family and
// size the settings name (Program Setup chooses them) where they name one.
QFont ReportFont(DataStore& books);

// The program's version as the captions show it.
QString ProgramVersion();
