/*
 * Creates the four ledger windows and registers each under its name, and holds the helpers the
 * pickers share. These build the grid, size it to its headings and row limit, fill its rows,
 * select the current row and read a row's record number back. Completed turns the result of a
 * ledger change into the message the user sees and tells the caller whether to go on.
 */
#include "gui/ledger/LedgerWindows.h"

#include <QHeaderView>
#include <QIcon>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <algorithm>

#include "core/seams/Prompts.h"
#include "core/store/TableAccess.h"
#include "gui/ledger/AccountU.h"
#include "gui/ledger/FolderU.h"
#include "gui/ledger/PickAccU.h"
#include "gui/ledger/PickFolU.h"
#include "gui/platform/DataFailures.h"
#include "gui/platform/TaskWindows.h"

namespace {

// Pixels added to the grid's width when its rows outgrow the rows it shows, as room for the
// vertical scroll bar.
constexpr int kScrollBarAllowance = 24;

void registerWindow(const char* name, QDialog* window) {
    RegisterTaskWindow(name, window);
    // A window that goes (with a test's main window) must not stay registered.
    QObject::connect(window, &QObject::destroyed, [name, window] {
        // Cleared only while the name still points at this window, so a window registered later
        // under that name stays.
        if (TaskWindow(name) == window) RegisterTaskWindow(name, nullptr);
    });
}

}  // namespace

void CreateLedgerWindows(DataStore& books, QWidget* parent) {
    registerWindow("TPickFol", new TPickFol(books, parent));
    registerWindow("TFolderF", new TFolderF(books, parent));
    registerWindow("TPickAcc", new TPickAcc(books, parent));
    registerWindow("TAccount", new TAccount(books, parent));
}

namespace ledger {

QTableWidget* MakePickerGrid(QWidget* parent) {
    auto* grid = new QTableWidget(parent);
    grid->setObjectName("StringGrid1");
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Whole rows are picked, one at a time, and no cell can be edited.
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setShowGrid(true);
    grid->setWordWrap(false);
    // Tab moves on to the buttons; the arrows move through the rows.
    grid->setTabKeyNavigation(false);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->verticalHeader()->setMinimumSectionSize(0);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->horizontalHeader()->setHighlightSections(false);
    grid->horizontalHeader()->setMinimumSectionSize(0);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // No horizontal bar: SetUpPickerGrid gives the grid the width of its columns.
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return grid;
}

int PickerRowHeight(const QTableWidget* grid) {
    return grid->fontMetrics().height() + 4;
}

void SetUpPickerGrid(QTableWidget* grid, const QStringList& headings, const QList<int>& widths,
                     int width, int rowLimit) {
    // Headings and cells both go, before the new headings are set.
    grid->clear();
    const int columns = static_cast<int>(headings.size());
    grid->setColumnCount(columns);
    grid->setRowCount(1);
    grid->setHorizontalHeaderLabels(headings);
    // A column is at least as wide as its heading; the grid grows with it.
    QHeaderView* header = grid->horizontalHeader();
    const int margins =
        2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) + 2;
    int grown = 0;
    for (int c = 0; c < columns && c < widths.size(); ++c) {
        int w = widths[c];
        // A width of 60 under a heading that needs 75 becomes 75 and adds 15 to grown; a width of
        // 0 stays 0, and its column is hidden.
        if (w > 0) w = std::max(w, header->fontMetrics().horizontalAdvance(headings[c]) + margins);
        grown += w - widths[c];
        grid->setColumnWidth(c, w);
        grid->setColumnHidden(c, w == 0);
    }
    // The grid's width is set again on each showing, so the widening in FinishPickerGrid does not
    // add up over showings.
    grid->setFixedWidth(width + grown);
    // Whole rows of the font's height: the heading and rowLimit - 1 rows.
    const int rowHeight = PickerRowHeight(grid);
    grid->verticalHeader()->setDefaultSectionSize(rowHeight);
    // With rowLimit 10: the heading, 9 rows and the frame at top and bottom.
    grid->setFixedHeight(header->sizeHint().height() + (rowLimit - 1) * rowHeight +
                         2 * grid->frameWidth());
}

void FillPickerRow(QTableWidget* grid, int row, const QStringList& cells) {
    // A row more than those filled, as the heading makes one more.
    if (grid->rowCount() < row + 1) grid->setRowCount(row + 1);
    for (int c = 0; c < cells.size(); ++c) {
        auto* item = new QTableWidgetItem(cells[c]);
        // Selectable and enabled but not editable.
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        grid->setItem(row, c, item);
    }
}

void FinishPickerGrid(QTableWidget* grid, int filled, int current, QPushButton* select, int limit) {
    if (filled > 0) {
        select->setEnabled(true);
        grid->setEnabled(true);
        grid->setCurrentCell(current, 0);
        grid->selectRow(current);
        grid->scrollToItem(grid->item(current, 0));
    } else {
        // With no entries even the blank row goes; the grid and Select are off, so the picker's
        // showEvent puts the focus on New.
        grid->setRowCount(0);
        select->setEnabled(false);
        grid->setEnabled(false);
    }
    // Rows counted with the heading: past the limit the scroll bar needs room.
    if (grid->rowCount() + 1 > limit) grid->setFixedWidth(grid->width() + kScrollBarAllowance);
}

long PickedRecNo(QTableWidget* grid) {
    int row = grid->currentRow();
    // -1 when no row is current.
    if (row < 0 || row >= grid->rowCount()) return -1;
    QTableWidgetItem* item = grid->item(row, grid->columnCount() - 1);
    bool ok = false;
    // The record number is in the last column, hidden by its width of 0; a missing cell or one
    // that is not a number gives 0.
    long recNo = item ? item->text().trimmed().toLong(&ok) : 0;
    return ok ? recNo : 0;
}

QPushButton* MakeHelpButton(QWidget* parent) {
    auto* b = new QPushButton(QIcon(":/icons/help.svg"), "&Help", parent);
    b->setObjectName("BitBtn1");
    b->setAutoDefault(false);
    return b;
}

bool Completed(LedgerResult result, const QString& what) {
    // True only for Done; every other case has told the user, or handed the failure on, before it
    // returns false.
    switch (result) {
        case LedgerResult::Done:
            return true;
        case LedgerResult::NotAdded:
            // This case shows no reason and does not use what.
            ShowPrompt(PromptKind::Warning, "Unable to Add Record at this time . . . ", BtnOk);
            return false;
        case LedgerResult::NotSaved:
            ShowPrompt(PromptKind::Warning,
                       what + " could not be written to the data file:\n" + result.reason(), BtnOk);
            return false;
        case LedgerResult::Stopped:
            // The failure goes to EndOnDataFailure, as a failed write of pending changes does in
            // BtnSaveClick.
            EndOnDataFailure(result.failure());
            return false;
        case LedgerResult::Refused:
            ShowPrompt(PromptKind::Warning, result.reason(), BtnOk);
            return false;
    }
    // A result that matches none of the cases counts as not completed.
    return false;
}

}  // namespace ledger
