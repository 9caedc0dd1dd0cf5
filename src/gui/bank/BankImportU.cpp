/*
 * Runs a bank statement import as a dialog. Start asks for a file, loads the bank memory from the
 * books folder and opens the statement; a CSV whose layout is not known for certain goes through
 * the column mapping first. suggest then builds the preview that fillGrid lays out one row at a
 * time. Edits in the grid, whether typed, ticked or chosen in a row's combo boxes, change preview_
 * rows, and each edit queues a refillRow so the row shows what the preview now holds. The column
 * and rules windows work on statement_ and memory_ and, when accepted, rebuild the preview. Import
 * writes the ticked rows to the books and closes the dialog only when that succeeds.
 */
#include "gui/bank/BankImportU.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "core/conversions/DbUtil.h"
#include "core/conversions/TypedInput.h"
#include "core/seams/AppLocale.h"
#include "core/seams/Prompts.h"
#include "core/store/DataStore.h"
#include "gui/bank/BankChoices.h"
#include "gui/bank/BankRulesU.h"
#include "gui/bank/CsvMappingU.h"
#include "gui/period/PeriodWindows.h"
#include "gui/platform/DataFailures.h"
#include "gui/platform/Platform.h"
#include "gui/platform/QtDates.h"
#include "gui/platform/TaskWindows.h"
#include "gui/records/RecordWindows.h"

namespace {

// Where the last statement was chosen: the next one usually lies beside it.
QString& LastStatementFolder() {
    // Kept for the whole run and shared by every import window. It is empty until a first file is
    // chosen, and until then Start opens at the home folder.
    static QString folder;
    return folder;
}

QString Money(long long cents, const char* fmt) {
    // Turns cents into units for the format, so 12345 prints as 123.45. The result is trimmed
    // because the format's width pads it.
    return FormatNumber(fmt, double(cents) / 100.0).trimmed();
}

// Enabled and selectable but not editable, so these cells take no typing.
QTableWidgetItem* Cell(const QString& text, bool alignRight = false) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    if (alignRight) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

// Checkable but not editable; a toggle reaches itemChanged as a change of check state.
QTableWidgetItem* CheckCell(bool checked) {
    auto* item = new QTableWidgetItem;
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    return item;
}

// Joins the duplicate state and any field the preview reports missing with "; ". The result is
// empty when neither applies.
QString Note(const ImportPreview& preview, const ImportRow& row) {
    QStringList notes;
    if (row.duplicate == Duplicate::Imported) notes << "already imported";
    if (row.duplicate == Duplicate::MaybeEntered)
        notes << "maybe entered already: " + row.duplicateWhy;
    if (const QString missing = preview.missing(row); !missing.isEmpty()) notes << missing;
    return notes.join("; ");
}

// A failure that names a table it could not open goes to EndOnDataFailure. Any other failure is
// only a warning, and the window stays as it is.
void TellFailure(const Result& failure) {
    if (!failure.unopenedFile().isEmpty()) return EndOnDataFailure(failure);
    ShowPrompt(PromptKind::Warning, failure.message(), BtnOk);
}

}  // namespace

TBankImport::TBankImport(DataStore& books, QWidget* parent) : QDialog(parent), books_(books) {
    setObjectName("TBankImport");
    setWindowTitle("Bank Import");
    // Sets the object name and hands the widget back, so each member is made and named in one
    // statement.
    auto named = [](auto* w, const char* name) {
        w->setObjectName(name);
        return w;
    };
    FileLabel = named(new QLabel(this), "FileLabel");
    FileLabel->setTextFormat(Qt::PlainText);
    PreviewGrid = named(new QTableWidget(0, ColumnCount, this), "PreviewGrid");
    PreviewGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    PreviewGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    PreviewGrid->setEditTriggers(QAbstractItemView::DoubleClicked |
                                 QAbstractItemView::EditKeyPressed |
                                 QAbstractItemView::AnyKeyPressed);
    PreviewGrid->verticalHeader()->setVisible(false);
    const QFontMetrics fm = PreviewGrid->fontMetrics();
    // About 120 digits wide and 16 lines high, measured in the grid's own font.
    PreviewGrid->setMinimumSize(fm.horizontalAdvance("0") * 120, fm.height() * 16);
    BtnImport = named(new QPushButton("&Import", this), "BtnImport");
    BtnCancel = named(new QPushButton("Cancel", this), "BtnCancel");
    BtnColumns = named(new QPushButton("&Columns...", this), "BtnColumns");
    BtnRules = named(new QPushButton("&Rules...", this), "BtnRules");
    BtnAlways = named(new QPushButton("&Always file this payee here", this), "BtnAlways");
    BitBtn1 = BankHelpButton(this);
    // No button takes the default when it gets focus, so Enter does not press one just because it
    // was focused last.
    for (QPushButton* b : {BtnImport, BtnCancel, BtnColumns, BtnRules, BtnAlways, BitBtn1})
        b->setAutoDefault(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FileLabel);
    layout->addWidget(PreviewGrid, 1);
    layout->addLayout(ButtonRow({BtnImport, BtnCancel, BtnColumns, BtnRules, BtnAlways}, BitBtn1));
    SetTabOrder({PreviewGrid, BtnImport, BtnCancel, BtnColumns, BtnRules, BtnAlways, BitBtn1});

    // Also fires while the grid is being filled; the filling_ flag makes itemChanged ignore those
    // signals.
    connect(PreviewGrid, &QTableWidget::itemChanged, this, &TBankImport::itemChanged);
    connect(BtnImport, &QPushButton::clicked, this, &TBankImport::BtnImportClick);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(BtnColumns, &QPushButton::clicked, this, &TBankImport::BtnColumnsClick);
    connect(BtnRules, &QPushButton::clicked, this, &TBankImport::BtnRulesClick);
    connect(BtnAlways, &QPushButton::clicked, this, &TBankImport::BtnAlwaysClick);
}

