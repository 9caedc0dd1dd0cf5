/*
 * Shows a list of record numbers in a grid ten rows at a time, with a separate vertical scroll bar
 * in place of the grid's own scrolling. A subclass's FormShow calls build. build sizes the
 * columns, scans the table into RecList, picks TopIndex and the record to mark, and has FillRows
 * write the visible rows through the subclass's fillRow. Keys, the wheel and the bar all move
 * TopIndex and refill the rows. Select, a double click or Enter reads the record number from the
 * hidden last column and ends the dialog with it through handOver; New gives 0, and Exit, the
 * close box and Escape give -1.
 */
#include "gui/records/RecordBrowser.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDate>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "core/conversions/DbUtil.h"
#include "core/seams/AppLocale.h"
#include "core/store/TableAccess.h"
#include "gui/platform/TaskWindows.h"
#include "gui/records/RecordWindows.h"

namespace {

// The rows the grid shows at once. It is also the page step of the bar and the keys, and the row
// count in the grid's fixed height.
constexpr int kPageRows = 10;

// The widest texts of an amount field as the browsers show it: its largest
// amount and its most negative one (the sign takes a place of the field).
QStringList widestAmounts(const FIELD4INFO& field) {
    // places is the number of digits before the point. For example, len 10 and dec 2 give places 7
    // and last 0.01, so the texts are 9999999.99 and -999999.99, both ten characters. With dec 0,
    // last is 1 and the largest value is 10^len - 1.
    const int places = field.len - (field.dec > 0 ? field.dec + 1 : 0);
    const double last = std::pow(10.0, -field.dec);  // the last decimal place
    return {FormatNumber("%12.2n", std::pow(10.0, places) - last),
            FormatNumber("%12.2n", -(std::pow(10.0, places - 1) - last))};
}

// The width a cell of the grid needs to show text whole, as its items are
// drawn: the text in the grid's font, the item's margins, the grid line.
int cellWidth(const QTableWidget* grid, const QString& text) {
    QStyleOptionViewItem option;
    option.initFrom(grid);
    option.widget = grid;
    option.font = grid->font();
    option.features = QStyleOptionViewItem::HasDisplay;
    option.text = text;
    option.displayAlignment = Qt::AlignRight | Qt::AlignVCenter;
    option.textElideMode = grid->textElideMode();
    // The style sizes an item holding only this text, so the width covers the text plus the
    // style's item margins; the extra pixel is for the grid line drawn at the cell's edge.
    const QSize size =
        grid->style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), grid);
    return size.width() + (grid->showGrid() ? 1 : 0);
}

}  // namespace

