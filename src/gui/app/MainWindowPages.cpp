// The main window's four pages: their pictures, fields and help buttons,
// each connected to its handler.
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

#include "gui/app/MainU.h"
#include "gui/platform/DatePicker.h"
#include "gui/platform/MaskEdit.h"
#include "gui/platform/NumberField.h"
#include "gui/platform/Platform.h"

namespace {

QToolButton* Picture(QWidget* parent, const char* name, const char* icon, const QString& caption,
                     const QString& hint) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setIcon(QIcon(QString(":/icons/%1.svg").arg(icon)));
    b->setIconSize(QSize(48, 48));
    b->setText(caption);
    b->setToolTip(hint);
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setAutoRaise(true);
    b->setMinimumSize(104, 84);
    return b;
}

QPushButton* HelpButton(QWidget* parent, const char* name) {
    auto* b = new QPushButton(QIcon(":/icons/help.svg"), "&Help", parent);
    b->setObjectName(name);
    return b;
}

}  // namespace

QWidget* TFormMain::buildIncomePage() {
    auto* page = new QWidget(this);
    page->setObjectName("TabIncome");
    auto* grid = new QGridLayout(page);
    BtnIncome = Picture(page, "BtnIncome", "income", "Income", "Add, Edit or Delete Income");
    BtnAccountI = Picture(page, "BtnAccountI", "incomeaccounts", "Income Accounts",
                          "Setup Income Accounts (classifications)");
    BtnFolders =
        Picture(page, "BtnFolders", "folders", "Folders", "Setup Folders (Income/Expense Groups)");
    BtnAccountE = Picture(page, "BtnAccountE", "expenseaccounts", "Expense Accounts",
                          "Setup Expense Accounts (Classifications)");
    BtnExpense = Picture(page, "BtnExpense", "expense", "Expenses", "Add, Edit or Delete Expenses");
    BtnImport = Picture(page, "BtnImport", "import", "Import",
                        "Import Income Data from Quorvin's Pelvo or Marrek program.");
    BtnRateChange = Picture(page, "BtnRateChange", "ratechange", "Rate Change",
                            "Adjust rate based expense amounts.");
    grid->addWidget(BtnIncome, 0, 0);
    grid->addWidget(BtnAccountI, 0, 1);
    grid->addWidget(BtnFolders, 0, 2);
    grid->addWidget(BtnAccountE, 0, 3);
    grid->addWidget(BtnExpense, 0, 4);
    grid->addWidget(BtnImport, 1, 0);
    grid->addWidget(BtnRateChange, 1, 1);
    auto* label = new QLabel("Default Folder", page);
    label->setObjectName("Label1");
    FolderCBox = new QComboBox(page);
    FolderCBox->setObjectName("FolderCBox");
    FolderCBox->setToolTip("Change to limit view to a single folder");
    FolderCBox->setMinimumContentsLength(30);
    FolderCBox->installEventFilter(this);
    label->setBuddy(FolderCBox);
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(label);
    folderRow->addWidget(FolderCBox, 1);
    grid->addLayout(folderRow, 2, 0, 1, 4);
    BitBtn1 = HelpButton(page, "BitBtn1");
    grid->addWidget(BitBtn1, 2, 4);
    grid->setRowStretch(3, 1);

    connect(BtnIncome, &QToolButton::clicked, this, &TFormMain::BtnIncomeClick);
    connect(BtnExpense, &QToolButton::clicked, this, &TFormMain::BtnExpenseClick);
    connect(BtnAccountI, &QToolButton::clicked, this, &TFormMain::BtnAccountIClick);
    connect(BtnAccountE, &QToolButton::clicked, this, &TFormMain::BtnAccountEClick);
    connect(BtnFolders, &QToolButton::clicked, this, &TFormMain::BtnFoldersClick);
    connect(BtnImport, &QToolButton::clicked, this, &TFormMain::BtnImportClick);
    connect(BtnRateChange, &QToolButton::clicked, this, &TFormMain::BtnRateChangeClick);
    connect(FolderCBox, QOverload<int>::of(&QComboBox::activated), this,
            &TFormMain::FolderCBoxChange);
    connect(BitBtn1, &QPushButton::clicked, this, [] { Platform().showHelpTopic(500); });
    return page;
}