bool TBankImport::Start(int defaultFolder) {
    defaultFolder_ = defaultFolder;
    // Cleared first so that a refused file leaves no rows from an earlier statement behind.
    preview_ = ImportPreview();
    PreviewGrid->setRowCount(0);
    const QString start =
        LastStatementFolder().isEmpty() ? QDir::homePath() : LastStatementFolder();
    const QString path =
        Platform().openFileName(this, "Open Bank Statement", start,
                                "Bank statements (*.csv *.ofx *.qfx *.qif);;All files (*)");
    if (path.isEmpty()) return false;
    // Remembered before the file is read, so even a refused file sets the folder the next choice
    // starts in.
    LastStatementFolder() = QFileInfo(path).absolutePath();
    // Read afresh on each start, so rules and profiles come from the books folder as they stand
    // now.
    memory_ = BankMemory();
    if (Result loaded = LoadBankMemory(books_.dir(), &memory_); !loaded) {
        ShowPrompt(PromptKind::Warning, loaded.message(), BtnOk);
        return false;
    }
    statement_ = OpenStatement(path, memory_);
    // A CSV file whose layout is not known for certain is shown to the user
    // first, even when the guess did not read it: the columns may say more
    // to the user than their names said to the guess.
    const bool csvToMap =
        statement_.kind == StatementKind::Csv && statement_.csv.ok() &&
        (statement_.profile.isEmpty() || !statement_.dateNote.isEmpty() || !statement_.read.ok());
    if (csvToMap) {
        if (!mapColumns()) return false;
    } else if (!statement_.read.ok()) {
        ShowPrompt(PromptKind::Warning,
                   QDir::toNativeSeparators(path) + "\n" +
                       RefusalText(statement_.read.failedLine, statement_.read.problem),
                   BtnOk);
        return false;
    }
    // Shown only for CSV; BtnColumnsClick checks the kind again itself.
    BtnColumns->setVisible(statement_.kind == StatementKind::Csv);
    return suggest();
}

bool TBankImport::mapColumns() {
    // The mapping window is given statement_ and memory_ themselves. Only Accept counts as a
    // mapping made.
    TCsvMapping mapping(&statement_, &memory_, books_.dir(), this);
    return Platform().showModal(&mapping) == QDialog::Accepted;
}

// Builds into a local preview and swaps it in only on success, so a failed preview leaves the
// grid's rows as they were.
bool TBankImport::suggest() {
    ImportPreview made;
    if (Result r = PreviewStatement(books_, statement_.read, memory_, defaultFolder_, &made); !r) {
        TellFailure(r);
        return false;
    }
    preview_ = std::move(made);
    QString file = QDir::toNativeSeparators(statement_.path);
    if (!statement_.profile.isEmpty()) file += "   (profile " + statement_.profile + ")";
    // A QIF file's date order is not asked for: the user is told how it was read.
    const bool noteDates = statement_.kind != StatementKind::Csv && !statement_.dateNote.isEmpty();
    FileLabel->setText("Statement: " + file + (noteDates ? "\n" + statement_.dateNote : ""));
    fillGrid();
    return true;
}

