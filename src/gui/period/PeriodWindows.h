// The windows of the period operations: the rate change, the payment import
// and the archive window, made once and registered as task windows.
#pragma once

#include <QString>

class DataStore;
class DatePicker;
class QWidget;

// Makes TRateChange, TPmtImport and TArchive once, as windows of parent, and
// registers each under its class name for the main window's entries.
void CreatePeriodWindows(DataStore& books, QWidget* parent);

// A date picker as the period windows have it: the locale's short date
// format, a drop-down calendar.
void SetUpDatePicker(DatePicker* picker);

// Keeps a window out of sight while an operation runs with the main
// window's status line in view, without ending its modal showing; it comes
// back into sight when the object goes.
class OutOfSight {
  public:
    explicit OutOfSight(QWidget* window);
    ~OutOfSight();
    OutOfSight(const OutOfSight&) = delete;
    OutOfSight& operator=(const OutOfSight&) = delete;

  private:
    QWidget* window_;
    double opacity_;
};