QWidget* TFormMain::buildReportPage() {
    auto* page = new QWidget(this);
    page->setObjectName("TabReports");
    auto* grid = new QGridLayout(page);
    BtnIncRpt = Picture(page, "BtnIncRpt", "incomereport", "Income Reports", "Income reports");
    BtnProfRpt = Picture(page, "BtnProfRpt", "profitreport", "Profit Reports", "Profit reports");
    BtnGLRpt = Picture(page, "BtnGLRpt", "glreport", "General Ledger", "General ledger report");
    BtnExpRpt = Picture(page, "BtnExpRpt", "expensereport", "Expense Reports", "Expense reports");
    grid->addWidget(BtnIncRpt, 0, 0);
    grid->addWidget(BtnProfRpt, 0, 1);
    grid->addWidget(BtnGLRpt, 0, 2);
    grid->addWidget(BtnExpRpt, 0, 3);
    BtnGSTSRpt = new QPushButton("GST Summary", page);
    BtnGSTSRpt->setObjectName("BtnGSTSRpt");
    grid->addWidget(BtnGSTSRpt, 1, 0);
    auto* from = new QLabel("Report From:", page);
    DateTimePicker1 = new DatePicker(page);
    DateTimePicker1->setObjectName("DateTimePicker1");
    DateTimePicker1->setCalendarPopup(true);
    auto* through = new QLabel("Through:", page);
    DateTimePicker2 = new DatePicker(page);
    DateTimePicker2->setObjectName("DateTimePicker2");
    DateTimePicker2->setCalendarPopup(true);
    from->setBuddy(DateTimePicker1);
    through->setBuddy(DateTimePicker2);
    auto* period = new QHBoxLayout;
    period->addWidget(from);
    period->addWidget(DateTimePicker1);
    period->addSpacing(16);
    period->addWidget(through);
    period->addWidget(DateTimePicker2);
    period->addStretch(1);
    grid->addLayout(period, 2, 0, 1, 4);
    BitBtn3 = HelpButton(page, "BitBtn3");
    grid->addWidget(BitBtn3, 3, 3);
    grid->setRowStretch(4, 1);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName("PopupMenu1");
    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName("PopupMenu2");
    PopupMenu3 = new QMenu(this);
    PopupMenu3->setObjectName("PopupMenu3");
    struct Entry {
        QMenu* menu;
        const char* text;
        const char* which;
    } entries[] = {
        {PopupMenu1, "Expense &Summary", "ExpenseSummary"},
        {PopupMenu1, "Expense &Detail", "ExpenseDetail"},
        {PopupMenu1, "&Account Detail", "ExpenseAccountDetail"},
        {PopupMenu1, "&Chart of Accounts", "ExpenseChart"},
        {PopupMenu2, "Income &Summary", "IncomeSummary"},
        {PopupMenu2, "Income &Detail", "IncomeDetail"},
        {PopupMenu2, "&Account Detail", "IncomeAccountDetail"},
        {PopupMenu2, "&Chart of Accounts", "IncomeChart"},
        {PopupMenu3, "&Weekly Profit", "WeeklyProfit"},
        {PopupMenu3, "&Monthly Profit", "MonthlyProfit"},
    };
    for (const Entry& e : entries) {
        QAction* a = e.menu->addAction(e.text);
        a->setObjectName(e.which);
        QString which = e.which;
        connect(a, &QAction::triggered, this, [this, which] { ReportEntry(which); });
    }
    // At the mouse when it pressed the picture; under the picture when the
    // keyboard did.
    const auto popUp = [](QMenu* menu, QToolButton* picture) {
        const QPoint mouse = QCursor::pos();
        const bool byMouse = picture->rect().contains(picture->mapFromGlobal(mouse));
        menu->popup(byMouse ? mouse : picture->mapToGlobal(picture->rect().bottomLeft()));
    };
    connect(BtnIncRpt, &QToolButton::clicked, this, [=] { popUp(PopupMenu2, BtnIncRpt); });
    connect(BtnExpRpt, &QToolButton::clicked, this, [=] { popUp(PopupMenu1, BtnExpRpt); });
    connect(BtnProfRpt, &QToolButton::clicked, this, [=] { popUp(PopupMenu3, BtnProfRpt); });
    connect(BtnGLRpt, &QToolButton::clicked, this, &TFormMain::BtnGLRptClick);
    connect(BtnGSTSRpt, &QPushButton::clicked, this, &TFormMain::BtnGSTSRptClick);
    connect(DateTimePicker1, &DatePicker::dateChanged, this, &TFormMain::DateTimePicker1Change);
    connect(DateTimePicker2, &DatePicker::dateChanged, this, &TFormMain::DateTimePicker2Change);
    connect(DateTimePicker1, &DatePicker::editingFinished, this, &TFormMain::DateTimePicker1Change);
    connect(DateTimePicker2, &DatePicker::editingFinished, this, &TFormMain::DateTimePicker2Change);
    connect(BitBtn3, &QPushButton::clicked, this, [] { Platform().showHelpTopic(600); });
    return page;
}

