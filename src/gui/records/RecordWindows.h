// The income and expense windows: their creation, and the pieces the twin
// editors share (amount fields, choice lists). What the twin browsers share,
// the ten-row grid with its own scroll bar, is TRecordBrowser (RecordBrowser.h).
#pragma once

#include <QDialog>
#include <QString>

#include "core/Result.h"
#include "core/records/RecordOps.h"
#include "gui/platform/MaskEdit.h"

class DataStore;
class QComboBox;

// Makes TPickInc, TIncome, TPickExp and TExpense once, as windows of parent,
// and registers each under its class name for the main window's loops.
void CreateRecordWindows(DataStore& books, QWidget* parent);

// ---- Editors ------------------------------------------------------------------------

// "!######" + the locale's decimal separator + "99;1;_".
QString AmountMask();
// Red while the text holds a minus, black otherwise.
void ColourFromText(MaskEdit* edit);
// An amount field: typed and pasted as a number in "%9.2f" (NumberField.h),
// its colour following the text as it was before each key lands.
void SetUpAmountField(MaskEdit* edit);
// Re-lays the field in "%9.2f" and colours it; false (the user was told)
// when its text is no number.
bool ReformatAmountField(MaskEdit* edit);
// The editors' RecalcGst: nothing at a rate of 0 or below; else the tax
// contained in the amount when included is ticked, 0 otherwise.
void RecalcGstFields(DataStore& books, bool included, MaskEdit* amount, MaskEdit* tax);
// Fills a choice list and selects the matching item; true when the table had
// records to choose from.
bool FillChoiceBox(QComboBox* box, DATA4* d, FIELD4* number, FIELD4* text, int wanted);
// The number of the selected item; false when none is selected.
bool ChosenNumber(const QComboBox* box, int* number);
// Drops every typed character: the lists are chosen from, never typed into.
void DiscardTyping(QComboBox* box);
// Whether a field's editingLeft is a move of the focus inside window: a
// message box or another program taking the focus is no leaving of the field.
bool LeftInsideWindow(const QWidget* window);
// A text read at Save: the screen's amount (blanks ignored) and whole number.
bool ScreenAmount(const MaskEdit* edit, double* value);
// A save that did not reach the file, with the data store's reason; a table
// that did not open again after it ends the program (EndOnDataFailure).
void ReportSaveFailure(const Result& failure);

// Busy cursor for the length of a scope.
class BusyCursor {
  public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};
