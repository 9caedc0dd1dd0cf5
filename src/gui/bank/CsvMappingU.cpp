/*
 * Lets the user say which columns of a CSV statement hold the date, description, amount and
 * balance, and how its dates and decimals are written. FormShow fills the sample grid and the
 * column choices from statement->csv, then shows the statement's current mapping through
 * showMapping. Each column combo keeps the column index as item data, with -1 for "(none)". OK
 * builds a mapping from the controls and reads a copy of the statement with it. Only when the
 * whole read succeeds does it replace the statement, keep the profile in memory under the given
 * name and save that memory in dataDir.
 */
#include "gui/bank/CsvMappingU.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "core/seams/Prompts.h"
#include "gui/bank/BankChoices.h"
#include "gui/platform/Platform.h"
#include "gui/platform/TaskWindows.h"
#include "gui/records/RecordWindows.h"

namespace {

// Enough of the file to recognise its columns by.
constexpr int kSampleRows = 5;

// A column by its header name; a file without a header row by its place.
QString ColumnName(const CsvTable& table, int column) {
    const QString name =
        column < table.header.size() ? table.header.at(column).trimmed() : QString();
    return name.isEmpty() ? "Column " + QString::number(column + 1) : name;
}

// Each item's data is the 0-based column index; noneFirst puts "(none)" with -1 ahead of the
// columns.
void FillColumnBox(QComboBox* box, const CsvTable& table, bool noneFirst) {
    box->clear();
    if (noneFirst) box->addItem("(none)", -1);
    for (int c = 0; c < table.columnCount; ++c) box->addItem(ColumnName(table, c), c);
}

// A column the box does not offer, such as -1 in a box without "(none)", falls back to "(none)"
// where the box has it, and otherwise to no selection at all.
void ChooseColumn(QComboBox* box, int column) {
    const int at = box->findData(column);
    box->setCurrentIndex(at >= 0 ? at : (box->findData(-1) >= 0 ? box->findData(-1) : -1));
}

// No selection reads as -1, the same as "(none)".
int ChosenColumn(const QComboBox* box) {
    return box->currentIndex() < 0 ? -1 : box->currentData().toInt();
}

// The sample date in each text shows its order; any value outside the three gives an empty text.
const char* OrderText(CsvDateOrder order) {
    switch (order) {
        case CsvDateOrder::DayFirst:
            return "Day first (31/12/2026)";
        case CsvDateOrder::MonthFirst:
            return "Month first (12/31/2026)";
        case CsvDateOrder::YearFirst:
            return "Year first (2026-12-31)";
    }
    return "";
}

}  // namespace

