// The task windows, made once at program start and shown modally by name
// ("TPickInc", "TIncome", ...): each subsystem registers its own, and the
// main window finds them here.
#pragma once

#include <QString>

class QDialog;

// Null for a window the program does not have.
QDialog* TaskWindow(const QString& name);
void RegisterTaskWindow(const QString& name, QDialog* window);

// Where a window shows: where the user last left it, or, the first time,
// centred over the window it belongs to (its parent's window). Called
// before each showing; RememberPlace after it closes.
void PlaceTaskWindow(QDialog* window);
void RememberPlace(const QDialog* window);
