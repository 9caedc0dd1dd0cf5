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

// Makes one picture of a page: a tool button whose icon is the resource ":/icons/<icon>.svg" drawn
// at 48 by 48, with the caption under it and the hint as its tooltip. The objectName is the name
// passed in, which is how tests and the window's own lookups find it. Auto-raise keeps it flat
// until the mouse is over it, and the minimum size of 104 by 84 is the same for every picture on
// every page.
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

// The help button of a page: the help icon and "&Help", whose mnemonic makes Alt+H press it, under
// the objectName given ("BitBtn1", "BitBtn3", "BitBtn4" or "BitBtn5").
QPushButton* HelpButton(QWidget* parent, const char* name) {
    auto* b = new QPushButton(QIcon(":/icons/help.svg"), "&Help", parent);
    b->setObjectName(name);
    return b;
}

}  // namespace

// Builds the Income and Expenses page on a grid. Row 0 holds five pictures and row 1 holds three.
// Row 2 holds the default-folder list across columns 0 to 3, with the help button in column 4. The
// page is handed back for the tab widget; the pictures are kept in members so the handlers and
// tests can reach them.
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
    BtnBankImport = Picture(page, "BtnBankImport", "bankimport", "Bank Import",
                            "Import a bank statement (CSV, OFX or QIF) as income and expenses.");
    BtnRateChange = Picture(page, "BtnRateChange", "ratechange", "Rate Change",
                            "Adjust rate based expense amounts.");
    grid->addWidget(BtnIncome, 0, 0);
    grid->addWidget(BtnAccountI, 0, 1);
    grid->addWidget(BtnFolders, 0, 2);
    grid->addWidget(BtnAccountE, 0, 3);
    grid->addWidget(BtnExpense, 0, 4);
    grid->addWidget(BtnImport, 1, 0);
    grid->addWidget(BtnBankImport, 1, 1);
    grid->addWidget(BtnRateChange, 1, 2);
    auto* label = new QLabel("Default Folder", page);
    label->setObjectName("Label1");
    FolderCBox = new QComboBox(page);
    FolderCBox->setObjectName("FolderCBox");
    FolderCBox->setToolTip("Change to limit view to a single folder");
    FolderCBox->setMinimumContentsLength(30);
    // The main window's eventFilter sees the list's events before the list does.
    FolderCBox->installEventFilter(this);
    label->setBuddy(FolderCBox);
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(label);
    // A stretch of 1 gives the list all the row's spare width, so the label keeps only its own.
    folderRow->addWidget(FolderCBox, 1);
    grid->addLayout(folderRow, 2, 0, 1, 4);
    incomeHelpButton_ = HelpButton(page, "BitBtn1");
    grid->addWidget(incomeHelpButton_, 2, 4);
    // The empty row 3 takes the page's spare height, which keeps the pictures and the folder row
    // at the top.
    grid->setRowStretch(3, 1);

    connect(BtnIncome, &QToolButton::clicked, this, &TFormMain::BtnIncomeClick);
    connect(BtnExpense, &QToolButton::clicked, this, &TFormMain::BtnExpenseClick);
    connect(BtnAccountI, &QToolButton::clicked, this, &TFormMain::BtnAccountIClick);
    connect(BtnAccountE, &QToolButton::clicked, this, &TFormMain::BtnAccountEClick);
    connect(BtnFolders, &QToolButton::clicked, this, &TFormMain::BtnFoldersClick);
    connect(BtnImport, &QToolButton::clicked, this, &TFormMain::BtnImportClick);
    connect(BtnBankImport, &QToolButton::clicked, this, &TFormMain::BtnBankImportClick);
    connect(BtnRateChange, &QToolButton::clicked, this, &TFormMain::BtnRateChangeClick);
    // activated is emitted only for a choice the user makes, not for setCurrentIndex. So filling
    // the list again does not run FolderCBoxChange. That handler reads the folder number from the
    // first four characters of the entry: "  -1 - No Default" gives "  -1", which is -1.
    connect(FolderCBox, QOverload<int>::of(&QComboBox::activated), this,
            &TFormMain::FolderCBoxChange);
    connect(incomeHelpButton_, &QPushButton::clicked, this, [] { Platform().showHelpTopic(500); });
    return page;
}

