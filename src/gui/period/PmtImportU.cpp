/*
 * A dialog that turns the payments of an external payment table into income records of one chosen
 * account and folder over a date range. FormShow refills the account and folder lists, disabling
 * Import when either list cannot be filled. It also locates the payment table in the books folder
 * and sets the range from the fiscal year's start to today. Browse lets the user point at another
 * folder's table. Import checks the path, the dates and the choices, reads the whole batch,
 * applies it while the dialog is out of sight, records packNeeded for the caller and reports
 * skipped payments.
 */
#include "gui/period/PmtImportU.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "core/period/PeriodOps.h"
#include "core/reports/ReportBuilders.h"
#include "core/seams/Clock.h"
#include "core/seams/Prompts.h"
#include "core/store/TableAccess.h"
#include "gui/period/PeriodWindows.h"
#include "gui/platform/DataFailures.h"
#include "gui/platform/DatePicker.h"
#include "gui/platform/Platform.h"
#include "gui/platform/QtDates.h"
#include "gui/platform/TaskWindows.h"
#include "gui/records/RecordWindows.h"

namespace {

// The help topic that BitBtn1Click opens, both from the Help button and from the help shortcut.
constexpr int kHelpContext = 520;

}  // namespace

TPmtImport::TPmtImport(DataStore& books, QWidget* parent) : QDialog(parent), books_(books) {
    setObjectName("TPmtImport");
    setWindowTitle("Import Billora Payment (Income) Data");
    auto named = [](QWidget* w, const char* name) { w->setObjectName(name); };

    BtnBrowse = new QPushButton("Billora Directory", this);
    named(BtnBrowse, "BtnBrowse");
    Edit1 = new QLineEdit(this);
    named(Edit1, "Edit1");
    // The path box is read-only display: it is disabled, and only FormShow and BtnBrowseClick
    // write it.
    Edit1->setEnabled(false);
    // The box is made at least as wide as forty "0" digits in its own font.
    Edit1->setMinimumWidth(Edit1->fontMetrics().horizontalAdvance("0") * 40);
    ComboBox1 = new QComboBox(this);
    named(ComboBox1, "ComboBox1");
    ComboBox2 = new QComboBox(this);
    named(ComboBox2, "ComboBox2");
    for (QComboBox* b : {ComboBox1, ComboBox2}) {
        b->setMinimumContentsLength(30);
        DiscardTyping(b);
    }
    BtnImport = new QPushButton("Import", this);
    named(BtnImport, "BtnImport");
    BtnCancel = new QPushButton("Cancel", this);
    named(BtnCancel, "BtnCancel");
    BitBtn1 = new QPushButton(QIcon(":/icons/help.svg"), "&Help", this);
    named(BitBtn1, "BitBtn1");
    // With auto-default off, no focused button becomes the default button that Return presses.
    for (QPushButton* b : {BtnBrowse, BtnImport, BtnCancel, BitBtn1}) b->setAutoDefault(false);
    DateTimePicker1 = new DatePicker(this);
    named(DateTimePicker1, "DateTimePicker1");
    DateTimePicker2 = new DatePicker(this);
    named(DateTimePicker2, "DateTimePicker2");

    auto label = [this](const char* text, QWidget* buddy) {
        auto* l = new QLabel(text, this);
        l->setBuddy(buddy);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return l;
    };
    auto* grid = new QGridLayout;
    grid->addWidget(BtnBrowse, 0, 0);
    grid->addWidget(Edit1, 0, 1, 1, 3);
    grid->addWidget(label("Import Income Beginning:", DateTimePicker1), 1, 0);
    grid->addWidget(DateTimePicker1, 1, 1, Qt::AlignLeft);
    grid->addWidget(label("Through:", DateTimePicker2), 1, 2);
    grid->addWidget(DateTimePicker2, 1, 3, Qt::AlignLeft);
    grid->addWidget(label("Import to Account:", ComboBox1), 2, 0);
    grid->addWidget(ComboBox1, 2, 1, 1, 3);
    grid->addWidget(label("Import to Folder:", ComboBox2), 3, 0);
    grid->addWidget(ComboBox2, 3, 1, 1, 3);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(ButtonRow({BtnImport, BtnCancel}, BitBtn1));
    SetTabOrder({BtnBrowse, Edit1, DateTimePicker1, DateTimePicker2, ComboBox1, ComboBox2,
                 BtnImport, BtnCancel, BitBtn1});

    connect(BtnBrowse, &QPushButton::clicked, this, &TPmtImport::BtnBrowseClick);
    connect(BtnImport, &QPushButton::clicked, this, &TPmtImport::BtnImportClick);
    connect(BtnCancel, &QPushButton::clicked, this, &TPmtImport::BtnCancelClick);
    connect(BitBtn1, &QPushButton::clicked, this, &TPmtImport::BitBtn1Click);
    auto* help = new QShortcut(QKeySequence::HelpContents, this);
    connect(help, &QShortcut::activated, this, &TPmtImport::BitBtn1Click);
}

void TPmtImport::showEvent(QShowEvent* event) {
    FormShow();
    QDialog::showEvent(event);
}

