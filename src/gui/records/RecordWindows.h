// The income and expense windows: their creation, and the pieces the twin
// editors and the twin browsers share (amount fields, choice lists, the
// ten-row grid with its own scroll bar).
#pragma once

#include <QDialog>
#include <QString>
#include <array>

#include "data/Result.h"
#include "platform/MaskEdit.h"
#include "records/RecordOps.h"

class QComboBox;
class QKeyEvent;
class QPushButton;
class QScrollBar;
class QTableWidget;

// Makes TPickInc, TIncome, TPickExp and TExpense once, as windows of parent,
// and registers each under its class name for the main window's loops.
void CreateRecordWindows(QWidget* parent);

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
void RecalcGstFields(bool included, MaskEdit* amount, MaskEdit* tax);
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

// ---- Browsers ---------------------------------------------------------------------------

// What the two browsers share: a grid of ten data rows over RecList with a
// separate scroll bar, its paging, and its hand-over of the choice. A grid row
// r (1 to 10) is row r - 1 of StringGrid1; the headings are its header.
class TRecordBrowser : public QDialog {
    Q_OBJECT
  public:
    QTableWidget* StringGrid1;
    QScrollBar* ScrollBar1;

    RecNoList RecList;
    long TopIndex = 0;
    long MaxTopIndex = 0;
    long MarkRecNo = 0;

    // Shows the ten rows from TopIndex, making the row of MarkRecNo current.
    void FillRows();
    // Hands the record of the current row over and closes; nothing on no row.
    void SelectRow();
    // Paging keys; true when the key was handled here.
    bool StringGrid1KeyDown(int key);
    // Enter selects.
    void StringGrid1KeyPress(int key);
    void StringGrid1DblClick();
    // The scroll bar's events: lines, pages, the thumb released at a
    // position, top and bottom; tracking and the end of a scroll change nothing.
    enum class ScrollCode {
        LineUp,
        LineDown,
        PageUp,
        PageDown,
        Position,
        Track,
        Top,
        Bottom,
        EndScroll
    };
    void ScrollBar1Scroll(ScrollCode code, int position);
    void FormClose();

    // The grid row that is current (1 to 10), 0 when none; and to make one current.
    int currentGridRow() const;
    void setCurrentGridRow(int row);
    // Records read by the last fill.
    int lastFillReads() const { return fillReads_; }

    // Reads the table into the grid; each showing runs it.
    Q_INVOKABLE virtual void FormShow() = 0;

  protected:
    // The window with its grid, scroll bar and the buttons Select, New and
    // Exit (under the object names given), laid out and in tab order.
    TRecordBrowser(QWidget* parent, const char* name, const QString& caption,
                   const std::array<const char*, 3>& buttonNames);
    QPushButton* selectButton() const { return buttons_[0]; }
    QPushButton* newButton() const { return buttons_[1]; }
    QPushButton* exitButton() const { return buttons_[2]; }

    // The hand-over variable of this browser.
    virtual long& handOver() = 0;
    // Reads record recNo and writes its cells into grid row `row` (1 to 10).
    virtual void fillRow(int row, long recNo) = 0;

    // Steps 2 to 9 of showing: the grid's columns, one pass over the table
    // (in its selected tag), the rows and the scroll bar.
    struct Column {
        int width;
        const char* heading;
        // An amount column: the field whose amounts it shows ("%12.2n"). It
        // is widened, when need be, to the widest amount the field holds.
        const FIELD4INFO* amount = nullptr;
    };
    void build(const std::vector<Column>& columns, DATA4* d, FIELD4* folNo, FIELD4* archive);
    // Amounts sit at the right of their cells, as numbers do.
    void setCell(int row, int column, const QString& text, bool right = false);
    // Ends the showing with a choice (a record, 0 new, -1 leave).
    void finish(long choice);

    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    void done(int result) override;

  private:
    std::array<QPushButton*, 3> buttons_{};
    bool choosing_ = false;
    int fillReads_ = 0;
};
