/*
 * A dialog that takes a period and a file format, asks for folders the way reports do, and writes
 * the period's journal to a file the user picks. The constructor builds and wires the widgets, and
 * BtnExportClick runs the whole export in a fixed order. That order is: commit and check the
 * dates, open the journal tables for the length of the call, settle the folder set, ask for the
 * file name, then run ExportJournal under a progress job and report the outcome. The dialog is
 * accepted only after a successful export; Cancel rejects it.
 */
#include "gui/reports/AccountantExportU.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "core/exports/Journal.h"
#include "core/reports/ReportBuilders.h"
#include "core/seams/Prompts.h"
#include "core/store/DataStore.h"
#include "core/store/Records.h"
#include "core/store/TableAccess.h"
#include "gui/platform/DataFailures.h"
#include "gui/platform/DatePicker.h"
#include "gui/platform/JobProgress.h"
#include "gui/platform/Platform.h"
#include "gui/platform/QtDates.h"

const int kAccountantExportHelp = 435;

namespace {

const char kCaption[] = "Export for Accountant";

}  // namespace

TAccountantExport::TAccountantExport(DataStore& books, const ReportRequest& period, QWidget* parent)
    : QDialog(parent), books_(books) {
    setObjectName("AccountantExport");
    setWindowTitle(kCaption);
    DateFrom = new DatePicker(this);
    DateFrom->setObjectName("DateFrom");
    // Both pickers start from the period the caller passes in.
    DateFrom->setDate(DayToQDate(period.from));
    DateThrough = new DatePicker(this);
    DateThrough->setObjectName("DateThrough");
    DateThrough->setDate(DayToQDate(period.to));
    FormatBox = new QComboBox(this);
    FormatBox->setObjectName("FormatBox");
    // BtnExportClick treats index 0 as CSV and anything else as a workbook, so reordering these
    // items changes which format gets written.
    FormatBox->addItems({"CSV (for spreadsheets)", "Excel Workbook"});
    BtnExport = new QPushButton(QString("&Export") + QChar(0x2026), this);
    BtnExport->setObjectName("BtnExport");
    // As the default button, Enter anywhere in the dialog starts the export.
    BtnExport->setDefault(true);
    BtnCancel = new QPushButton("Cancel", this);
    BtnCancel->setObjectName("BtnCancel");
    BitBtn1 = new QPushButton(QIcon(":/icons/help.svg"), "&Help", this);
    BitBtn1->setObjectName("BitBtn1");

    auto* form = new QFormLayout;
    form->addRow("&From:", DateFrom);
    form->addRow("&Through:", DateThrough);
    form->addRow("F&ormat:", FormatBox);
    auto* note = new QLabel(
        "Every income and expense record of the period, in date order, with the chart of "
        "accounts and the folders: one row a record, dates as YYYY-MM-DD, amounts as plain "
        "numbers.",
        this);
    note->setWordWrap(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BtnExport);
    buttons->addWidget(BtnCancel);
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(note);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(BtnExport, &QPushButton::clicked, this, &TAccountantExport::BtnExportClick);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtn1, &QPushButton::clicked, this,
            [] { Platform().showHelpTopic(kAccountantExportHelp); });
    auto* key = new QShortcut(QKeySequence::HelpContents, this);
    // The help key clicks the help button, so both paths reach the same handler.
    connect(key, &QShortcut::activated, BitBtn1, &QPushButton::click);
}

void TAccountantExport::BtnExportClick() {
    // If either picker fails to commit its text, the export stops here.
    if (!DateFrom->commit() || !DateThrough->commit()) return;
    ReportRequest request;
    request.from = QDateToDay(DateFrom->date());
    request.to = QDateToDay(DateThrough->date());
    // A period with equal dates is one day and passes; only a reversed period is refused, and the
    // focus goes to the end date.
    if (request.to < request.from) {
        ShowPrompt(PromptKind::Information, "The period ends before it starts.", BtnOk);
        DateThrough->setFocus();
        return;
    }
    const bool csv = FormatBox->currentIndex() == 0;
    // The tables are open only while the export needs them.
    struct Tables {
        DataStore& books;
        bool open() {
            for (TableId id : JournalTables()) {
                const Result opened = books.open(id);
                if (!opened) {
                    // A table that does not open ends through EndOnDataFailure, and open returns
                    // false so the click goes no further.
                    EndOnDataFailure(opened);
                    return false;
                }
            }
            return true;
        }
        // The destructor closes every journal table on each way out of BtnExportClick, including a
        // failed open or a cancelled file dialog. The results of those closes are dropped.
        ~Tables() {
            for (TableId id : JournalTables()) static_cast<void>(books.close(id));
        }
    } tables{books_};
    // If opening fails partway, the destructor still closes every journal table.
    if (!tables.open()) return;
    // The folders as a report asks them; books without folders give every
    // record.
    const ReportEnd folders = PrepareFolders(books_, request);
    // NotRun means the folder question did not complete, so nothing is exported.
    if (folders == ReportEnd::NotRun) return;
    if (folders == ReportEnd::NoFolders) request.folders.clear();
    // Every folder chosen: every record, those of no folder among them.
    QList<int> every;
    // This collects every folder number. Each folder is loaded into folderRec before FolNo is
    // read, and returning true keeps the walk going.
    ForEachFolder(books_, [this, &every](long) {
        LoadFolderRec(books_);
        every << books_.folderRec().FolNo;
        return true;
    });
    bool all = true;
    // If every folder was chosen, the list is cleared so that no folder filter applies and records
    // of no folder are included too. For example, folders 1, 2 and 3 all chosen leaves an empty
    // list. Books with no folders leave every empty, so all stays true and the list is also
    // cleared.
    for (int f : every) all = all && request.folders.contains(f);
    if (all) request.folders.clear();

    // The file dialog may change the current folder; it is put back straight afterwards.
    const QString current = QDir::currentPath();
    const QString fileName = Platform().saveFileName(
        this, kCaption, QString(), csv ? "CSV files (*.csv)" : "Excel workbooks (*.xlsx)",
        csv ? "csv" : "xlsx");
    QDir::setCurrent(current);
    // An empty name means the dialog was cancelled, so nothing is written.
    if (fileName.isEmpty()) return;
    JobProgress job(this, kCaption);
    // The wait cursor is restored by hand before any message appears.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const Result saved =
        ExportJournal(books_, request, csv ? DataFormat::Csv : DataFormat::Workbook, fileName);
    QApplication::restoreOverrideCursor();
    if (!saved) {
        // Stopped by the user: no file, or the old one, and nothing to say.
        if (!job.stopped()) ShowPrompt(PromptKind::Warning, saved.message(), BtnOk);
        return;
    }
    // For CSV, the accounts and folders go to a second file beside the journal, whose name comes
    // from AccountsFileBeside.
    ShowPrompt(PromptKind::Information,
               csv ? "The journal was saved to " + fileName + ", the accounts and folders to " +
                         AccountsFileBeside(fileName) + "."
                   : "The journal was saved to " + fileName + ".",
               BtnOk);
    // The dialog is accepted only after the file was written and the user was told.
    accept();
}