// Builds the Report Generation page. Row 0 holds four pictures, and row 1 holds the GST Summary
// and Tax Return buttons. Row 2 holds the From and Through date pickers across four columns, row 3
// the help button in column 3, and row 4 stretches. Three of the pictures open pop-up menus rather
// than a report.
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
    BtnTaxRtn = new QPushButton("Tax Return", page);
    BtnTaxRtn->setObjectName("BtnTaxRtn");
    BtnTaxRtn->setToolTip("The boxes of a tax return form, filled from the books.");
    grid->addWidget(BtnTaxRtn, 1, 1);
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
    reportHelpButton_ = HelpButton(page, "BitBtn3");
    grid->addWidget(reportHelpButton_, 3, 3);
    grid->setRowStretch(4, 1);

    // The menus belong to the window rather than to the page, and are only ever shown with popup.
    // PopupMenu1 holds the expense reports, PopupMenu2 the income reports and PopupMenu3 the
    // profit reports.
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName("PopupMenu1");
    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName("PopupMenu2");
    PopupMenu3 = new QMenu(this);
    PopupMenu3->setObjectName("PopupMenu3");
    // One row per report entry: its menu, its text with a mnemonic, and the key ReportEntry gets.
    // "&Account Detail" and "&Chart of Accounts" appear in two menus; only the key tells them
    // apart, and it also becomes the action's objectName.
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
        // The key is copied into a QString that the lambda owns, so each action hands ReportEntry
        // its own key.
        QString which = e.which;
        connect(a, &QAction::triggered, this, [this, which] { ReportEntry(which); });
    }
    // At the mouse when it pressed the picture; under the picture when the
    // keyboard did.
    const auto popUp = [](QMenu* menu, QToolButton* picture) {
        // byMouse is true only while the cursor lies inside the picture. A picture pressed with
        // the space bar while the mouse is elsewhere opens its menu at the picture's bottom-left
        // corner, mapped to screen coordinates.
        const QPoint mouse = QCursor::pos();
        const bool byMouse = picture->rect().contains(picture->mapFromGlobal(mouse));
        menu->popup(byMouse ? mouse : picture->mapToGlobal(picture->rect().bottomLeft()));
    };
    // The lambdas capture this and popUp by value. The menus read the members when clicked, after
    // they have been made above.
    connect(BtnIncRpt, &QToolButton::clicked, this, [=] { popUp(PopupMenu2, BtnIncRpt); });
    connect(BtnExpRpt, &QToolButton::clicked, this, [=] { popUp(PopupMenu1, BtnExpRpt); });
    connect(BtnProfRpt, &QToolButton::clicked, this, [=] { popUp(PopupMenu3, BtnProfRpt); });
    connect(BtnGLRpt, &QToolButton::clicked, this, &TFormMain::BtnGLRptClick);
    connect(BtnGSTSRpt, &QPushButton::clicked, this, &TFormMain::BtnGSTSRptClick);
    connect(BtnTaxRtn, &QPushButton::clicked, this, &TFormMain::BtnTaxRtnClick);
    // Each picker calls its handler on every date change and once more when editing ends. A typed
    // date that the user then leaves therefore runs the handler at least twice.
    connect(DateTimePicker1, &DatePicker::dateChanged, this, &TFormMain::DateTimePicker1Change);
    connect(DateTimePicker2, &DatePicker::dateChanged, this, &TFormMain::DateTimePicker2Change);
    connect(DateTimePicker1, &DatePicker::editingFinished, this, &TFormMain::DateTimePicker1Change);
    connect(DateTimePicker2, &DatePicker::editingFinished, this, &TFormMain::DateTimePicker2Change);
    connect(reportHelpButton_, &QPushButton::clicked, this, [] { Platform().showHelpTopic(600); });
    return page;
}

