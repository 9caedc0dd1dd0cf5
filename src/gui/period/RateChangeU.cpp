/*
 * A dialog that rescales the amounts of rate-based expenses in one expense account and date range
 * from an old rate to a new one through ApplyRateChange. Both rate boxes use a mask built from the
 * locale's decimal separator, and FormShow applies it again on every showing. FormShow also
 * refills the account list, sets both rates to 1 and sets the range from January 1 of the current
 * year to today. Apply reads both rates and the account first, then commits the dates, then runs
 * the change. An unopened table ends the program, another failure leaves the dialog open, and
 * success accepts it.
 */
#include "gui/period/RateChangeU.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "core/conversions/DbUtil.h"
#include "core/period/PeriodOps.h"
#include "core/seams/AppLocale.h"
#include "core/seams/Clock.h"
#include "core/seams/Prompts.h"
#include "core/store/TableAccess.h"
#include "gui/period/PeriodWindows.h"
#include "gui/platform/DataFailures.h"
#include "gui/platform/DatePicker.h"
#include "gui/platform/NumberField.h"
#include "gui/platform/Platform.h"
#include "gui/platform/QtDates.h"
#include "gui/platform/TaskWindows.h"
#include "gui/records/RecordWindows.h"

namespace {

// The help topic that BitBtn1Click opens, both from the Help button and from the help shortcut.
constexpr int kHelpContext = 540;

}  // namespace

// Five places before the separator and four after give 5 + 1 + 4 = 10 characters, the same width
// as the "%10.4f" layout used for the rates.
QString TRateChange::RateMask() {
    return QString("!#####") + AppLocale().decimalSeparator + "9999;1;_";
}

TRateChange::TRateChange(DataStore& books, QWidget* parent) : QDialog(parent), books_(books) {
    setObjectName("TRateChange");
    setWindowTitle("Rate Change");
    auto named = [](QWidget* w, const char* name) { w->setObjectName(name); };

    Shape1 = new QFrame(this);
    named(Shape1, "Shape1");
    // The style rule is scoped by object name, so the border and rounded corners apply to the
    // frame and not to the labels inside it.
    Shape1->setStyleSheet("#Shape1 { border: 2px solid black; border-radius: 10px; }");
    Label6 = new QLabel(
        "This option is provided to update rate based expenses in the event of a retroactive "
        "change in the allowable rate (e.g., Distance based auto travel expenses).",
        Shape1);
    named(Label6, "Label6");
    Label7 = new QLabel(
        "The selected account must include only expenses that are based on the rate to be "
        "changed.",
        Shape1);
    named(Label7, "Label7");
    for (QLabel* l : {Label6, Label7}) l->setWordWrap(true);
    auto* frame = new QVBoxLayout(Shape1);
    frame->addWidget(Label6);
    frame->addWidget(Label7);

    ComboBox1 = new QComboBox(this);
    named(ComboBox1, "ComboBox1");
    ComboBox1->setMinimumContentsLength(30);
    MaskEdit1 = new MaskEdit(RateMask(), this);
    named(MaskEdit1, "MaskEdit1");
    MaskEdit2 = new MaskEdit(RateMask(), this);
    named(MaskEdit2, "MaskEdit2");
    for (MaskEdit* e : {MaskEdit1, MaskEdit2}) {
        // Each rate box is at least thirteen "0" digits wide, which is room for the ten-character
        // value.
        e->setMinimumWidth(e->fontMetrics().horizontalAdvance("0") * 13);
        // MaskEdit1KeyPress, MaskEdit2KeyPress
        SetUpNumberField(e, "%10.4f");
    }
    DateTimePicker1 = new DatePicker(this);
    named(DateTimePicker1, "DateTimePicker1");
    DateTimePicker2 = new DatePicker(this);
    named(DateTimePicker2, "DateTimePicker2");
    BtnApply = new QPushButton("Apply", this);
    named(BtnApply, "BtnApply");
    BtnCancel = new QPushButton("Cancel", this);
    named(BtnCancel, "BtnCancel");
    BitBtn1 = new QPushButton(QIcon(":/icons/help.svg"), "&Help", this);
    named(BitBtn1, "BitBtn1");
    // With auto-default off, no focused button becomes the default button that Return presses.
    for (QPushButton* b : {BtnApply, BtnCancel, BitBtn1}) b->setAutoDefault(false);

    auto label = [this](const char* text, QWidget* buddy) {
        auto* l = new QLabel(text, this);
        l->setBuddy(buddy);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return l;
    };
    auto* grid = new QGridLayout;
    grid->addWidget(label("Apply to Account:", ComboBox1), 0, 0);
    grid->addWidget(ComboBox1, 0, 1, 1, 3);
    grid->addWidget(label("Old Expense Rate:", MaskEdit1), 1, 0);
    grid->addWidget(MaskEdit1, 1, 1, Qt::AlignLeft);
    grid->addWidget(label("New Expense Rate:", MaskEdit2), 2, 0);
    grid->addWidget(MaskEdit2, 2, 1, Qt::AlignLeft);
    grid->addWidget(label("Apply to Expenses Dated from:", DateTimePicker1), 3, 0);
    grid->addWidget(DateTimePicker1, 3, 1, Qt::AlignLeft);
    grid->addWidget(label("Through:", DateTimePicker2), 3, 2);
    grid->addWidget(DateTimePicker2, 3, 3, Qt::AlignLeft);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Shape1);
    layout->addLayout(grid);
    layout->addLayout(ButtonRow({BtnApply, BtnCancel}, BitBtn1));
    SetTabOrder({ComboBox1, MaskEdit1, MaskEdit2, DateTimePicker1, DateTimePicker2, BtnApply,
                 BtnCancel, BitBtn1});

    DiscardTyping(ComboBox1);
    connect(BtnApply, &QPushButton::clicked, this, &TRateChange::BtnApplyClick);
    connect(BtnCancel, &QPushButton::clicked, this, &TRateChange::BtnCancelClick);
    connect(BitBtn1, &QPushButton::clicked, this, &TRateChange::BitBtn1Click);
    auto* help = new QShortcut(QKeySequence::HelpContents, this);
    connect(help, &QShortcut::activated, this, &TRateChange::BitBtn1Click);
}