void TBankImport::fillGrid() {
    // The flag is raised while the contents are cleared and the row count changes, and fillRow
    // raises it for each row.
    filling_ = true;
    PreviewGrid->clearContents();
    const QString tax = preview_.taxName.trimmed().isEmpty() ? "Tax" : preview_.taxName.trimmed();
    PreviewGrid->setHorizontalHeaderLabels({"", "Line", "Date", "Amount", "Description", "Kind",
                                            "Account", "Folder", "Incl.", tax, "Note"});
    PreviewGrid->setRowCount(int(preview_.rows.size()));
    filling_ = false;
    for (int r = 0; r < int(preview_.rows.size()); ++r) fillRow(r);
    PreviewGrid->resizeColumnsToContents();
    // Every column in view, the note included, as far as the screen allows.
    int width = 2 * PreviewGrid->frameWidth() +
                PreviewGrid->verticalScrollBar()->sizeHint().width() +
                fontMetrics().averageCharWidth();
    for (int c = 0; c < ColumnCount; ++c) width += PreviewGrid->columnWidth(c);
    if (const QScreen* screen = this->screen())
        width = std::min(width, screen->availableGeometry().width() * 9 / 10);
    // Never below the minimum already set, so a narrower statement later does not shrink the grid.
    PreviewGrid->setMinimumWidth(std::max(width, PreviewGrid->minimumWidth()));
    // Selects the first row so that the Always button has a row to work on.
    if (!preview_.rows.empty()) PreviewGrid->selectRow(0);
}

void TBankImport::fillRow(int r) {
    // A refill queued before the preview was made again may name a row gone.
    if (r < 0 || r >= int(preview_.rows.size()) || r >= PreviewGrid->rowCount()) return;
    // Stops the setItem calls below from reaching itemChanged as edits.
    filling_ = true;
    const ImportRow& row = preview_.rows[size_t(r)];
    PreviewGrid->setItem(r, ColTick, CheckCell(row.ticked));
    PreviewGrid->setItem(r, ColLine, Cell(QString::number(row.line.lineNo), true));
    PreviewGrid->setItem(r, ColDate,
                         Cell(ShowDate(DayToQDate(row.line.date), AppLocale().shortDateFormat)));
    PreviewGrid->setItem(r, ColAmount, Cell(Money(row.line.cents, "%13.2n"), true));
    PreviewGrid->setItem(r, ColDescription, Cell(row.line.description));
    // Kind, account and folder are chosen from lists; each box is made
    // afresh with the row, so that it offers the accounts of the row's kind.
    auto box = [this, r](int column, auto fill, auto apply) {
        auto* b = new QComboBox;
        b->setObjectName(QStringLiteral("Row%1Col%2").arg(r).arg(column));
        DiscardTyping(b);
        fill(b);
        connect(b, QOverload<int>::of(&QComboBox::activated), this, [this, r, b, apply] {
            // The row is looked up again when the box is activated, rather than kept from the
            // moment the box was filled.
            apply(&preview_.rows[size_t(r)], b);
            // The row is filled again once the box's signal has returned.
            QMetaObject::invokeMethod(
                this, [this, r] { refillRow(r); }, Qt::QueuedConnection);
        });
        PreviewGrid->setCellWidget(r, column, b);
    };
    // A change of kind refills the whole row, and the account box then lists the accounts of the
    // new kind.
    box(
        ColKind, [&](QComboBox* b) { FillKindBox(b, row.kind); },
        [this](ImportRow* changed, QComboBox* b) { SetRowKind(preview_, changed, ChosenKind(b)); });
    box(
        ColAccount,
        [&](QComboBox* b) { FillAccountBox(b, preview_.accounts(row.kind), row.account); },
        [this](ImportRow* changed, QComboBox* b) {
            SetRowAccount(preview_, changed, ChosenItemNumber(b));
        });
    // The folder is written straight into the row, with no other effect on the preview.
    box(
        ColFolder, [&](QComboBox* b) { FillFolderBox(b, preview_.folders, row.folder); },
        [](ImportRow* changed, QComboBox* b) { changed->folder = ChosenItemNumber(b); });
    PreviewGrid->setItem(r, ColTaxIncluded, CheckCell(row.taxIncluded));
    // Keeps the default flags, so this is the one cell that takes typing.
    auto* tax = new QTableWidgetItem(Money(row.taxCents, "%9.2f"));
    tax->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    PreviewGrid->setItem(r, ColTax, tax);
    PreviewGrid->setItem(r, ColNote, Cell(Note(preview_, row)));
    filling_ = false;
}