TCsvMapping::TCsvMapping(Statement* statement, BankMemory* memory, const QString& dataDir,
                         QWidget* parent)
    : QDialog(parent), statement_(statement), memory_(memory), dataDir_(dataDir) {
    setObjectName("TCsvMapping");
    setWindowTitle("Statement Columns");
    auto named = [](QWidget* w, const char* name) {
        w->setObjectName(name);
        return w;
    };
    SampleGrid = new QTableWidget(this);
    named(SampleGrid, "SampleGrid");
    SampleGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SampleGrid->setSelectionMode(QAbstractItemView::NoSelection);
    SampleGrid->verticalHeader()->setVisible(false);
    // Tall enough for kSampleRows rows plus three more lines of height.
    SampleGrid->setMinimumHeight(SampleGrid->fontMetrics().height() * (kSampleRows + 3));
    // Every combo here is made, named and given DiscardTyping in the same way.
    auto box = [&, this](const char* name) {
        auto* b = new QComboBox(this);
        named(b, name);
        DiscardTyping(b);
        return b;
    };
    DateBox = box("DateBox");
    DescriptionList = new QListWidget(this);
    named(DescriptionList, "DescriptionList");
    // The description columns are laid side by side and wrap, in at most four lines of height.
    DescriptionList->setFlow(QListView::LeftToRight);
    DescriptionList->setWrapping(true);
    DescriptionList->setMaximumHeight(DescriptionList->fontMetrics().height() * 4);
    AmountKindBox = box("AmountKindBox");
    // Each item keeps its enum value as an int, which showMapping finds with findData and
    // chosenMapping reads back with currentData.
    AmountKindBox->addItem("One column, money out negative", int(CsvAmountKind::Signed));
    AmountKindBox->addItem("Separate \"Money out\" and \"Money in\" columns",
                           int(CsvAmountKind::DebitCredit));
    AmountKindBox->addItem("An amount and a debit/credit column", int(CsvAmountKind::Indicator));
    AmountBox = box("AmountBox");
    MoneyOutBox = box("MoneyOutBox");
    MoneyInBox = box("MoneyInBox");
    IndicatorBox = box("IndicatorBox");
    BalanceBox = box("BalanceBox");
    DateOrderBox = box("DateOrderBox");
    for (CsvDateOrder o :
         {CsvDateOrder::DayFirst, CsvDateOrder::MonthFirst, CsvDateOrder::YearFirst})
        DateOrderBox->addItem(OrderText(o), int(o));
    DateWhy = new QLabel(this);
    named(DateWhy, "DateWhy");
    DateWhy->setWordWrap(true);
    DecimalBox = box("DecimalBox");
    // The mark is kept as a one-character string; chosenMapping takes its first character.
    DecimalBox->addItem("Point (1,234.56)", QString("."));
    DecimalBox->addItem("Comma (1.234,56)", QString(","));
    ProfileEdit = new QLineEdit(this);
    named(ProfileEdit, "ProfileEdit");
    ProfileEdit->setMaxLength(60);
    BtnOK = new QPushButton("OK", this);
    named(BtnOK, "BtnOK");
    BtnCancel = new QPushButton("Cancel", this);
    named(BtnCancel, "BtnCancel");
    BitBtn1 = BankHelpButton(this);
    for (QPushButton* b : {BtnOK, BtnCancel, BitBtn1}) b->setAutoDefault(false);

    auto* form = new QFormLayout;
    form->addRow("&Date:", DateBox);
    form->addRow("Descri&ption:", DescriptionList);
    form->addRow("Amo&unt:", AmountKindBox);
    form->addRow("Amount column:", AmountBox);
    form->addRow("Money out:", MoneyOutBox);
    form->addRow("Money in:", MoneyInBox);
    form->addRow("Debit/credit column:", IndicatorBox);
    form->addRow("&Balance:", BalanceBox);
    form->addRow("Date &order:", DateOrderBox);
    form->addRow(QString(), DateWhy);
    form->addRow("Decimal &mark:", DecimalBox);
    form->addRow("Profile &name:", ProfileEdit);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("The first rows of the statement:", this));
    layout->addWidget(SampleGrid, 1);
    layout->addLayout(form);
    layout->addLayout(ButtonRow({BtnOK, BtnCancel}, BitBtn1));
    SetTabOrder({SampleGrid, DateBox, DescriptionList, AmountKindBox, AmountBox, MoneyOutBox,
                 MoneyInBox, IndicatorBox, BalanceBox, DateOrderBox, DecimalBox, ProfileEdit, BtnOK,
                 BtnCancel, BitBtn1});

    // currentIndexChanged fires for changes made by the program too, so showMapping's
    // setCurrentIndex also updates which boxes are enabled.
    connect(AmountKindBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &TCsvMapping::amountKindChanged);
    connect(BtnOK, &QPushButton::clicked, this, &TCsvMapping::BtnOKClick);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TCsvMapping::FormShow() {
    const CsvTable& table = statement_->csv;
    // clear drops the previous showing's items, so the grid holds only this file's rows.
    SampleGrid->clear();
    SampleGrid->setColumnCount(table.columnCount);
    QStringList titles;
    for (int c = 0; c < table.columnCount; ++c) titles << ColumnName(table, c);
    SampleGrid->setHorizontalHeaderLabels(titles);
    // Shows at most kSampleRows rows, or fewer when the file is shorter.
    const int shown = std::min<int>(kSampleRows, int(table.rows.size()));
    SampleGrid->setRowCount(shown);
    for (int r = 0; r < shown; ++r) {
        const QStringList& fields = table.rows[size_t(r)].fields;
        // A row with fewer fields than columns leaves its remaining cells empty; fields beyond
        // columnCount are not shown.
        for (int c = 0; c < std::min(int(fields.size()), table.columnCount); ++c)
            SampleGrid->setItem(r, c, new QTableWidgetItem(fields.at(c)));
    }
    SampleGrid->resizeColumnsToContents();
    for (QComboBox* b : {DateBox, AmountBox, MoneyOutBox, MoneyInBox, IndicatorBox})
        FillColumnBox(b, table, false);
    FillColumnBox(BalanceBox, table, true);
    DescriptionList->clear();
    for (int c = 0; c < table.columnCount; ++c) {
        auto* item = new QListWidgetItem(ColumnName(table, c), DescriptionList);
        item->setData(Qt::UserRole, c);
        // Each item can be checked but not selected, so only its check state carries meaning.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    // This has to come after the boxes are filled, or findData finds no item to choose.
    showMapping(statement_->mapping);
    DateWhy->setText(statement_->dateNote);
    DateWhy->setVisible(!statement_->dateNote.isEmpty());
    // The profile's own name when the file was read by one; else the file's
    // name, which usually names the bank.
    ProfileEdit->setText(!statement_->profile.isEmpty()
                             ? statement_->profile
                             : QFileInfo(statement_->path).completeBaseName());
    DateBox->setFocus();
}

// Puts mapping m into every control; a value a box does not hold leaves that box with no choice.
void TCsvMapping::showMapping(const CsvMapping& m) {
    ChooseColumn(DateBox, m.dateColumn);
    for (int i = 0; i < DescriptionList->count(); ++i) {
        QListWidgetItem* item = DescriptionList->item(i);
        const int c = item->data(Qt::UserRole).toInt();
        // A column is checked when m lists it, whatever its place in that list.
        const bool used = std::find(m.descriptionColumns.begin(), m.descriptionColumns.end(), c) !=
                          m.descriptionColumns.end();
        item->setCheckState(used ? Qt::Checked : Qt::Unchecked);
    }
    AmountKindBox->setCurrentIndex(AmountKindBox->findData(int(m.amountKind)));
    ChooseColumn(AmountBox, m.amountColumn);
    ChooseColumn(MoneyOutBox, m.debitColumn);
    ChooseColumn(MoneyInBox, m.creditColumn);
    ChooseColumn(IndicatorBox, m.indicatorColumn);
    ChooseColumn(BalanceBox, m.balanceColumn);
    DateOrderBox->setCurrentIndex(DateOrderBox->findData(int(m.dateOrder)));
    DecimalBox->setCurrentIndex(DecimalBox->findData(QString(m.decimalMark)));
    // Called directly because setting an index the box already had emits no signal.
    amountKindChanged();
}

// Signed enables only the amount box, DebitCredit only money out and in, and Indicator the amount
// and indicator boxes; the balance box is never disabled.
void TCsvMapping::amountKindChanged() {
    const auto kind = CsvAmountKind(AmountKindBox->currentData().toInt());
    AmountBox->setEnabled(kind != CsvAmountKind::DebitCredit);
    MoneyOutBox->setEnabled(kind == CsvAmountKind::DebitCredit);
    MoneyInBox->setEnabled(kind == CsvAmountKind::DebitCredit);
    IndicatorBox->setEnabled(kind == CsvAmountKind::Indicator);
}

CsvMapping TCsvMapping::chosenMapping() const {
    // Fields that this window does not show carry over from the statement's current mapping.
    CsvMapping m = statement_->mapping;  // keeps what the guess saw of the dates
    m.dateColumn = ChosenColumn(DateBox);
    m.descriptionColumns.clear();
    // The checked columns come in list order, which is column order because FormShow added them
    // from 0 upward.
    for (int i = 0; i < DescriptionList->count(); ++i)
        if (DescriptionList->item(i)->checkState() == Qt::Checked)
            m.descriptionColumns.push_back(DescriptionList->item(i)->data(Qt::UserRole).toInt());
    m.amountKind = CsvAmountKind(AmountKindBox->currentData().toInt());
    // Columns of disabled boxes become -1; with DebitCredit, amountColumn is -1 whatever AmountBox
    // shows.
    m.amountColumn = m.amountKind == CsvAmountKind::DebitCredit ? -1 : ChosenColumn(AmountBox);
    m.debitColumn = m.amountKind == CsvAmountKind::DebitCredit ? ChosenColumn(MoneyOutBox) : -1;
    m.creditColumn = m.amountKind == CsvAmountKind::DebitCredit ? ChosenColumn(MoneyInBox) : -1;
    m.indicatorColumn = m.amountKind == CsvAmountKind::Indicator ? ChosenColumn(IndicatorBox) : -1;
    m.balanceColumn = ChosenColumn(BalanceBox);
    m.dateOrder = CsvDateOrder(DateOrderBox->currentData().toInt());
    m.decimalMark = DecimalBox->currentData().toString().at(0);
    return m;
}

void TCsvMapping::BtnOKClick() {
    const QString name = ProfileEdit->text().trimmed();
    // The name is checked first, before the file is read again with the new mapping.
    if (name.isEmpty()) {
        ShowPrompt(PromptKind::Information, "Give the bank's layout a profile name.", BtnOk);
        ProfileEdit->setFocus();
        return;
    }
    // The statement changes only when the whole file reads with the choice.
    const CsvMapping chosen = chosenMapping();
    Statement tried = *statement_;
    // The read runs on a copy, so a failure leaves the statement as it was and keeps the window
    // open with the refusal for the line that failed.
    RemapStatement(&tried, chosen);
    if (!tried.read.ok()) {
        ShowPrompt(PromptKind::Warning, RefusalText(tried.read.failedLine, tried.read.problem),
                   BtnOk);
        return;
    }
    tried.mapping = chosen;
    tried.profile = name;
    tried.dateNote.clear();  // the user has chosen the order
    *statement_ = tried;
    // The profile is kept under the given name and a key made from the CSV table, together with
    // the chosen mapping.
    memory_->keepProfile({name, CsvProfileKey(statement_->csv), chosen});
    // The statement is read all the same; only the next one asks again.
    if (Result saved = SaveBankMemory(dataDir_, *memory_); !saved)
        ShowPrompt(PromptKind::Warning,
                   "The profile could not be kept for the next statement:\n" + saved.message(),
                   BtnOk);
    accept();
}