TRecordBrowser::TRecordBrowser(QWidget* parent, const char* name, const QString& caption,
                               const std::array<const char*, 3>& buttonNames)
    : QDialog(parent) {
    setObjectName(name);
    setWindowTitle(caption);
    StringGrid1 = new QTableWidget(this);
    StringGrid1->setObjectName("StringGrid1");
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->setShowGrid(true);
    // The grid never holds more than ten rows, so it never scrolls itself; ScrollBar1 stands in
    // for scrolling across RecList.
    StringGrid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StringGrid1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StringGrid1->verticalHeader()->hide();
    StringGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    StringGrid1->horizontalHeader()->setHighlightSections(false);
    StringGrid1->setWordWrap(false);
    StringGrid1->setTabKeyNavigation(false);
    // Every row has this fixed height, so ten rows fill exactly the fixed grid height that build
    // computes.
    const int rowHeight = fontMetrics().height() + 6;
    StringGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    StringGrid1->verticalHeader()->setMinimumSectionSize(rowHeight);
    StringGrid1->verticalHeader()->setDefaultSectionSize(rowHeight);
    // Key presses on the grid reach eventFilter before the grid handles them, which is how paging
    // and Enter work; wheel events arrive through the viewport.
    StringGrid1->installEventFilter(this);
    StringGrid1->viewport()->installEventFilter(this);

    ScrollBar1 = new QScrollBar(Qt::Vertical, this);
    ScrollBar1->setObjectName("ScrollBar1");
    ScrollBar1->setSingleStep(1);
    ScrollBar1->setPageStep(kPageRows);
    // The bar stays hidden until build finds more records than fit on one page.
    ScrollBar1->hide();

    connect(StringGrid1, &QTableWidget::cellDoubleClicked, this,
            &TRecordBrowser::StringGrid1DblClick);
    // The bar's own step is replaced by the clamped TopIndex before it takes effect.
    connect(ScrollBar1, &QScrollBar::actionTriggered, this, [this](int action) {
        switch (action) {
            case QAbstractSlider::SliderSingleStepSub:
                return ScrollBar1Scroll(ScrollCode::LineUp, 0);
            case QAbstractSlider::SliderSingleStepAdd:
                return ScrollBar1Scroll(ScrollCode::LineDown, 0);
            case QAbstractSlider::SliderPageStepSub:
                return ScrollBar1Scroll(ScrollCode::PageUp, 0);
            case QAbstractSlider::SliderPageStepAdd:
                return ScrollBar1Scroll(ScrollCode::PageDown, 0);
            case QAbstractSlider::SliderToMinimum:
                return ScrollBar1Scroll(ScrollCode::Top, 0);
            case QAbstractSlider::SliderToMaximum:
                return ScrollBar1Scroll(ScrollCode::Bottom, 0);
            case QAbstractSlider::SliderMove:
                // A wheel turn moves the thumb without dragging it: a position.
                return ScrollBar1Scroll(
                    ScrollBar1->isSliderDown() ? ScrollCode::Track : ScrollCode::Position,
                    ScrollBar1->sliderPosition());
            default:
                return;
        }
    });
    // A drag reports Track, which changes nothing, so the rows follow the thumb only when it is
    // released at its final position.
    connect(ScrollBar1, &QScrollBar::sliderReleased, this,
            [this] { ScrollBar1Scroll(ScrollCode::Position, ScrollBar1->sliderPosition()); });

    // Index 0 is Select, 1 New and 2 Exit, matching selectButton, newButton and exitButton and the
    // order of buttonNames.
    const char* texts[] = {"Select", "New", "Exit"};
    auto* buttons = new QHBoxLayout;
    for (size_t i = 0; i < buttons_.size(); ++i) {
        buttons_[i] = new QPushButton(texts[i], this);
        buttons_[i]->setObjectName(buttonNames[i]);
        // With no button taking the dialog's default on focus, Enter is left to the grid's own
        // handling.
        buttons_[i]->setAutoDefault(false);
        buttons->addWidget(buttons_[i]);
    }
    buttons->addStretch(1);
    auto* gridRow = new QHBoxLayout;
    gridRow->setSpacing(0);
    gridRow->addWidget(StringGrid1);
    // The bar sits level with the grid's top; build gives it the grid's height.
    gridRow->addWidget(ScrollBar1, 0, Qt::AlignTop);
    gridRow->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(gridRow);
    layout->addLayout(buttons);
    // The window keeps its size whether there are rows, a scroll bar and a
    // Select button to show or not.
    for (QWidget* w : {static_cast<QWidget*>(StringGrid1), static_cast<QWidget*>(ScrollBar1),
                       static_cast<QWidget*>(buttons_[0])}) {
        QSizePolicy policy = w->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        w->setSizePolicy(policy);
    }
    // The dialog takes its layout's size and cannot be resized, so the grid's fixed size set in
    // build decides the window's size.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // The scroll bar takes no keyboard: the grid pages with the keys.
    SetTabOrder({StringGrid1, buttons_[0], buttons_[1], buttons_[2]});

    connect(buttons_[0], &QPushButton::clicked, this, &TRecordBrowser::SelectRow);
    connect(buttons_[1], &QPushButton::clicked, this, [this] { finish(0); });
    connect(buttons_[2], &QPushButton::clicked, this, [this] { finish(-1); });
    connect(StringGrid1, &QTableWidget::cellClicked, this,
            [this] { StringGrid1->viewport()->update(); });
}

