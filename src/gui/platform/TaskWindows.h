// The task windows, made once at program start and shown modally by name
// ("TPickInc", "TIncome", ...): each subsystem registers its own, and the
// main window finds them here.
#pragma once

#include <QString>
#include <initializer_list>

class QDialog;
class QHBoxLayout;
class QWidget;

// Null for a window the program does not have.
QDialog* TaskWindow(const QString& name);
void RegisterTaskWindow(const QString& name, QDialog* window);

// Where a window shows: where the user last left it, or, the first time,
// centred over the window it belongs to (its parent's window). Called
// before each showing; RememberPlace after it closes.
void PlaceTaskWindow(QDialog* window);
void RememberPlace(const QDialog* window);

// The row of buttons at a task window's foot: its action buttons from the
// left, its help button at the right.
QHBoxLayout* ButtonRow(std::initializer_list<QWidget*> actions, QWidget* help);
// The keyboard visits the widgets in this order.
void SetTabOrder(std::initializer_list<QWidget*> order);
