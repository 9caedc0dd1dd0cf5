// What the account and folder pickers share: the grid of one row per entry
// with the record number in its hidden last column, and the buttons Select,
// New and Exit. Each picker gives back the chosen row's record number, 0 for
// New, -1 for Exit.
#pragma once

#include <QDialog>
#include <QList>
#include <QStringList>

#include "gui/platform/TaskWindows.h"

class QPushButton;
class QTableWidget;

class TLedgerPicker : public QDialog, public RecordHandOver {
    Q_OBJECT
  public:
    // Row i of the list (1 for the first entry) is row i - 1 of the table;
    // the heading row is the table's header.
    QTableWidget* StringGrid1;
    QPushButton* BtnSelect;
    QPushButton* BtnNew;
    QPushButton* BtnExit;

    Q_INVOKABLE void FormShow();
    void FormClose();
    void StringGrid1Click();
    void StringGrid1DblClick();
    void StringGrid1KeyPress(QChar key);
    void BtnSelectClick();
    void BtnNewClick();
    void BtnExitClick();

  public slots:
    void done(int result) override;
    void reject() override;

  protected:
    struct GridLayout {
        QStringList headings;  // the last one is the record number's, empty
        QList<int> widths;     // the last one is 0
        int width;             // of the grid without its scroll bar
        int rowLimit;          // rows, heading included, shown without the scroll bar
    };
    TLedgerPicker(QWidget* parent, const char* name, const QString& caption, int columns);

    virtual GridLayout gridLayout() const = 0;
    // Fills the grid from the table (FillPickerRow for each listed entry);
    // returns the rows filled and sets *current to the row to make current.
    virtual int fillRows(int* current) = 0;
    // The record number handed in (the row to make current) and given back.
    long& answer() { return handOver_; }
    // Select: the current row's record number answers; no data row, nothing.
    void selectRow();

    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    int columns_;
};
