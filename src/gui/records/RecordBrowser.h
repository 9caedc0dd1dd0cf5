// The base of the income and expense browsers: the ten-row grid with its own
// scroll bar, its paging, and its hand-over of the choice.
#pragma once

#include <QDialog>
#include <QString>
#include <array>
#include <vector>

#include "core/records/RecordOps.h"
#include "gui/platform/TaskWindows.h"

class QEvent;
class QPushButton;
class QScrollBar;
class QTableWidget;

// What the two browsers share: a grid of ten data rows over RecList with a
// separate scroll bar, its paging, and its hand-over of the choice. A grid row
// r (1 to 10) is row r - 1 of StringGrid1; the headings are its header.
class TRecordBrowser : public QDialog, public RecordHandOver {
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

    // The folder whose records are listed; -1 lists every folder's.
    void setDefaultFolder(int folder) { defaultFolder_ = folder; }

  protected:
    // The window with its grid, scroll bar and the buttons Select, New and
    // Exit (under the object names given), laid out and in tab order.
    TRecordBrowser(QWidget* parent, const char* name, const QString& caption,
                   const std::array<const char*, 3>& buttonNames);
    QPushButton* selectButton() const { return buttons_[0]; }
    QPushButton* newButton() const { return buttons_[1]; }
    QPushButton* exitButton() const { return buttons_[2]; }

    // The record number handed in and given back.
    long& handOver() { return handOver_; }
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
    int defaultFolder_ = -1;
};