// Builds the Program Setup page on one grid. Rows 0 and 1 hold the font and page-setup buttons,
// each with a read-only text across three columns. Rows 2 to 5 hold the fiscal-year box, with the
// tax name and rate in rows 3 and 4 of columns 2 and 3. Row 6 holds the lock of filed periods, row
// 7 the help button, and row 8 stretches.
QWidget* TFormMain::buildSetupPage() {
    auto* page = new QWidget(this);
    page->setObjectName("TabSetup");
    auto* grid = new QGridLayout(page);
    BtnFont = new QPushButton("Report Font", page);
    BtnFont->setObjectName("BtnFont");
    BtnFont->setToolTip("Change font used in reports.");
    reportFontText_ = new QLineEdit(page);
    reportFontText_->setObjectName("Edit1");
    // The text only shows what the font and page-setup windows chose; the user changes it through
    // the buttons, not by typing.
    reportFontText_->setReadOnly(true);
    BtnPSetup = new QPushButton("Page Setup", page);
    BtnPSetup->setObjectName("BtnPSetup");
    BtnPSetup->setToolTip("Change page layout/printer.");
    printerText_ = new QLineEdit(page);
    printerText_->setObjectName("Edit2");
    printerText_->setReadOnly(true);
    grid->addWidget(BtnFont, 0, 0);
    grid->addWidget(reportFontText_, 0, 1, 1, 3);
    grid->addWidget(BtnPSetup, 1, 0);
    grid->addWidget(printerText_, 1, 1, 1, 3);

    // The fiscal-year box frames its two rows of the page's grid, so that
    // the tax rows beside it line up with them.
    fiscalYearGroup_ = new QGroupBox("  Fiscal Year Setup  ", page);
    // The box is a sibling of the fields it frames, not their parent. Because it is made before
    // them, they are stacked above it and stay visible and clickable.
    fiscalYearGroup_->setObjectName("GroupBox1");
    fiscalMonthEdit_ = new MaskEdit("!99;1;_", page);
    fiscalMonthEdit_->setObjectName("MaskEdit3");
    fiscalDayEdit_ = new MaskEdit("!99;1;_", page);
    fiscalDayEdit_->setObjectName("MaskEdit4");
    for (MaskEdit* e : {fiscalMonthEdit_, fiscalDayEdit_})
        e->setFixedWidth(e->fontMetrics().horizontalAdvance("000") + 16);
    auto* month = new QLabel("Start Month:", page);
    auto* day = new QLabel("Start Day:", page);
    month->setBuddy(fiscalMonthEdit_);
    day->setBuddy(fiscalDayEdit_);
    // Twice the style's left layout margin. It indents the two labels inside the box's frame and
    // is the height of the row kept for the frame's bottom edge.
    const int inset = 2 * style()->pixelMetric(QStyle::PM_LayoutLeftMargin);
    month->setContentsMargins(inset, 0, 0, 0);
    day->setContentsMargins(inset, 0, 0, 0);
    // The box spans rows 2 to 5 and columns 0 and 1. The month and day rows sit inside it, and
    // rows 2 and 5 are sized below for its title and its bottom frame.
    grid->addWidget(fiscalYearGroup_, 2, 0, 4, 2);
    grid->addWidget(month, 3, 0);
    grid->addWidget(fiscalMonthEdit_, 3, 1, Qt::AlignLeft);
    grid->addWidget(day, 4, 0);
    grid->addWidget(fiscalDayEdit_, 4, 1, Qt::AlignLeft);
    // Room for the box's title above the rows and its frame below them.
    grid->setRowMinimumHeight(2, fiscalYearGroup_->fontMetrics().height());
    grid->setRowMinimumHeight(5, inset);

    auto* taxLabel = new QLabel("Tax String", page);
    taxNameEdit_ = new QLineEdit(page);
    taxNameEdit_->setObjectName("Edit3");
    // The tax name takes at most 59 characters.
    taxNameEdit_->setMaxLength(59);
    taxLabel->setBuddy(taxNameEdit_);
    taxRateLabel_ = new QLabel("GST Rate", page);
    taxRateLabel_->setObjectName("Label6");
    taxRateEdit_ = new MaskEdit(page);
    taxRateEdit_->setObjectName("MaskEdit5");
    taxRateLabel_->setBuddy(taxRateEdit_);
    percentLabel_ = new QLabel("Percent", page);
    percentLabel_->setObjectName("Label7");
    grid->addWidget(taxLabel, 3, 2);
    grid->addWidget(taxNameEdit_, 3, 3);
    grid->addWidget(taxRateLabel_, 4, 2);
    auto* rateRow = new QHBoxLayout;
    rateRow->addWidget(taxRateEdit_);
    rateRow->addWidget(percentLabel_);
    rateRow->addStretch(1);
    grid->addLayout(rateRow, 4, 3);
    // The lock of filed periods, kept in the folder's own settings file.
    lockCheckBox_ = new QCheckBox("Lock records up to:", page);
    lockCheckBox_->setObjectName("CheckBox1");
    lockCheckBox_->setToolTip("Refuse changes to records dated on or before this date.");
    lockDatePicker_ = new DatePicker(page);
    lockDatePicker_->setObjectName("DateTimePicker3");
    lockDatePicker_->setCalendarPopup(true);
    grid->addWidget(lockCheckBox_, 6, 0);
    grid->addWidget(lockDatePicker_, 6, 1, Qt::AlignLeft);
    setupHelpButton_ = HelpButton(page, "BitBtn4");
    grid->addWidget(setupHelpButton_, 7, 3, Qt::AlignRight);
    grid->setRowStretch(8, 1);

    connect(BtnFont, &QPushButton::clicked, this, &TFormMain::BtnFontClick);
    connect(BtnPSetup, &QPushButton::clicked, this, &TFormMain::BtnPSetupClick);
    connect(fiscalMonthEdit_, &MaskEdit::editingLeft, this, &TFormMain::MaskEdit3Exit);
    connect(fiscalDayEdit_, &MaskEdit::editingLeft, this, &TFormMain::MaskEdit4Exit);
    connect(taxNameEdit_, &QLineEdit::editingFinished, this, &TFormMain::Edit3Exit);
    // clicked is emitted only by the user, not by setChecked. So showing the lock from the
    // settings does not save it again through CheckBox1Click.
    connect(lockCheckBox_, &QCheckBox::clicked, this, &TFormMain::CheckBox1Click);
    connect(lockDatePicker_, &DatePicker::editingFinished, this, &TFormMain::DateTimePicker3Exit);
    // A date chosen from the calendar, or set while the field has no keyboard
    // focus, counts at once; a date being typed counts when the field is left.
    connect(lockDatePicker_, &DatePicker::dateChanged, this, [this] {
        if (!lockDatePicker_->hasFocus()) DateTimePicker3Exit();
    });
    connect(taxRateEdit_, &MaskEdit::editingLeft, this, &TFormMain::MaskEdit5Exit);
    // colourRate runs for the rate field each time the number field calls back.
    SetUpNumberField(taxRateEdit_, "%7.4f", [this](MaskEdit&) { colourRate(); });
    connect(setupHelpButton_, &QPushButton::clicked, this, [] { Platform().showHelpTopic(300); });
    return page;
}

