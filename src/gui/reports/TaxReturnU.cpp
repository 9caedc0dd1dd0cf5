/*
 * The tax return window: the user picks a form and a period, and the grid shows each box's figure
 * from the books, with the lodged figure and the difference beside it once that return was lodged.
 * Every change of form, period kind or date runs refresh, which rebuilds view_ and the grid and
 * enables the action buttons only when the view could be made. Printing, PDF and exports write the
 * return into a ReportWriter and hand it to the program's viewer, or a private one when none
 * exists, without showing it. Lodging asks first, calls LodgeAndLock and refreshes.
 */
#include "gui/reports/TaxReturnU.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>
#include <memory>

#include "core/reports/ReportPresenter.h"
#include "core/reports/ReportWriter.h"
#include "core/seams/Clock.h"
#include "core/seams/Prompts.h"
#include "core/store/DataStore.h"
#include "gui/platform/DataFailures.h"
#include "gui/platform/DatePicker.h"
#include "gui/platform/Platform.h"
#include "gui/platform/QtDates.h"
#include "gui/platform/TaskWindows.h"
#include "gui/reports/ReportU.h"
#include "gui/reports/ReportWindows.h"

namespace {

// A cell the user can select but never edit; figures pass alignRight so their digits line up on
// the right.
QTableWidgetItem* Cell(const QString& text, bool alignRight = false) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    if (alignRight) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

// The form's title, with its country in brackets when it names one: a form titled "Sales" for "NZ"
// reads "Sales (NZ)", and one with no country reads "Sales".
QString FormName(const TaxForm& form) {
    return form.title + (form.country.isEmpty() ? QString() : " (" + form.country + ")");
}

QString PeriodText(double from, double through) {
    return ShortDateText(from) + " to " + ShortDateText(through);
}

// A failure of the books: a table that cannot be opened ends the program as
// everywhere; anything else is told.
void TellFailure(const Result& failure) {
    // A non-empty unopenedFile marks a table that could not be opened; EndOnDataFailure handles
    // that case and the warning below is skipped.
    if (!failure.unopenedFile().isEmpty()) return EndOnDataFailure(failure);
    ShowPrompt(PromptKind::Warning, failure.message(), BtnOk);
}

// An outcome meant for the user is shown as information; a failed one that is not is passed to
// TellFailure as a warning; any other end says nothing.
void TellOutcome(const ReportOutcome& outcome) {
    if (outcome.tellsUser())
        ShowPrompt(PromptKind::Information, outcome.message, BtnOk);
    else if (outcome.end == ReportEnd::Failed)
        TellFailure(Result::failure(outcome.message));
}

}  // namespace