void TRecordBrowser::showEvent(QShowEvent* event) {
    // FormShow runs before the base handler, so every showing rebuilds the rows before the window
    // appears.
    FormShow();
    QDialog::showEvent(event);
    // Back from the editor, Enter opens the current row at once: the grid
    // has the keyboard, not the button used last.
    if (StringGrid1->isVisible()) {
        StringGrid1->setFocus();
        StringGrid1->selectRow(StringGrid1->currentRow());
    } else {
        // With no records the grid is hidden, so the keyboard starts on New.
        newButton()->setFocus();
    }
}

// The last entry of columns is the hidden record-number column; its width counts in no visible
// size.
void TRecordBrowser::build(const std::vector<Column>& columns, DATA4* d, FIELD4* folNo,
                           FIELD4* archive) {
    QPushButton* select = selectButton();
    BusyCursor busy;
    const int count = static_cast<int>(columns.size());
    StringGrid1->setColumnCount(count);
    QStringList headings;
    // The widths suit the classic 8-point screen font, where a date fills its
    // 64 pixels; a wider font or date format widens every column with it.
    const QString sampleDate = QDate(2026, 12, 28).toString(AppLocale().shortDateFormat);
    // For example, a sample date 70 pixels wide gives (70 + 12) / 64 = 1.28, so a column of 100
    // becomes 128. grow is never below 1, so columns never shrink.
    const double grow =
        std::max(1.0, (StringGrid1->fontMetrics().horizontalAdvance(sampleDate) + 12) / 64.0);
    for (int c = 0; c < count; ++c) {
        const Column& column = columns[static_cast<size_t>(c)];
        headings << column.heading;
        int width = static_cast<int>(column.width * grow);
        // Amounts in the thousands and millions, with the locale's separators,
        // are shown whole: the window cannot be widened to see more of them.
        if (column.amount != nullptr)
            for (const QString& text : widestAmounts(*column.amount))
                width = std::max(width, cellWidth(StringGrid1, text));
        StringGrid1->setColumnWidth(c, width);
    }
    StringGrid1->setHorizontalHeaderLabels(headings);
    // The record number rides along in a column nobody sees.
    StringGrid1->setColumnHidden(count - 1, true);
    int width = 0;
    // Only the visible columns are summed; the hidden last one is skipped.
    for (int c = 0; c + 1 < count; ++c) width += StringGrid1->columnWidth(c);
    const int frame = 2 * StringGrid1->frameWidth();
    // The height is always the header plus ten rows, even when there are fewer records.
    StringGrid1->setFixedSize(
        width + frame, StringGrid1->horizontalHeader()->sizeHint().height() +
                           kPageRows * StringGrid1->verticalHeader()->defaultSectionSize() + frame);
    ScrollBar1->setFixedHeight(StringGrid1->height());

    // wanted is the record handed in: a record to show as current, or 0 to show the end of the
    // list.
    long& wanted = handOver();
    TopIndex = 0;
    MarkRecNo = 0;
    // Only a non-negative return is taken as wanted's index in RecList. Otherwise the list opens
    // at its top with nothing marked.
    const long at = ScanRecordNumbers(d, folNo, archive, defaultFolder_, wanted, &RecList);
    const long n = static_cast<long>(RecList.size());
    if (at >= 0) {
        MarkRecNo = wanted;
        TopIndex = at;
    }
    if (wanted == 0) {
        // For example, with n 25, TopIndex is set to 24 here and FillRows clamps it to MaxTopIndex
        // 15, so the last page shows with the last record current. With n 0, nothing is filled.
        TopIndex = n - 1;
        if (n > 0) MarkRecNo = RecList.back();
    }
    StringGrid1->setRowCount(static_cast<int>(std::min<long>(n, kPageRows)));
    StringGrid1->show();
    select->show();
    ScrollBar1->hide();
    // For example, n 25 gives 15; ten or fewer records give 0, which keeps the bar hidden.
    MaxTopIndex = std::max(0L, n - kPageRows);
    if (n == 0) {
        StringGrid1->setRowCount(0);
        select->hide();
        StringGrid1->hide();
    } else {
        // Row 1 is made current first, so some row is current even when the marked record is not
        // on the shown page.
        setCurrentGridRow(1);
        if (MaxTopIndex > 0) {
            ScrollBar1->setRange(0, static_cast<int>(MaxTopIndex));
            ScrollBar1->setValue(static_cast<int>(std::min(TopIndex, MaxTopIndex)));
            ScrollBar1->show();
        }
        FillRows();
    }
    setCurrentGridRow(currentGridRow());
}