// Builds the File Maintenance page. Rows 0 and 1 hold eight pictures, four per row, row 2 holds
// Export for Accountant, row 3 the help button in column 3, and row 4 stretches.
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
    BtnAccountantExport =
        Picture(page, "BtnAccountantExport", "accountantexport", "Export for Accountant",
                "The period's records, accounts and folders for a spreadsheet");
    grid->addWidget(BtnAccountantExport, 2, 0);
    maintenanceHelpButton_ = HelpButton(page, "BitBtn5");
    grid->addWidget(maintenanceHelpButton_, 3, 3);
    grid->setRowStretch(4, 1);
    // Backup, Restore and Undo are handled in MainWindowBackup.cpp. Each asks its own questions
    // before it changes any file.
    connect(BtnBackup, &QToolButton::clicked, this, &TFormMain::BtnBackupClick);
    connect(BtnRestore, &QToolButton::clicked, this, &TFormMain::BtnRestoreClick);
    connect(BtnArchive, &QToolButton::clicked, this, &TFormMain::BtnArchiveClick);
    connect(BtnDeArchive, &QToolButton::clicked, this, &TFormMain::BtnDeArchiveClick);
    connect(BtnReIndex, &QToolButton::clicked, this, &TFormMain::BtnReIndexClick);
    connect(BtnPack, &QToolButton::clicked, this, &TFormMain::BtnPackClick);
    connect(BtnEraseData, &QToolButton::clicked, this, &TFormMain::BtnEraseDataClick);
    connect(BtnUndo, &QToolButton::clicked, this, &TFormMain::BtnUndoClick);
    connect(BtnAccountantExport, &QToolButton::clicked, this, &TFormMain::BtnAccountantExportClick);
    // Each page opens its own help topic: 500 for Income and Expenses, 600 for Reports, 300 for
    // Setup and 400 for File Maintenance.
    connect(maintenanceHelpButton_, &QPushButton::clicked, this,
            [] { Platform().showHelpTopic(400); });
    return page;
}