void TPmtImport::FormShow() {
    // The flag is cleared on each showing, so a cancelled showing never reports a pack left over
    // from an earlier import.
    packNeeded_ = false;
    BtnImport->setEnabled(true);
    ComboBox1->clear();
    // When the list cannot be filled, the user is told and Import is disabled. The folder check
    // below still runs, so both messages can appear.
    if (!FillChoiceBox(ComboBox1, books_.incomeAccounts().data, books_.incomeAccounts().AccNo,
                       books_.incomeAccounts().AcDesc, -1)) {
        ShowPrompt(PromptKind::Information,
                   "Income Accounts must be defined before importing Income Records", BtnOk);
        BtnImport->setEnabled(false);
    }
    ComboBox2->clear();
    if (!FillChoiceBox(ComboBox2, books_.folders().data, books_.folders().FolNo,
                       books_.folders().FolName, -1)) {
        ShowPrompt(PromptKind::Information,
                   "Folders must be defined before importing Income Records", BtnOk);
        BtnImport->setEnabled(false);
    }
    // The table is used by the name it has on disk, whatever its case.
    PaymentFilePath = FindPaymentFile(books_.dir());
    // An empty result leaves the box empty, and BtnImportClick then asks the user to choose a
    // directory.
    Edit1->setText(PaymentFilePath);
    SetUpDatePicker(DateTimePicker1);
    SetUpDatePicker(DateTimePicker2);
    // The range runs from FiscalYearStart of today through today.
    DateTimePicker1->setDate(DayToQDate(FiscalYearStart(books_, Today())));
    DateTimePicker2->setDate(DayToQDate(Today()));
    DateTimePicker1->setFocus();
}

void TPmtImport::BtnBrowseClick() {
    // The table found in the books folder is shown by its name alone.
    const QString start = PaymentFilePath.isEmpty()
                              ? books_.dir()
                              : QFileInfo(QDir(books_.dir()), PaymentFilePath).absoluteFilePath();
    // The filter names both the lower-case and the upper-case spelling of the file, so either
    // matches where file names are case-sensitive. The dialog opens at the current table, resolved
    // against the books folder when it is a bare name; an absolute path is used as it stands.
    const QString chosen = Platform().openFileName(this, "Open", start,
                                                   "Billora Payment File (gstpmt.dbf GSTPMT.DBF)");
    // Cancel leaves everything as it was.
    if (chosen.isEmpty()) return;
    // Any file chosen in a folder that holds the payment table chooses that table.
    const QString dir = QFileInfo(chosen).absolutePath();
    // Only the chosen file's folder matters here: the table is searched for there, whatever file
    // the user picked.
    const QString name = FindPaymentFile(dir);
    // A folder without the table keeps the earlier PaymentFilePath, and the box below is rewritten
    // with that earlier value.
    if (name.isEmpty()) {
        ShowPrompt(
            PromptKind::Information,
            QDir::toNativeSeparators(chosen) + "\nis not a valid Billora Payment file. Try again.",
            BtnOk);
    } else {
        // After browsing, the path is the folder joined with the name as found on disk, in native
        // separators, so it is no longer a bare name.
        PaymentFilePath = QDir::toNativeSeparators(QDir(dir).filePath(name));
    }
    Edit1->setText(PaymentFilePath);
}

void TPmtImport::BtnImportClick() {
    // The path is checked first, before the pickers are committed.
    if (PaymentFilePath.isEmpty()) {
        ShowPrompt(PromptKind::Information, "Please Choose Billora Directory.", BtnOk);
        return;
    }
    // An uncommitted date that cannot be read was already refused by its picker, so the click just
    // ends.
    if (!DateTimePicker1->commit() || !DateTimePicker2->commit()) return;
    const double start = QDateToDay(DateTimePicker1->date());
    const double end = QDateToDay(DateTimePicker2->date());
    int account = 0, folder = 0;
    // Either choice failing to give its number stops the click before anything is read.
    if (!ChosenNumber(ComboBox1, &account) || !ChosenNumber(ComboBox2, &folder)) {
        ShowPrompt(PromptKind::Warning, "Data Conversion Error. Please check values and try again",
                   BtnOk);
        return;
    }
    // The whole payment table is read and checked before anything changes.
    PaymentBatch batch;
    // A read failure is only reported, and the dialog stays open for another try.
    if (Result read = ReadPayments(books_, PaymentFilePath, start, end, &batch); !read) {
        ShowPrompt(PromptKind::Warning, read.message(), BtnOk);
        return;
    }
    Result done = Result::ok();
    {
        // The dialog stays out of sight only while the import runs, so the messages below are
        // shown with it visible again.
        OutOfSight hidden(this);
        ImportCounts counts;
        done = ImportPayments(books_, batch, account, folder, &counts);
        // packNeeded_ is copied from the counts whether or not the import succeeded.
        packNeeded_ = counts.packNeeded;
    }
    if (!done) {
        // An unopened table ends the program; any other failure is warned about, and the dialog
        // stays open.
        if (!done.unopenedFile().isEmpty()) return EndOnDataFailure(done);
        ShowPrompt(PromptKind::Warning, done.message(), BtnOk);
        return;
    }
    // The import succeeded, but payments it passed over must not go unseen.
    if (const QString skipped = SkippedPaymentsNote(batch); !skipped.isEmpty())
        ShowPrompt(PromptKind::Information, skipped, BtnOk);
    // The dialog is accepted only after a successful import, once any skipped-payment note has
    // been shown.
    accept();
}

void TPmtImport::BtnCancelClick() {
    reject();
}

void TPmtImport::BitBtn1Click() {
    Platform().showHelpTopic(kHelpContext);
}