void TRateChange::showEvent(QShowEvent* event) {
    FormShow();
    QDialog::showEvent(event);
}

void TRateChange::FormShow() {
    // Apply is enabled again on each showing, because an earlier showing with no accounts may have
    // disabled it.
    BtnApply->setEnabled(true);
    ComboBox1->clear();
    // The masks are set again on each showing, so a change of the locale's decimal separator takes
    // effect without rebuilding the dialog.
    MaskEdit1->setEditMask(RateMask());
    MaskEdit2->setEditMask(RateMask());
    // When the list cannot be filled, the user is told and Apply is disabled, but the rest of the
    // dialog is still set up.
    if (!FillChoiceBox(ComboBox1, books_.expenseAccounts().data, books_.expenseAccounts().AccNo,
                       books_.expenseAccounts().AcDesc, -1)) {
        ShowPrompt(PromptKind::Information,
                   "Expense Accounts must be defined before entering Expense Records", BtnOk);
        BtnApply->setEnabled(false);
    }
    // 1 in the "%10.4f" layout is ten characters wide with four decimals, "1.0000" padded on the
    // left.
    MaskEdit1->setText(FormatNumber("%10.4f", 1));
    // Both rates start out equal, so an unedited Apply scales by 1/1.
    MaskEdit2->setText(MaskEdit1->text());
    SetUpDatePicker(DateTimePicker1);
    SetUpDatePicker(DateTimePicker2);
    // The range starts on January 1 of CurrentYear, not at a fiscal-year start.
    DateTimePicker1->setDate(QDate(CurrentYear(), 1, 1));
    DateTimePicker2->setDate(DayToQDate(Today()));
    ComboBox1->setFocus();
}

void TRateChange::BtnApplyClick() {
    double oldRate = 0, newRate = 0;
    int account = 0;
    // The reads stop at the first failure, so any unreadable rate or a missing account choice
    // gives the one conversion warning. Rates are checked before the dates are committed.
    const bool read = TextToFloat(MaskEdit1->text(), &oldRate) &&
                      TextToFloat(MaskEdit2->text(), &newRate) && ChosenNumber(ComboBox1, &account);
    if (!read) {
        ShowPrompt(PromptKind::Warning, "Data Conversion Error. Please check values and try again",
                   BtnOk);
        return;
    }
    // A date the picker refuses has already been reported by the picker, so the click just ends.
    if (!DateTimePicker1->commit() || !DateTimePicker2->commit()) return;
    const double start = QDateToDay(DateTimePicker1->date());
    const double end = QDateToDay(DateTimePicker2->date());
    Result done = ApplyRateChange(books_, oldRate, newRate, account, start, end);
    if (!done) {
        // The books cannot go on without the expense table.
        if (!done.unopenedFile().isEmpty()) return EndOnDataFailure(done);
        // Other failures are warned about, and the dialog stays open so the values can be changed.
        ShowPrompt(PromptKind::Warning, done.message(), BtnOk);
        return;
    }
    accept();
}

void TRateChange::BtnCancelClick() {
    reject();
}

void TRateChange::BitBtn1Click() {
    Platform().showHelpTopic(kHelpContext);
}
