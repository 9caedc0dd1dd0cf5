// The task windows, made once at program start and shown modally by name
// ("TPickInc", "TIncome", ...): each subsystem registers its own, and the
// main window finds them here.
#pragma once

#include <QString>

class QDialog;

// Null for a window the program does not have.
QDialog* TaskWindow(const QString& name);
void RegisterTaskWindow(const QString& name, QDialog* window);
