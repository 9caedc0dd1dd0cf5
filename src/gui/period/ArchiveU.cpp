/*
 * A dialog that takes a date range and archives, or de-archives, the income and expense records in
 * it through ArchiveRecords. showFor sets ArchiveMode and then shows the dialog modally. Every
 * showing runs FormShow, which sets the wording for the mode and fills both pickers from
 * LastCompleteFiscalYear. The OK click commits both pickers and keeps the dialog out of sight
 * while the operation runs. An unopened table then ends the program, and any other failure is
 * shown as a warning before the dialog is accepted.
 */
#include "gui/period/ArchiveU.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "core/period/PeriodOps.h"
#include "core/seams/Clock.h"
#include "core/seams/Prompts.h"
#include "core/store/DataStore.h"
#include "gui/period/PeriodWindows.h"
#include "gui/platform/DataFailures.h"
#include "gui/platform/DatePicker.h"
#include "gui/platform/Platform.h"
#include "gui/platform/QtDates.h"
#include "gui/platform/TaskWindows.h"

namespace {

// The help topic that BitBtn1Click opens, both from the Help button and from the help shortcut.
constexpr int kHelpContext = 430;

}  // namespace

TArchive::TArchive(DataStore& books, QWidget* parent) : QDialog(parent), books_(books) {
    setObjectName("TArchive");
    setWindowTitle("Archive Income & Expenses");
    auto named = [](QWidget* w, const char* name) { w->setObjectName(name); };

    Label1 = new QLabel("Archive Data From:", this);
    named(Label1, "Label1");
    DateTimePicker1 = new DatePicker(this);
    named(DateTimePicker1, "DateTimePicker1");
    Label2 = new QLabel("Through:", this);
    named(Label2, "Label2");
    DateTimePicker2 = new DatePicker(this);
    named(DateTimePicker2, "DateTimePicker2");
    for (QLabel* l : {Label1, Label2}) l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label1->setBuddy(DateTimePicker1);
    Label2->setBuddy(DateTimePicker2);
    BtnOK = new QPushButton("OK", this);
    named(BtnOK, "BtnOK");
    BtnCancel = new QPushButton("Cancel", this);
    named(BtnCancel, "BtnCancel");
    BitBtn1 = new QPushButton(QIcon(":/icons/help.svg"), "&Help", this);
    named(BitBtn1, "BitBtn1");
    // With auto-default off, a button that gains the focus does not become the default button that
    // Return presses.
    for (QPushButton* b : {BtnOK, BtnCancel, BitBtn1}) b->setAutoDefault(false);

    auto* grid = new QGridLayout;
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(DateTimePicker1, 0, 1, Qt::AlignLeft);
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(DateTimePicker2, 1, 1, Qt::AlignLeft);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(ButtonRow({BtnOK, BtnCancel}, BitBtn1));
    SetTabOrder({DateTimePicker1, DateTimePicker2, BtnOK, BtnCancel, BitBtn1});

    connect(BtnOK, &QPushButton::clicked, this, &TArchive::BtnOKClick);
    connect(BtnCancel, &QPushButton::clicked, this, &TArchive::BtnCancelClick);
    connect(BitBtn1, &QPushButton::clicked, this, &TArchive::BitBtn1Click);
    auto* help = new QShortcut(QKeySequence::HelpContents, this);
    connect(help, &QShortcut::activated, this, &TArchive::BitBtn1Click);
}

// FormShow runs before the base handler, so every showing resets the wording and the dates,
// whatever route showed the dialog.
void TArchive::showEvent(QShowEvent* event) {
    FormShow();
    QDialog::showEvent(event);
}

// The mode must be stored before the dialog is shown, because FormShow reads it during the show
// event.
void TArchive::showFor(bool archiveMode) {
    ArchiveMode = archiveMode;
    Platform().showModal(this);
}

void TArchive::FormShow() {
    setWindowTitle(ArchiveMode ? "Archive Income & Expenses" : "De-Archive Income & Expenses");
    Label1->setText(ArchiveMode ? "Archive Data From:" : "De-Archive Data From:");
    double from = 0, through = 0;
    // Both values start at zero and are then filled through the pointers, so the pickers get
    // whatever LastCompleteFiscalYear writes.
    LastCompleteFiscalYear(books_, Today(), &from, &through);
    SetUpDatePicker(DateTimePicker1);
    SetUpDatePicker(DateTimePicker2);
    DateTimePicker2->setDate(DayToQDate(through));
    DateTimePicker1->setDate(DayToQDate(from));
    DateTimePicker1->setFocus();
}

void TArchive::BtnOKClick() {
    // commit fails only after the picker has told the user and taken the focus back, so the click
    // just ends and nothing is archived.
    if (!DateTimePicker1->commit() || !DateTimePicker2->commit()) return;
    const double from = QDateToDay(DateTimePicker1->date());
    const double through = QDateToDay(DateTimePicker2->date());
    Result done = Result::ok();
    {
        // The guard is scoped to this block, so the dialog is back in view before any failure
        // message appears.
        OutOfSight hidden(this);
        done = ArchiveRecords(books_, ArchiveMode, from, through);
    }
    if (!done) {
        // A failure that names a table nobody could open ends the program through
        // EndOnDataFailure, which does not return here normally.
        if (!done.unopenedFile().isEmpty()) return EndOnDataFailure(done);
        ShowPrompt(PromptKind::Warning, done.message(), BtnOk);
    }
    // This is reached after a success and also after a warned failure, so the dialog closes as
    // accepted either way.
    accept();
}

void TArchive::BtnCancelClick() {
    reject();
}

void TArchive::BitBtn1Click() {
    Platform().showHelpTopic(kHelpContext);
}