TTaxReturn::TTaxReturn(DataStore& books, QWidget* parent) : QDialog(parent), books_(books) {
    setObjectName("TTaxReturn");
    setWindowTitle("Tax Return");
    setSizeGripEnabled(true);
    // Sets a widget's object name and returns the widget, so each control is made and named in one
    // statement.
    auto named = [](auto* w, const char* name) {
        w->setObjectName(name);
        return w;
    };
    FormCBox = named(new QComboBox(this), "FormCBox");
    // Only the forms that load are listed, and the combo's items and forms_ skip the same ids, so
    // a combo index is also the index into forms_, which refresh relies on.
    for (const QString& id : TaxFormIds()) {
        TaxForm form;
        // The forms are the program's own: one that does not read is left out.
        if (!LoadTaxForm(id, &form)) continue;
        FormCBox->addItem(FormName(form), id);
        forms_.push_back(std::move(form));
    }
    PeriodCBox = named(new QComboBox(this), "PeriodCBox");
    // PeriodCBoxChange compares these indices with Quarter and Month, and DateChange sets
    // AnyDates, so the items' order must match those constants.
    PeriodCBox->addItems({"Quarter", "Month", "Any dates"});
    DateTimePicker1 = named(new DatePicker(this), "DateTimePicker1");
    DateTimePicker2 = named(new DatePicker(this), "DateTimePicker2");
    for (DatePicker* d : {DateTimePicker1, DateTimePicker2}) d->setCalendarPopup(true);
    StateLabel = named(new QLabel(this), "StateLabel");
    StateLabel->setTextFormat(Qt::PlainText);
    StateLabel->setWordWrap(true);
    BoxGrid = named(new QTableWidget(0, ColumnCount, this), "BoxGrid");
    BoxGrid->setHorizontalHeaderLabels({"Box", "Description", "Figure", "As lodged", "Difference"});
    BoxGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    BoxGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    BoxGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    BoxGrid->verticalHeader()->setVisible(false);
    BoxGrid->horizontalHeader()->setSectionResizeMode(ColLabel, QHeaderView::Stretch);
    const QFontMetrics fm = BoxGrid->fontMetrics();
    // Room for the longest form's eleven boxes without scrolling.
    BoxGrid->setMinimumSize(fm.horizontalAdvance("0") * 110,
                            BoxGrid->verticalHeader()->defaultSectionSize() * 13);
    BoxGrid->setToolTip("Enter or a double click shows the records behind a box.");
    AdjustmentsLabel = named(new QLabel(this), "AdjustmentsLabel");
    AdjustmentsLabel->setTextFormat(Qt::PlainText);
    AdjustmentsLabel->setWordWrap(true);

    BtnPreview = named(new QPushButton("Pre&view", this), "BtnPreview");
    BtnPrint = named(new QPushButton("&Print", this), "BtnPrint");
    BtnPdf = named(new QPushButton("P&DF...", this), "BtnPdf");
    BtnExport = named(new QPushButton("E&xport", this), "BtnExport");
    // The export choices hang off the Export button as its drop-down menu.
    auto* exportMenu = new QMenu(BtnExport);
    AsciiText1 = named(exportMenu->addAction("Plain &Text..."), "AsciiText1");
    TabDelimited1 = named(exportMenu->addAction("&Tab Delimited..."), "TabDelimited1");
    // QChar(0x2026) is the ellipsis character, added to the two data entries in place of three
    // dots.
    CsvData1 = named(exportMenu->addAction(QString("&CSV (for spreadsheets)") + QChar(0x2026)),
                     "CsvData1");
    Workbook1 =
        named(exportMenu->addAction(QString("Excel &Workbook") + QChar(0x2026)), "Workbook1");
    BtnExport->setMenu(exportMenu);
    BtnLodge = named(new QPushButton("&Lodge...", this), "BtnLodge");
    BtnClose = named(new QPushButton("Close", this), "BtnClose");
    BitBtn1 = named(new QPushButton(QIcon(":/icons/help.svg"), "&Help", this), "BitBtn1");
    // Enter in the grid opens a box; no button takes it from there.
    for (QPushButton* b : {BtnPreview, BtnPrint, BtnPdf, BtnExport, BtnLodge, BtnClose, BitBtn1})
        b->setAutoDefault(false);

    auto* fields = new QGridLayout;
    auto* formLabel = new QLabel("&Form:", this);
    auto* periodLabel = new QLabel("P&eriod:", this);
    auto* fromLabel = new QLabel("F&rom:", this);
    auto* throughLabel = new QLabel("T&hrough:", this);
    formLabel->setBuddy(FormCBox);
    periodLabel->setBuddy(PeriodCBox);
    fromLabel->setBuddy(DateTimePicker1);
    throughLabel->setBuddy(DateTimePicker2);
    fields->addWidget(formLabel, 0, 0);
    fields->addWidget(FormCBox, 0, 1, 1, 5);
    fields->addWidget(periodLabel, 1, 0);
    fields->addWidget(PeriodCBox, 1, 1);
    fields->addWidget(fromLabel, 1, 2);
    fields->addWidget(DateTimePicker1, 1, 3);
    fields->addWidget(throughLabel, 1, 4);
    fields->addWidget(DateTimePicker2, 1, 5);
    fields->setColumnStretch(6, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(StateLabel);
    layout->addWidget(BoxGrid, 1);
    layout->addWidget(AdjustmentsLabel);
    layout->addLayout(
        ButtonRow({BtnPreview, BtnPrint, BtnPdf, BtnExport, BtnLodge, BtnClose}, BitBtn1));
    SetTabOrder({FormCBox, PeriodCBox, DateTimePicker1, DateTimePicker2, BoxGrid, BtnPreview,
                 BtnPrint, BtnPdf, BtnExport, BtnLodge, BtnClose, BitBtn1});

    // activated fires only on the user's choice, not on setCurrentIndex, so Start and DateChange
    // can set the combos without re-entering these handlers.
    connect(FormCBox, QOverload<int>::of(&QComboBox::activated), this, &TTaxReturn::FormCBoxChange);
    connect(PeriodCBox, QOverload<int>::of(&QComboBox::activated), this,
            &TTaxReturn::PeriodCBoxChange);
    // These fire on setDate too, which is why PeriodCBoxChange blocks them while it fills in a
    // quarter or a month.
    for (DatePicker* d : {DateTimePicker1, DateTimePicker2})
        connect(d, &DatePicker::dateChanged, this, &TTaxReturn::DateChange);
    // QAbstractItemView::activated comes from Enter or a double click on a row and opens the
    // records behind that box.
    connect(BoxGrid, &QTableWidget::activated, this,
            [this](const QModelIndex& index) { BoxGridActivated(index.row()); });
    connect(BtnPreview, &QPushButton::clicked, this, &TTaxReturn::BtnPreviewClick);
    connect(BtnPrint, &QPushButton::clicked, this, &TTaxReturn::BtnPrintClick);
    connect(BtnPdf, &QPushButton::clicked, this, &TTaxReturn::BtnPdfClick);
    connect(AsciiText1, &QAction::triggered, this, [this] { ExportClick(ExportMode::PlainText); });
    connect(TabDelimited1, &QAction::triggered, this,
            [this] { ExportClick(ExportMode::TabDelimited); });
    connect(CsvData1, &QAction::triggered, this, [this] { ExportDataClick(DataFormat::Csv); });
    connect(Workbook1, &QAction::triggered, this,
            [this] { ExportDataClick(DataFormat::Workbook); });
    connect(BtnLodge, &QPushButton::clicked, this, &TTaxReturn::BtnLodgeClick);
    connect(BtnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtn1, &QPushButton::clicked, this, [] { Platform().showHelpTopic(kTaxReturnHelp); });
    // The platform's help key (F1 on most systems) clicks the Help button, so both reach the same
    // topic.
    auto* helpKey = new QShortcut(QKeySequence::HelpContents, this);
    connect(helpKey, &QShortcut::activated, BitBtn1, &QPushButton::click);
}

// The order matters: the form and the kind of period are set first, then PeriodCBoxChange fills in
// the dates and runs refresh once for the whole set-up.
void TTaxReturn::Start() {
    FormCBox->setCurrentIndex(0);
    PeriodCBox->setCurrentIndex(Quarter);
    PeriodCBoxChange();
    BoxGrid->setFocus();
}

void TTaxReturn::FormCBoxChange() {
    refresh();
}

// A quarter or a month sets the dates to the one due; other dates are the user's.
void TTaxReturn::PeriodCBoxChange() {
    // A quarter passes 3 and a month passes 1 to ReturnPeriodBefore, which gives the period due
    // before today; "Any dates" keeps whatever the pickers hold.
    const int kind = PeriodCBox->currentIndex();
    if (kind == Quarter || kind == Month) {
        double from = 0, through = 0;
        ReturnPeriodBefore(books_, Today(), kind == Quarter ? 3 : 1, &from, &through);
        // Without the blockers each setDate would run DateChange, switch the period to "Any dates"
        // and refresh twice more.
        const QSignalBlocker b1(DateTimePicker1), b2(DateTimePicker2);
        DateTimePicker1->setDate(DayToQDate(from));
        DateTimePicker2->setDate(DayToQDate(through));
    }
    refresh();
}

// Editing a date by hand makes the period "Any dates", so a later refresh does not replace the
// user's dates with a quarter or a month.
void TTaxReturn::DateChange() {
    PeriodCBox->setCurrentIndex(AnyDates);
    refresh();
}

void TTaxReturn::refresh() {
    // Clearing ready_ and view_ first means that any failure below leaves an empty grid and
    // disabled buttons instead of the last return.
    ready_ = false;
    view_ = TaxReturnView{};
    const int at = FormCBox->currentIndex();
    const double from = QDateToDay(DateTimePicker1->date());
    const double through = QDateToDay(DateTimePicker2->date());
    Result r = Result::ok();
    // The checks run in order and each step runs only when all earlier ones succeeded: a valid
    // form index, then a period that does not end before it begins, then the account categories,
    // then the view itself.
    if (at < 0 || at >= static_cast<int>(forms_.size()))
        r = Result::failure("There is no form to fill.");
    else if (through < from)
        r = Result::failure("The period ends before it begins: choose its dates again.");
    if (r) r = LoadAccountCategories(books_.dir(), &categories_);
    if (r)
        r = ViewTaxReturn(books_, forms_[static_cast<size_t>(at)], categories_, from, through,
                          &view_);
    // A table that cannot be opened ends the program; every other failure just shows its message
    // in StateLabel.
    if (!r && !r.unopenedFile().isEmpty()) EndOnDataFailure(r);
    ready_ = r.isOk();
    if (ready_)
        StateLabel->setText(view_.lodged ? "Lodged on " + ShortDateText(view_.lodging.lodged) +
                                               ": the figures as lodged stand beside what the "
                                               "books say now."
                                         : "Not lodged.");
    else
        StateLabel->setText(r.message());
    fillGrid();
    for (QPushButton* b : {BtnPreview, BtnPrint, BtnPdf, BtnExport, BtnLodge})
        b->setEnabled(ready_);
}

void TTaxReturn::fillGrid() {
    BoxGrid->setRowCount(0);
    // The "As lodged" and "Difference" columns show only for a lodged return; the figure column is
    // then headed "Books now".
    BoxGrid->setColumnHidden(ColLodged, !view_.lodged);
    BoxGrid->setColumnHidden(ColDifference, !view_.lodged);
    BoxGrid->setHorizontalHeaderItem(ColFigure,
                                     new QTableWidgetItem(view_.lodged ? "Books now" : "Figure"));
    QStringList adjusted;
    if (ready_) {
        const TaxForm& form = view_.form;
        // view_.made.figures is read by box position, so it must hold one figure for each of the
        // form's boxes.
        BoxGrid->setRowCount(static_cast<int>(form.boxes.size()));
        for (size_t i = 0; i < form.boxes.size(); ++i) {
            const TaxBox& b = form.boxes[i];
            const int row = static_cast<int>(i);
            const long long now = view_.made.figures[i];
            BoxGrid->setItem(row, ColCode, Cell(b.code));
            BoxGrid->setItem(row, ColLabel, Cell(b.label));
            BoxGrid->setItem(row, ColFigure, Cell(BoxFigureText(now, b.rounding), true));
            // A box whose code is not among the lodged boxes keeps empty lodged and difference
            // cells. The difference stays blank when the figures agree: now 1500 against lodged
            // 1200 shows 300, formatted with the box's rounding.
            for (const auto& [code, lodged] : view_.lodging.boxes)
                if (view_.lodged && code == b.code) {
                    BoxGrid->setItem(row, ColLodged, Cell(BoxFigureText(lodged, b.rounding), true));
                    BoxGrid->setItem(
                        row, ColDifference,
                        Cell(now == lodged ? QString() : BoxFigureText(now - lodged, b.rounding),
                             true));
                }
        }
        BoxGrid->resizeColumnToContents(ColCode);
        // Selecting the first row lets Enter open a box right away.
        BoxGrid->setCurrentCell(0, ColCode);
        for (const Adjustment& a : view_.adjustments) {
            QStringList boxes;
            for (const auto& [code, figures] : a.boxes) {
                // A code the current form no longer has falls back to cents rounding, since
                // form.box then returns null.
                const TaxBox* b = form.box(code);
                const BoxRounding r = b ? b->rounding : BoxRounding::Cents;
                boxes << code + " lodged " + BoxFigureText(figures.first, r) + ", now " +
                             BoxFigureText(figures.second, r);
            }
            // One line for each earlier return, e.g. its period, "lodged on" its date, then each
            // box as "code lodged X, now Y", separated by semicolons.
            adjusted << PeriodText(a.lodged.from, a.lodged.through) + ", lodged on " +
                            ShortDateText(a.lodged.lodged) + ": " + boxes.join("; ");
        }
    }
    AdjustmentsLabel->setText(
        adjusted.isEmpty() ? QString() : "Adjustments to earlier returns:\n" + adjusted.join("\n"));
    // With no adjustments the label is hidden, so it leaves no empty space under the grid.
    AdjustmentsLabel->setVisible(!adjusted.isEmpty());
}

void TTaxReturn::BoxGridActivated(int row) {
    // The row must fall inside the current form's boxes, and the view must be ready.
    if (!ready_ || row < 0 || row >= static_cast<int>(view_.form.boxes.size())) return;
    ReportWriter w;
    // The writer keeps the report as data too, so the viewer can offer its spreadsheet exports.
    CollectForViewer(w);
    TellOutcome(TaxBoxReport(books_, w, view_.form, categories_, view_.made.from,
                             view_.made.through, view_.form.boxes[static_cast<size_t>(row)].code));
}

// Unlike the print and file actions, this goes through TaxReturnReport rather than
// WriteTaxReturnReport and never uses withReport.
void TTaxReturn::BtnPreviewClick() {
    if (!ready_) return;
    ReportWriter w;
    CollectForViewer(w);
    TaxReturnReport(w, view_);
}

// w lives only for this call; the viewer's report is reset to null after act, so the viewer never
// keeps a pointer to it. A viewer made here belongs to own and is deleted on return.
void TTaxReturn::withReport(const std::function<void(TReportF*)>& act) {
    if (!ready_) return;
    ReportWriter w;
    CollectForViewer(w);
    WriteTaxReturnReport(w, view_);
    // The program's viewer does the printing and the files, without showing.
    std::unique_ptr<TReportF> own;
    TReportF* viewer = ReportForm();
    if (viewer == nullptr) {
        own = std::make_unique<TReportF>(books_, this);
        viewer = own.get();
    }
    viewer->setReport(&w);
    act(viewer);
    viewer->setReport(nullptr);
}

void TTaxReturn::BtnPrintClick() {
    withReport([](TReportF* viewer) { viewer->mPrintClick(); });
}

void TTaxReturn::BtnPdfClick() {
    withReport([](TReportF* viewer) { viewer->PDF1Click(); });
}

void TTaxReturn::ExportClick(ExportMode mode) {
    withReport([mode](TReportF* viewer) { viewer->ExportReport(mode); });
}

void TTaxReturn::ExportDataClick(DataFormat format) {
    withReport([format](TReportF* viewer) { viewer->ExportData(format); });
}

// The question warns, for a return already lodged, that the current figures replace the lodged
// ones, and it says the program does not submit the return itself.
void TTaxReturn::BtnLodgeClick() {
    if (!ready_) return;
    const TaxReturn& made = view_.made;
    const QString again =
        view_.lodged ? "It was lodged on " + ShortDateText(view_.lodging.lodged) +
                           "; the figures the books say now take the place of those lodged. "
                     : QString();
    const QString question =
        "Lodge the " + FormName(view_.form) + " for " + PeriodText(made.from, made.through) + "? " +
        again + "Tallywick keeps its figures as lodged and locks the records dated up to " +
        ShortDateText(made.through) +
        ". It does not submit the return: lodge the figures with the tax office yourself.";
    if (ShowPrompt(PromptKind::Confirmation, question, BtnYes | BtnNo) != BtnYes) return;
    // LodgeAndLock works on a copy of the folder settings; the books take the copy only when
    // lodging succeeds, so a failure leaves their settings as they were.
    FolderSettings settings = books_.folderSettings();
    if (Result r = LodgeAndLock(books_.dir(), view_.form, made, Today(), &settings); !r) {
        ShowPrompt(PromptKind::Warning, "The return could not be lodged:\n" + r.message(), BtnOk);
    } else {
        books_.folderSettings() = settings;
    }
    // Refreshing after either outcome shows the new lodged state, with its extra columns, or the
    // unchanged return.
    refresh();
}