QWidget* TFormMain::buildSetupPage() {
    auto* page = new QWidget(this);
    page->setObjectName("TabSetup");
    auto* grid = new QGridLayout(page);
    BtnFont = new QPushButton("Report Font", page);
    BtnFont->setObjectName("BtnFont");
    BtnFont->setToolTip("Change font used in reports.");
    Edit1 = new QLineEdit(page);
    Edit1->setObjectName("Edit1");
    Edit1->setReadOnly(true);
    BtnPSetup = new QPushButton("Page Setup", page);
    BtnPSetup->setObjectName("BtnPSetup");
    BtnPSetup->setToolTip("Change page layout/printer.");
    Edit2 = new QLineEdit(page);
    Edit2->setObjectName("Edit2");
    Edit2->setReadOnly(true);
    grid->addWidget(BtnFont, 0, 0);
    grid->addWidget(Edit1, 0, 1, 1, 3);
    grid->addWidget(BtnPSetup, 1, 0);
    grid->addWidget(Edit2, 1, 1, 1, 3);

    // The fiscal-year box frames its two rows of the page's grid, so that
    // the tax rows beside it line up with them.
    GroupBox1 = new QGroupBox("  Fiscal Year Setup  ", page);
    GroupBox1->setObjectName("GroupBox1");
    MaskEdit3 = new MaskEdit("!99;1;_", page);
    MaskEdit3->setObjectName("MaskEdit3");
    MaskEdit4 = new MaskEdit("!99;1;_", page);
    MaskEdit4->setObjectName("MaskEdit4");
    for (MaskEdit* e : {MaskEdit3, MaskEdit4})
        e->setFixedWidth(e->fontMetrics().horizontalAdvance("000") + 16);
    auto* month = new QLabel("Start Month:", page);
    auto* day = new QLabel("Start Day:", page);
    month->setBuddy(MaskEdit3);
    day->setBuddy(MaskEdit4);
    const int inset = 2 * style()->pixelMetric(QStyle::PM_LayoutLeftMargin);
    month->setContentsMargins(inset, 0, 0, 0);
    day->setContentsMargins(inset, 0, 0, 0);
    grid->addWidget(GroupBox1, 2, 0, 4, 2);
    grid->addWidget(month, 3, 0);
    grid->addWidget(MaskEdit3, 3, 1, Qt::AlignLeft);
    grid->addWidget(day, 4, 0);
    grid->addWidget(MaskEdit4, 4, 1, Qt::AlignLeft);
    // Room for the box's title above the rows and its frame below them.
    grid->setRowMinimumHeight(2, GroupBox1->fontMetrics().height());
    grid->setRowMinimumHeight(5, inset);

    auto* taxLabel = new QLabel("Tax String", page);
    Edit3 = new QLineEdit(page);
    Edit3->setObjectName("Edit3");
    Edit3->setMaxLength(59);
    taxLabel->setBuddy(Edit3);
    Label6 = new QLabel("GST Rate", page);
    Label6->setObjectName("Label6");
    MaskEdit5 = new MaskEdit(page);
    MaskEdit5->setObjectName("MaskEdit5");
    Label6->setBuddy(MaskEdit5);
    Label7 = new QLabel("Percent", page);
    Label7->setObjectName("Label7");
    grid->addWidget(taxLabel, 3, 2);
    grid->addWidget(Edit3, 3, 3);
    grid->addWidget(Label6, 4, 2);
    auto* rateRow = new QHBoxLayout;
    rateRow->addWidget(MaskEdit5);
    rateRow->addWidget(Label7);
    rateRow->addStretch(1);
    grid->addLayout(rateRow, 4, 3);
    // The lock of filed periods, kept in the folder's own settings file.
    CheckBox1 = new QCheckBox("Lock records up to:", page);
    CheckBox1->setObjectName("CheckBox1");
    CheckBox1->setToolTip("Refuse changes to records dated on or before this date.");
    DateTimePicker3 = new DatePicker(page);
    DateTimePicker3->setObjectName("DateTimePicker3");
    DateTimePicker3->setCalendarPopup(true);
    grid->addWidget(CheckBox1, 6, 0);
    grid->addWidget(DateTimePicker3, 6, 1, Qt::AlignLeft);
    BitBtn4 = HelpButton(page, "BitBtn4");
    grid->addWidget(BitBtn4, 7, 3, Qt::AlignRight);
    grid->setRowStretch(8, 1);

    connect(BtnFont, &QPushButton::clicked, this, &TFormMain::BtnFontClick);
    connect(BtnPSetup, &QPushButton::clicked, this, &TFormMain::BtnPSetupClick);
    connect(MaskEdit3, &MaskEdit::editingLeft, this, &TFormMain::MaskEdit3Exit);
    connect(MaskEdit4, &MaskEdit::editingLeft, this, &TFormMain::MaskEdit4Exit);
    connect(Edit3, &QLineEdit::editingFinished, this, &TFormMain::Edit3Exit);
    connect(CheckBox1, &QCheckBox::clicked, this, &TFormMain::CheckBox1Click);
    connect(DateTimePicker3, &DatePicker::editingFinished, this, &TFormMain::DateTimePicker3Exit);
    // A date chosen from the calendar, or set while the field has no keyboard
    // focus, counts at once; a date being typed counts when the field is left.
    connect(DateTimePicker3, &DatePicker::dateChanged, this, [this] {
        if (!DateTimePicker3->hasFocus()) DateTimePicker3Exit();
    });
    connect(MaskEdit5, &MaskEdit::editingLeft, this, &TFormMain::MaskEdit5Exit);
    SetUpNumberField(MaskEdit5, "%7.4f", [this](MaskEdit&) { colourRate(); });
    connect(BitBtn4, &QPushButton::clicked, this, [] { Platform().showHelpTopic(300); });
    return page;
}

