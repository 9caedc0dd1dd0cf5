// The task windows, made once at program start and shown modally by name
// ("TPickInc", "TIncome", ...): each subsystem registers its own, and the
// main window finds them here.
#pragma once

#include <QList>
#include <QString>
#include <initializer_list>

class QCoreApplication;
class QDialog;
class QHBoxLayout;
class QWidget;

// Null for a window the program does not have.
QDialog* TaskWindow(const QString& name);
void RegisterTaskWindow(const QString& name, QDialog* window);

// A task window of the record and setup loops, handed a record number when it
// is shown and giving one back when it closes: in, the record to show or make
// current (0: a new one); out, the record chosen or saved, 0 for New, -1 to
// leave the loop. The loops pass the number from one window to the next.
class RecordHandOver {
  public:
    virtual ~RecordHandOver() = default;
    // What the window gives back (while it shows: what it was handed).
    long handedOver() const { return handOver_; }
    // Hands recNo in without showing: for a window shown by other means.
    void handOverIn(long recNo) { handOver_ = recNo; }

  protected:
    long handOver_ = 0;
};

// Shows window modally with recNo handed in, and gives back its answer; -1
// when there is no such window.
long ShowHandingOver(QDialog* window, long recNo);

// Where a window shows: where the user last left it, or, the first time,
// centred over the window it belongs to (its parent's window). Called
// before each showing; RememberPlace after it closes.
void PlaceTaskWindow(QDialog* window);
void RememberPlace(const QDialog* window);

// The row of buttons at a task window's foot: its action buttons from the
// left, its help button at the right.
QHBoxLayout* ButtonRow(std::initializer_list<QWidget*> actions, QWidget* help);
// Tab visits the widgets in this order, and Shift+Tab back. A window lists
// every control, its fields as it lays them out (top to bottom, then left to
// right), then its buttons left to right with its help button last; from
// the last Tab goes round to the first.
void SetTabOrder(const QList<QWidget*>& order);

// Enter on a focused button or picture presses it, as Space does, in every
// window of the program; Enter anywhere else does what it did (a grid opens
// its row, a text field keeps it). Check boxes keep Space alone. Installed
// once on the application, by the program and by the tests of its windows.
void InstallEnterPressesButtons(QCoreApplication* app);