void TBankImport::refillRow(int r) {
    fillRow(r);
    // A tax or a note may have grown.
    for (int c : {ColTax, ColNote}) PreviewGrid->resizeColumnToContents(c);
}

// Ignores changes made while filling. It acts only on the tick, tax-included and tax columns.
void TBankImport::itemChanged(QTableWidgetItem* item) {
    if (filling_) return;
    const int r = item->row();
    if (r < 0 || r >= int(preview_.rows.size())) return;
    ImportRow& row = preview_.rows[size_t(r)];
    switch (item->column()) {
        case ColTick:
            row.ticked = item->checkState() == Qt::Checked;
            break;
        case ColTaxIncluded:
            // Goes through the preview rather than the field alone; the refill then shows a tax
            // that may have changed.
            SetRowTaxIncluded(preview_, &row, item->checkState() == Qt::Checked);
            break;
        case ColTax: {
            // What is typed is what is stored, in the locale's figures.
            const QString typed = item->text().trimmed();
            // llround turns the units into whole cents. For example, "0,29" in a locale with a
            // comma for decimals reads as 0.29, and 0.29 × 100 is 28.999…, which rounds to 29
            // cents.
            double value = 0;
            if (!ReadTypedNumber(typed, AppLocale().decimalSeparator, AppLocale().thousandSeparator,
                                 2, &value)) {
                // A refused value is not stored. The queued refill then puts the preview's tax
                // back over the typed text.
                ShowPrompt(PromptKind::Warning,
                           "'" + typed + "' is not a valid floating point value.", BtnOk);
            } else if (Result set = SetRowTax(preview_, &row, std::llround(value * 100.0)); !set) {
                ShowPrompt(PromptKind::Warning, set.message(), BtnOk);
            }
            break;
        }
        default:
            // Any other column has made no change to the row, so no refill is queued.
            return;
    }
    // Filled again after the grid is done with the item.
    QMetaObject::invokeMethod(
        this, [this, r] { refillRow(r); }, Qt::QueuedConnection);
}

void TBankImport::BtnImportClick() {
    // Refuses when no row is ticked, before anything is written.
    bool any = false;
    for (const ImportRow& row : preview_.rows) any = any || row.ticked;
    if (!any) {
        ShowPrompt(PromptKind::Information, "No line is ticked for import.", BtnOk);
        return;
    }
    ImportDone done;
    QString warning;
    Result imported = Result::ok();
    {
        // The window is out of sight only inside this block, while the rows are written.
        OutOfSight hidden(this);
        imported =
            ImportStatementRows(books_, preview_, statement_.path, &memory_, &done, &warning);
    }
    // On failure the window stays open with its preview, so the user can try again.
    if (!imported) {
        TellFailure(imported);
        return;
    }
    QString told = QStringLiteral("Imported %1 income and %2 expense records.")
                       .arg(done.income)
                       .arg(done.expenses);
    if (!warning.isEmpty()) told += "\n" + warning;
    ShowPrompt(PromptKind::Information, told, BtnOk);
    accept();
}

void TBankImport::BtnColumnsClick() {
    if (statement_.kind != StatementKind::Csv) return;
    // Restores the earlier statement when the new mapping cannot be previewed, so the statement
    // and the grid's rows still match.
    const Statement before = statement_;
    if (!mapColumns()) return;
    if (!suggest()) statement_ = before;
}

void TBankImport::showRules(const BankRule* proposed) {
    // The rules window sees memory_ and the current preview. When it is accepted, the preview is
    // rebuilt so that the rules take effect on the rows.
    TBankRules rules(&memory_, books_.dir(), preview_, this);
    if (proposed != nullptr) rules.proposeRule(*proposed);
    if (Platform().showModal(&rules) == QDialog::Accepted) suggest();
}

void TBankImport::BtnRulesClick() {
    showRules(nullptr);
}

void TBankImport::BtnAlwaysClick() {
    // The current row is -1 when no row is chosen.
    const int r = PreviewGrid->currentRow();
    if (r < 0 || r >= int(preview_.rows.size())) {
        ShowPrompt(PromptKind::Information, "Choose the row of the payee first.", BtnOk);
        return;
    }
    const ImportRow& row = preview_.rows[size_t(r)];
    // An account of 0 is the blank item, meaning the row has no account chosen yet.
    if (row.account == 0) {
        ShowPrompt(PromptKind::Information, "Give the row an account first.", BtnOk);
        return;
    }
    // The rule built from the row is offered in the rules window for the user to edit or accept.
    // The pointer stays valid for as long as that window is shown modally.
    const BankRule rule = RuleFromRow(row);
    showRules(&rule);
}
