// The windows of accounts and folders, and what they share.
#pragma once

#include <QString>
#include <QStringList>

#include "core/ledger/LedgerOps.h"

class DataStore;
class QDialog;
class QPushButton;
class QTableWidget;
class QWidget;

// Creates TPickFol, TFolderF, TPickAcc and TAccount as children of parent
// and registers each under its class name for the main window's loops.
void CreateLedgerWindows(DataStore& books, QWidget* parent);

namespace ledger {

// The pickers' grid: whole-row selection, grid lines, no row headings, no
// editing; the last column is never shown.
QTableWidget* MakePickerGrid(QWidget* parent);
// Headings and widths; the grid gets one empty row (the heading and one
// more, as a new grid has) and the given width, each shown column widened to
// its heading where that needs more (and the grid with it). The grid is as
// high as rowLimit whole rows, the heading included.
void SetUpPickerGrid(QTableWidget* grid, const QStringList& headings, const QList<int>& widths,
                     int width, int rowLimit);
// The height of a picker's row: the font's, with a little room.
int PickerRowHeight(const QTableWidget* grid);
// Fills row (0 = the first data row), adding rows as needed.
void FillPickerRow(QTableWidget* grid, int row, const QStringList& cells);
// After filling: the current row highlighted, or no rows and the grid and
// the select button disabled. Widens the grid when the rows (heading
// included) exceed limit.
void FinishPickerGrid(QTableWidget* grid, int filled, int current, QPushButton* select, int limit);
// The record number in the current row's last column; 0 when it is no
// number, -1 when no data row is current.
long PickedRecNo(QTableWidget* grid);

// The help button of the definition windows.
QPushButton* MakeHelpButton(QWidget* parent);

// Tells the user when a change of an account or folder did not get through
// (what: "The account", "The deletion of the folder" and so on); true when
// it did. After Stopped the program is ending and nothing is said.
bool Completed(LedgerResult result, const QString& what);

}  // namespace ledger
