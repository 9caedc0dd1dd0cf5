/*
 * Runs the picker that accounts and folders share. Each showing asks the subclass for the grid's
 * headings and widths and for its rows, then makes the row the subclass chose current. Every way
 * out sets the handed-over number first: the current row's record number for Select, a double
 * click or Enter, 0 for New, and -1 for Exit, Escape or the close box. Every closing empties the
 * grid back to a single blank row.
 */
#include "gui/ledger/LedgerPicker.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "gui/ledger/LedgerWindows.h"
#include "gui/platform/TaskWindows.h"

TLedgerPicker::TLedgerPicker(QWidget* parent, const char* name, const QString& caption, int columns)
    : QDialog(parent), columns_(columns) {
    setObjectName(name);
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);
    StringGrid1 = ledger::MakePickerGrid(this);
    StringGrid1->setColumnCount(columns);
    // One blank row until fillRows runs at a showing.
    StringGrid1->setRowCount(1);
    StringGrid1->installEventFilter(this);
    layout->addWidget(StringGrid1, 1, Qt::AlignHCenter);
    auto* buttons = new QHBoxLayout;
    BtnSelect = new QPushButton("Select", this);
    BtnSelect->setObjectName("BtnSelect");
    BtnNew = new QPushButton("New", this);
    BtnNew->setObjectName("BtnNew");
    BtnExit = new QPushButton("Exit", this);
    BtnExit->setObjectName("BtnExit");
    for (QPushButton* b : {BtnSelect, BtnNew, BtnExit}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    SetTabOrder({StringGrid1, BtnSelect, BtnNew, BtnExit});

    connect(StringGrid1, &QTableWidget::cellClicked, this, &TLedgerPicker::StringGrid1Click);
    connect(StringGrid1, &QTableWidget::cellDoubleClicked, this,
            &TLedgerPicker::StringGrid1DblClick);
    connect(BtnSelect, &QPushButton::clicked, this, &TLedgerPicker::BtnSelectClick);
    connect(BtnNew, &QPushButton::clicked, this, &TLedgerPicker::BtnNewClick);
    connect(BtnExit, &QPushButton::clicked, this, &TLedgerPicker::BtnExitClick);
}

void TLedgerPicker::FormShow() {
    // The wait cursor stays up while the rows are read from the table.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const GridLayout grid = gridLayout();
    ledger::SetUpPickerGrid(StringGrid1, grid.headings, grid.widths, grid.width, grid.rowLimit);
    int current = 0;
    // fillRows sets current to the row to select, which is handed on to FinishPickerGrid.
    const int filled = fillRows(&current);
    ledger::FinishPickerGrid(StringGrid1, filled, current, BtnSelect, grid.rowLimit);
    QApplication::restoreOverrideCursor();
}

void TLedgerPicker::FormClose() {
    StringGrid1->clearContents();
    // Back to the shape the constructor left, ready for the next gridLayout.
    StringGrid1->setColumnCount(columns_);
    StringGrid1->setRowCount(1);
}

void TLedgerPicker::selectRow() {
    long recNo = ledger::PickedRecNo(StringGrid1);
    // With no current row nothing answers and the picker stays open.
    if (recNo < 0) return;
    answer() = recNo;
    accept();
}

void TLedgerPicker::StringGrid1Click() {
    // Repaints the grid, so the clicked row shows as selected at once.
    StringGrid1->viewport()->update();
}

void TLedgerPicker::StringGrid1DblClick() {
    selectRow();
}

void TLedgerPicker::StringGrid1KeyPress(QChar key) {
    // 13 is the carriage return that eventFilter sends for Return and Enter.
    if (key == QChar(13)) selectRow();
}

void TLedgerPicker::BtnSelectClick() {
    selectRow();
}

void TLedgerPicker::BtnNewClick() {
    answer() = 0;
    accept();
}

void TLedgerPicker::BtnExitClick() {
    answer() = -1;
    // Goes to QDialog's reject, since this class's reject calls back here and would go round
    // again.
    QDialog::reject();
}

void TLedgerPicker::done(int result) {
    // done runs for accept and reject alike, so the grid is emptied on every closing.
    FormClose();
    QDialog::done(result);
}

// Escape and the close box leave the setup loop as Exit does: keeping the
// answer would show the definition window again, with no way out.
void TLedgerPicker::reject() {
    BtnExitClick();
}

void TLedgerPicker::closeEvent(QCloseEvent* event) {
    BtnExitClick();
    QDialog::closeEvent(event);
}

void TLedgerPicker::showEvent(QShowEvent* event) {
    FormShow();
    QDialog::showEvent(event);
    // The grid takes the keyboard, on its current row; without rows, New does.
    if (StringGrid1->isEnabled()) {
        StringGrid1->setFocus();
        if (QTableWidgetItem* item = StringGrid1->item(StringGrid1->currentRow(), 0))
            StringGrid1->scrollToItem(item);
    } else {
        BtnNew->setFocus();
    }
}

bool TLedgerPicker::eventFilter(QObject* watched, QEvent* event) {
    if (watched == StringGrid1 && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Both the main Return key and the keypad Enter select; the event is used up here, so the
        // dialog never sees it.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            StringGrid1KeyPress(QChar(13));
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