void TRecordBrowser::setCell(int row, int column, const QString& text, bool right) {
    // row is 1-based. Each cell's item is created on its first write and reused by later fills.
    QTableWidgetItem* item = StringGrid1->item(row - 1, column);
    if (item == nullptr) {
        item = new QTableWidgetItem;
        StringGrid1->setItem(row - 1, column, item);
    }
    item->setText(text);
    item->setTextAlignment(Qt::AlignVCenter | (right ? Qt::AlignRight : Qt::AlignLeft));
}

void TRecordBrowser::FillRows() {
    // Every caller may push TopIndex past either end; it is clamped here, and the bar is set to
    // match.
    if (TopIndex > MaxTopIndex) TopIndex = MaxTopIndex;
    if (TopIndex < 0) TopIndex = 0;
    ScrollBar1->setValue(static_cast<int>(TopIndex));
    const long n = static_cast<long>(RecList.size());
    int marked = 0;
    fillReads_ = 0;
    long j = TopIndex;
    // The loop stops after ten rows or at the end of RecList, whichever comes first.
    for (int row = 1; row <= kPageRows && j <= n - 1; ++row, ++j) {
        const long recNo = static_cast<long>(RecList[static_cast<size_t>(j)]);
        fillRow(row, recNo);
        ++fillReads_;
        if (recNo == MarkRecNo) marked = row;
    }
    if (marked > 0) setCurrentGridRow(marked);
    // The mark is cleared, so later fills from scrolling keep the row the user is on.
    MarkRecNo = 0;
    setCurrentGridRow(currentGridRow());
}

int TRecordBrowser::currentGridRow() const {
    // The grid gives -1 when no row is current, which becomes 0.
    return StringGrid1->currentRow() + 1;
}

void TRecordBrowser::setCurrentGridRow(int row) {
    // Row 0 and rows past the filled ones are ignored.
    if (row >= 1 && row <= StringGrid1->rowCount()) StringGrid1->setCurrentCell(row - 1, 0);
}

void TRecordBrowser::SelectRow() {
    const int row = currentGridRow();
    // Nothing happens with no current row or with the grid hidden because there are no records.
    if (row < 1 || StringGrid1->isHidden()) return;
    const QTableWidgetItem* item = StringGrid1->item(row - 1, StringGrid1->columnCount() - 1);
    if (item == nullptr) return;
    finish(item->text().toLong());
}

void TRecordBrowser::finish(long choice) {
    handOver() = choice;
    // choosing_ is set while accept runs, so a reject or close reached during it cannot overwrite
    // the choice with -1.
    choosing_ = true;
    accept();
    choosing_ = false;
}