QWidget* TFormMain::buildMaintenancePage() {
    auto* page = new QWidget(this);
    page->setObjectName("TabMaintenance");
    auto* grid = new QGridLayout(page);
    BtnBackup = Picture(page, "BtnBackup", "backup", "Backup", "Backup Data Files");
    BtnRestore = Picture(page, "BtnRestore", "restore", "Restore", "Restore Data from Backup");
    BtnArchive = Picture(page, "BtnArchive", "archive", "Archive", "Archive Old Data Records");
    BtnDeArchive = Picture(page, "BtnDeArchive", "dearchive", "De-archive",
                           "Restore data records from Archive");
    BtnReIndex = Picture(page, "BtnReIndex", "reindex", "Rebuild Indexes", "Rebuild Index Files");
    BtnPack = Picture(page, "BtnPack", "pack", "Pack", "Physically remove deleted records.");
    BtnEraseData =
        Picture(page, "BtnEraseData", "erase", "Erase Data", "Use to clear sample data.");
    BtnUndo =
        Picture(page, "BtnUndo", "undo", "Undo Last Operation",
                "Undo the last merge, delete, import, rate change, archive, erase or restore");
    grid->addWidget(BtnBackup, 0, 0);
    grid->addWidget(BtnRestore, 0, 1);
    grid->addWidget(BtnArchive, 0, 2);
    grid->addWidget(BtnDeArchive, 0, 3);
    grid->addWidget(BtnReIndex, 1, 0);
    grid->addWidget(BtnPack, 1, 1);
    grid->addWidget(BtnEraseData, 1, 2);
    grid->addWidget(BtnUndo, 1, 3);
    BitBtn5 = HelpButton(page, "BitBtn5");
    grid->addWidget(BitBtn5, 2, 3);
    grid->setRowStretch(3, 1);
    connect(BtnBackup, &QToolButton::clicked, this, &TFormMain::BtnBackupClick);
    connect(BtnRestore, &QToolButton::clicked, this, &TFormMain::BtnRestoreClick);
    connect(BtnArchive, &QToolButton::clicked, this, &TFormMain::BtnArchiveClick);
    connect(BtnDeArchive, &QToolButton::clicked, this, &TFormMain::BtnDeArchiveClick);
    connect(BtnReIndex, &QToolButton::clicked, this, &TFormMain::BtnReIndexClick);
    connect(BtnPack, &QToolButton::clicked, this, &TFormMain::BtnPackClick);
    connect(BtnEraseData, &QToolButton::clicked, this, &TFormMain::BtnEraseDataClick);
    connect(BtnUndo, &QToolButton::clicked, this, &TFormMain::BtnUndoClick);
    connect(BitBtn5, &QPushButton::clicked, this, [] { Platform().showHelpTopic(400); });
    return page;
}