// Returning true keeps the grid from also moving its own current row. For example, with 25
// records, TopIndex 0 and row 3, PageDown sets TopIndex 10, refills, and makes row 10 current.
// Down on row 10 moves the page by one and stays on row 10.
bool TRecordBrowser::StringGrid1KeyDown(int key) {
    const long old = TopIndex;
    const int row = currentGridRow();
    const int rows = StringGrid1->rowCount();
    int next = row;
    switch (key) {
        case Qt::Key_PageDown:
            TopIndex += kPageRows;
            next = rows;
            break;
        case Qt::Key_PageUp:
            TopIndex -= kPageRows;
            next = 1;
            break;
        case Qt::Key_End:
            TopIndex = MaxTopIndex;
            next = rows;
            break;
        case Qt::Key_Home:
            TopIndex = 0;
            next = 1;
            break;
        case Qt::Key_Down:
            if (row == kPageRows) ++TopIndex;
            next = std::min(row + 1, rows);
            break;
        case Qt::Key_Up:
            if (row == 1) --TopIndex;
            next = std::max(row - 1, 1);
            break;
        // Other keys go on to the grid's own handling.
        default:
            return false;
    }
    // If TopIndex ran past either end, FillRows clamps it back and redraws the same page.
    if (TopIndex != old) FillRows();
    // Then the grid moves its current row inside the visible rows, as grids do.
    setCurrentGridRow(next);
    return true;
}

void TRecordBrowser::StringGrid1KeyPress(int key) {
    if (key == Qt::Key_Return || key == Qt::Key_Enter) SelectRow();
}

void TRecordBrowser::StringGrid1DblClick() {
    SelectRow();
}

// For example, LineUp at TopIndex 0 gives -1, which differs from old, so FillRows clamps it back
// to 0 and resets the bar.
void TRecordBrowser::ScrollBar1Scroll(ScrollCode code, int position) {
    const long old = TopIndex;
    switch (code) {
        case ScrollCode::LineUp:
            --TopIndex;
            break;
        case ScrollCode::LineDown:
            ++TopIndex;
            break;
        case ScrollCode::PageUp:
            TopIndex -= kPageRows;
            break;
        case ScrollCode::PageDown:
            TopIndex += kPageRows;
            break;
        case ScrollCode::Position:
            TopIndex = position;
            break;
        case ScrollCode::Top:
            TopIndex = 0;
            break;
        case ScrollCode::Bottom:
            TopIndex = MaxTopIndex;
            break;
        case ScrollCode::Track:
        case ScrollCode::EndScroll:
            break;
    }
    if (TopIndex != old) FillRows();
}

void TRecordBrowser::FormClose() {
    // The next showing builds the rows again.
    if (StringGrid1->rowCount() > 1) StringGrid1->setRowCount(1);
}

bool TRecordBrowser::eventFilter(QObject* watched, QEvent* event) {
    if (watched == StringGrid1 && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            StringGrid1KeyPress(key->key());
            return true;
        }
        // Only unmodified or keypad keys page here; combinations such as Ctrl+End go to the grid
        // itself.
        if (key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier)
            return StringGrid1KeyDown(key->key());
    }
    if (watched == StringGrid1->viewport() && event->type() == QEvent::Wheel) {
        // The grid has no scrolling of its own: the wheel turns the bar.
        if (ScrollBar1->isVisible()) QCoreApplication::sendEvent(ScrollBar1, event);
        // The wheel event is consumed even when the bar is hidden, so the grid never scrolls.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// The close box and Escape leave the loop, as Exit does: the hand-over
// variable otherwise still holds the last choice, and the editor would open
// again, with no way out of the loop.
void TRecordBrowser::closeEvent(QCloseEvent* event) {
    if (!choosing_) handOver() = -1;
    FormClose();
    QDialog::closeEvent(event);
}

void TRecordBrowser::reject() {
    if (!choosing_) handOver() = -1;
    QDialog::reject();
}

void TRecordBrowser::done(int result) {
    // This runs however the dialog ends, through accept or reject, so the grid is always cut back
    // to one row.
    FormClose();
    QDialog::done(result);
}
