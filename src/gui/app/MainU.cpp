#include "app/MainU.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/AboutU.h"
#include "app/BooksFolder.h"
#include "app/MainState.h"
#include "data/AppLocale.h"
#include "data/Backup.h"
#include "data/BulkChange.h"
#include "data/Clock.h"
#include "data/DataStore.h"
#include "data/DbUtil.h"
#include "data/FolderSettings.h"
#include "data/Maintenance.h"
#include "data/PastCount.h"
#include "data/Prompts.h"
#include "data/RestorePoints.h"
#include "data/Settings.h"
#include "data/SharedState.h"
#include "data/dbFiles.h"
#include "period/PeriodOps.h"
#include "platform/DataFailures.h"
#include "platform/DatePicker.h"
#include "platform/MaskEdit.h"
#include "platform/NumberField.h"
#include "platform/Platform.h"
#include "platform/QtDates.h"
#include "reports/RptUtil.h"
#include "xbase/FileSystem.h"

TFormMain* FormMain = nullptr;

namespace {

// Month lengths for the fiscal-year start: February always has 28 days.
int FiscalMonthLength(int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return (month >= 1 && month <= 12) ? days[month - 1] : 0;
}

// The whole number in a field's text, as the setup fields read it; a text
// that is no number is reported as the platform reports it.
bool WholeNumber(const QString& text, int* value) {
    QString t = text.trimmed();
    bool ok = false;
    int v = t.toInt(&ok);
    if (!ok) {
        ShowPrompt(PromptKind::Error, QString("'%1' is not a valid integer value.").arg(t), BtnOk);
        return false;
    }
    *value = v;
    return true;
}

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

bool DataFilesPresent() {
    xbase::FileSystem* fs = xbase::defaultFileSystem();
    const std::string dir = QDir::currentPath().toStdString();
    for (const TableSchema& t : AllTables())
        if (!fs->exists(xbase::findFileNoCase(fs, dir, std::string(t.alias) + ".dbf")))
            return false;
    return true;
}

}  // namespace

// ---- Progress panel -----------------------------------------------------------

ProgressPanel::ProgressPanel(QWidget* parent) : QWidget(parent) {
    setObjectName("ProgressPanel");
    setFixedWidth(110);
    setMinimumHeight(18);
    // Out of sight until work is under way; its place stays, so that the
    // status text does not move when it comes and goes.
    QSizePolicy policy = sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    setSizePolicy(policy);
    hide();
}

void ProgressPanel::resizeEvent(QResizeEvent* event) {
    QPixmap next(size());
    next.fill(palette().color(QPalette::Window));
    if (!canvas_.isNull()) {
        QPainter p(&next);
        p.drawPixmap(0, 0, canvas_);
    }
    canvas_ = next;
    QWidget::resizeEvent(event);
}

void ProgressPanel::setProgress(int percent) {
    if (canvas_.size() != size()) {
        canvas_ = QPixmap(size());
        canvas_.fill(palette().color(QPalette::Window));
    }
    progress_ = percent;
    QPainter p(&canvas_);
    // The bar runs from x = 5, p pixels long, from y = 3 to the bar's height - 1.
    if (percent > 0) {
        p.fillRect(QRect(QPoint(5, 3), QPoint(5 + percent - 1, height() - 2)), Qt::blue);
    } else {
        p.fillRect(QRect(QPoint(5, 3), QPoint(104, height() - 2)), QColor(192, 192, 192));
    }
    p.end();
    repaint();
}

void ProgressPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawPixmap(0, 0, canvas_);
}

// ---- Main window ----------------------------------------------------------------

TFormMain::TFormMain(QWidget* parent) : QMainWindow(parent) {
    FormMain = this;
    setObjectName("TFormMain");
    setWindowTitle("Tallywick");
    setWindowIcon(QIcon(":/icons/app.svg"));
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName("PageControl1");
    qApp->installEventFilter(this);
    PageControl1->addTab(buildIncomePage(), "Income and Expenses");
    PageControl1->addTab(buildReportPage(), "Report Generation");
    PageControl1->addTab(buildSetupPage(), "Program Setup");
    PageControl1->addTab(buildMaintenancePage(), "File Maintenance");
    setCentralWidget(PageControl1);
    buildMenus();

    ProgressBar = new ProgressPanel(this);
    StatusText = new QLabel(this);
    StatusText->setObjectName("StatusText");
    statusBar()->setObjectName("StatusBar1");
    statusBar()->addWidget(ProgressBar);
    statusBar()->addWidget(StatusText, 1);
    statusBar()->setSizeGripEnabled(false);

    auto* help = new QShortcut(QKeySequence::HelpContents, this);
    connect(help, &QShortcut::activated, this, [] { Platform().showHelpTopic(10); });

    AboutForm = new TAboutForm(this);
    SetStatusSink(this);
    // Every page's tab and all of each page in view, whatever the font.
    PageControl1->setUsesScrollButtons(false);
    PageControl1->setElideMode(Qt::ElideNone);
    resize(sizeHint().expandedTo(QSize(640, 420)));
}

TFormMain::~TFormMain() {
    SetStatusSink(nullptr);
    if (FormMain == this) FormMain = nullptr;
}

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

void TFormMain::buildMenus() {
    QMenu* file = menuBar()->addMenu("&File");
    file->setObjectName("mFile");
    QAction* exit = file->addAction("&Exit");
    exit->setObjectName("mF_Exit");
    connect(exit, &QAction::triggered, this, &QWidget::close);
    QMenu* help = menuBar()->addMenu("&Help");
    help->setObjectName("mHelp");
    QAction* about = help->addAction("&About");
    about->setObjectName("About1");
    help->addSeparator();
    QAction* contents = help->addAction("&Help");
    contents->setObjectName("Help2");
    connect(about, &QAction::triggered, this, &TFormMain::About1Click);
    connect(contents, &QAction::triggered, this, &TFormMain::Help2Click);
}

// ---- Start-up and shutdown ---------------------------------------------------------

void TFormMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!startUpRun_) {
        startUpRun_ = true;
        QTimer::singleShot(0, this, [this] { StartUp(); });
    }
}

// Before any window shows and before any file is touched: a second program
// on these books, or a folder without their tables, ends with its message
// alone.
bool TFormMain::ClaimBooks() {
    if (claimed_) return true;
    const QString dir = QDir::currentPath();
    QString lockError;
    if (!dataLock_.acquire(dir, &lockError)) {
        TellStartEnds(
            lockError == kAlreadyRunningText ? PromptKind::Information : PromptKind::Error,
            lockError);
        return false;
    }
    if (!DataFilesPresent()) {
        dataLock_.release();
        TellStartEnds(PromptKind::Information,
                      "Database files not found in startup directory\n"
                      "Program must be started from the directory containing the data files."
                      "\n\nStartup directory: " +
                          dir);
        return false;
    }
    claimed_ = true;
    return true;
}

// Records another program appended to a table without counting them are
// neither used nor cut until the user decides, for each such table, to count
// them in or to set them aside; or to leave the program. False when the
// program is to end (it has been told so).
namespace {
bool DecideRecordsPastCount() {
    for (const PastCount& table : TablesWithRecordsPastCount()) {
        const int answer =
            ShowPrompt(PromptKind::Confirmation,
                       table.text +
                           ". Another program may have added them without counting them; Tallywick "
                           "cuts nothing unasked.\n\n"
                           "Yes: count them in as records of the table.\n"
                           "No: move them out of the table, into a file beside it.\n"
                           "Cancel: end Tallywick and change nothing.",
                       BtnYes | BtnNo | BtnCancel | DefaultButton(BtnCancel));
        if (answer != BtnYes && answer != BtnNo) {
            ProgramExit(0);
            return false;
        }
        QString told;
        const Result done = RepairRecordsPastCount(
            table.alias, answer == BtnYes ? PastCountChoice::CountIn : PastCountChoice::SetAside,
            &told);
        if (!done) {
            EndOnDataFailure(done);
            return false;
        }
        ShowPrompt(PromptKind::Information, told, BtnOk);
    }
    return true;
}
}  // namespace

bool TFormMain::StartUp() {
    startUpRun_ = true;
    if (!ClaimBooks()) {
        ProgramExit(1);
        return false;
    }
    VersionText = ProgramVersion();
    SplashMode = true;
    AboutForm->show();
    AboutForm->repaint();
    QApplication::processEvents();
    const double shownAt = Platform().monotonicSeconds();

    // A restore or an undo that a power cut stopped half way is finished
    // before any table is read; the index check below then fits the tags.
    if (Result r = FinishPutBack(QDir::currentPath()); !r.isOk()) {
        EndOnDataFailure(r);
        AboutForm->hide();
        return false;
    }
    // So is a bulk change that never finished: the tables go back as they were before it.
    bool rolledBack = false;
    QString cutShort;
    if (Result r = FinishBulkChange(QDir::currentPath(), &rolledBack, &cutShort); !r.isOk()) {
        EndOnDataFailure(r);
        AboutForm->hide();
        return false;
    }
    // A table or index file that is a link, or a link where the program
    // writes beside them, ends the start before anything is written.
    if (Result r = RefuseWhatStandsInTheWay(
            QDir::currentPath(), kRewrites | kInPlace | kPutBack | kSettings | kBulkChange);
        !r.isOk()) {
        EndOnDataFailure(r);
        AboutForm->hide();
        return false;
    }
    InitEngine(QDir::currentPath());
    if (error4exitTest(EngineContext) != 0) return false;
    // Before the repair below: it cuts only what a write of ours cut short left.
    if (!DecideRecordsPastCount()) {
        AboutForm->hide();
        return false;
    }
    if (Result r = RebuildIndexes(!rolledBack); !r.isOk()) {
        EndOnDataFailure(r);
        AboutForm->hide();
        return false;
    }
    if (rolledBack) ShowPrompt(PromptKind::Warning, cutShort, BtnOk);
    // A table whose header disagrees with its file is read as it stands, never cut.
    const QStringList faults = TableCountFaults();
    if (!faults.isEmpty())
        ShowPrompt(PromptKind::Warning,
                   "These tables do not match their headers; the records they hold are "
                   "used as they are:\n" +
                       faults.join("\n"),
                   BtnOk);
    // A lock line that cannot be read leaves filed periods open: said, not guessed.
    if (const QString unread = UnreadLockLinesMessage(LoadedFolderSettings); !unread.isEmpty())
        ShowPrompt(PromptKind::Warning, unread, BtnOk);
    // A link in RestorePoints is never taken for a point, nor followed: said once.
    if (const QStringList alone = RestorePointsLeftAlone(QDir::currentPath()); !alone.isEmpty())
        ShowPrompt(PromptKind::Warning, alone.join("\n"), BtnOk);
    if (OpenZORN1()) {
        LoadSettings();
        closeTables();
    }
    setWindowTitle("Tallywick " + VersionText);
    DefaultFolderIndex = 0;
    DefaultFolder = -1;
    PackNeeded = false;
    FolderListStale = true;
    SetDefaultPeriod();
    FillSetupPage();
    {
        const QSignalBlocker b1(DateTimePicker1), b2(DateTimePicker2);
        DateTimePicker1->setDate(DayToQDate(ReportFrom));
        DateTimePicker2->setDate(DayToQDate(ReportTo));
    }
    // The splash stays at least 2e-5 days (about 1.73 seconds).
    const double minimum = 2e-5 * 86400.0;
    const double elapsed = Platform().monotonicSeconds() - shownAt;
    if (elapsed < minimum) Platform().wait(minimum - elapsed);
    AboutForm->hide();
    SplashMode = false;
    started_ = true;
    RefillFolderList();
    return true;
}

void TFormMain::closeEvent(QCloseEvent* event) {
    if (started_ && !closing_) {
        closing_ = true;
        error4exitTest(EngineContext);
        if (PackNeeded) {
            packAll();
            PackNeeded = false;
        }
        ReleaseEngine();
        dataLock_.release();
        claimed_ = false;
        started_ = false;
    }
    event->accept();
}

// ---- Status line ---------------------------------------------------------------------

void TFormMain::showStatus(const QString& text) {
    StatusText->setText(text);
    showProgress(0);
    repaint();
}

// The bar shows while work is under way: from a status text (or a figure)
// to the empty text that ends the work. A cleared bar left in sight looked
// like work that had stopped.
void TFormMain::showProgress(int percent) {
    ProgressBar->setVisible(percent > 0 || !StatusText->text().isEmpty());
    ProgressBar->setProgress(percent);
}

// ---- Default folder ---------------------------------------------------------------------

void TFormMain::paintEvent(QPaintEvent* event) {
    QMainWindow::paintEvent(event);
    // The list is filled on a repaint, but never from inside the painting.
    if (FolderListStale && started_) QTimer::singleShot(0, this, &TFormMain::RefillFolderList);
}

void TFormMain::RefillFolderList() {
    if (!FolderListStale || !started_ || EngineContext == nullptr) return;
    if (!OpenFOLDER()) return;
    const QSignalBlocker block(FolderCBox);
    FolderCBox->clear();
    FolderCBox->addItem("  -1 - No Default");
    // The entry of the folder in force is found by its number: a folder
    // deleted before it moves it up the list.
    int inForce = 0;
    for (int rc = d4top(FOLDER.data); rc == 0; rc = d4skip(FOLDER.data, 1)) {
        if (d4deleted(FOLDER.data)) continue;
        if (f4int(FOLDER.FolNo) == DefaultFolder) inForce = FolderCBox->count();
        FolderCBox->addItem(FieldText(FOLDER.FolNo) + " - " + FieldText(FOLDER.FolName));
    }
    closeTables();
    // A default folder that no longer exists is no default: the browsers show
    // every folder again and a new record gets no folder.
    DefaultFolderIndex = inForce;
    if (inForce == 0) DefaultFolder = -1;
    FolderCBox->setCurrentIndex(DefaultFolderIndex);
    FolderListStale = false;
    activateWindow();
}

void TFormMain::FolderCBoxChange(int index) {
    DefaultFolderIndex = index;
    DefaultFolder = FolderCBox->itemText(index).left(4).trimmed().toInt();
}

// Alt+H is claimed by the Help menu and by each page's Help button; the
// page's button takes it, so that the key reaches one target. The menu is
// still reached with Alt (or F10) and then H, or with the mouse.
bool TFormMain::pageHelpKey(QObject* watched, QEvent* event) {
    // Every event of the program comes by here: the cheap tests first.
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_H || key->modifiers() != Qt::AltModifier) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || widget->window() != this) return false;
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();  // no shortcut: the key comes as a key press
        return true;
    }
    const QList<QPushButton*> buttons = PageControl1->currentWidget()->findChildren<QPushButton*>();
    for (QPushButton* b : buttons)
        if (b->objectName().startsWith("BitBtn")) b->click();
    return true;
}

bool TFormMain::eventFilter(QObject* watched, QEvent* event) {
    if (pageHelpKey(watched, event)) return true;
    // Keys typed into the default-folder list are discarded: it changes by choosing only.
    if (watched == FolderCBox && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        bool opensList = key->key() == Qt::Key_F4 || key->key() == Qt::Key_Space ||
                         ((key->modifiers() & Qt::AltModifier) &&
                          (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up));
        if (key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab && !opensList) return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---- Dispatch -----------------------------------------------------------------------------

bool TFormMain::showWindow(const char* name) {
    QDialog* w = TaskWindow(name);
    if (w == nullptr) return false;
    Platform().showModal(w);
    return true;
}

void TFormMain::BtnIncomeClick() {
    if (!OpenGSTINC1() || !OpenFOLDER() || !OpenACCI()) return;
    IncomeRecNo = 0;
    do {
        if (!showWindow("TPickInc")) IncomeRecNo = -1;
        if (IncomeRecNo >= 0) showWindow("TIncome");
    } while (IncomeRecNo >= 0);
    closeTables();
}

void TFormMain::BtnExpenseClick() {
    if (!OpenGSTEXP1() || !OpenFOLDER() || !OpenACC()) return;
    ExpenseRecNo = 0;
    do {
        if (!showWindow("TPickExp")) ExpenseRecNo = -1;
        if (ExpenseRecNo >= 0) showWindow("TExpense");
    } while (ExpenseRecNo >= 0);
    closeTables();
}

void TFormMain::accountLoop(bool income) {
    auto open = [income] { return income ? OpenACCI() : OpenACC(); };
    if (!open()) return;
    AccountType = income ? "I" : "E";
    long& recNo = income ? IncAccRecNo : ExpAccRecNo;
    recNo = 0;
    do {
        if (!showWindow("TPickAcc")) recNo = -1;
        if (recNo >= 0) showWindow("TAccount");
        if (PackNeeded) {
            packAndCloseTables();
            PackNeeded = false;
            if (!open()) return;
            error4exitTest(EngineContext);
        }
    } while (recNo >= 0);
    closeTables();
}

void TFormMain::BtnAccountIClick() {
    accountLoop(true);
}
void TFormMain::BtnAccountEClick() {
    accountLoop(false);
}

void TFormMain::BtnFoldersClick() {
    if (!OpenFOLDER()) return;
    FolderRecNo = 0;
    do {
        if (!showWindow("TPickFol")) FolderRecNo = -1;
        if (FolderRecNo >= 0) showWindow("TFolderF");
        if (PackNeeded) {
            packAndCloseTables();
            PackNeeded = false;
            if (!OpenFOLDER()) return;
            error4exitTest(EngineContext);
        }
    } while (FolderRecNo >= 0);
    closeTables();
    FolderListStale = true;
    RefillFolderList();
}

void TFormMain::BtnImportClick() {
    if (!OpenGSTINC1() || !OpenFOLDER() || !OpenACCI()) return;
    showWindow("TPmtImport");
    if (PackNeeded) {
        // The import is stored before this pack: a pack that fails does not undo it.
        if (Result r = Books().closeHandles(); !r.isOk())
            ShowPrompt(PromptKind::Warning, "The data files could not be written:\n" + r.message(),
                       BtnOk);
        if (Result r = PackAll(); !r.isOk())
            ShowPrompt(PromptKind::Warning,
                       "The payments were imported, but the earlier imports of the range could "
                       "not be removed; they stay marked deleted and out of every report:\n" +
                           r.message(),
                       BtnOk);
        closeTables();
    } else {
        closeTables();
    }
    PackNeeded = false;
}

void TFormMain::BtnRateChangeClick() {
    if (!OpenACC() || !OpenGSTEXP1()) return;
    showWindow("TRateChange");
    closeTables();
}

void TFormMain::DateTimePicker1Change() {
    ReportFrom = QDateToDay(DateTimePicker1->date());
}
void TFormMain::DateTimePicker2Change() {
    ReportTo = QDateToDay(DateTimePicker2->date());
}

// The archive window opens its own tables.
void TFormMain::BtnArchiveClick() {
    ArchiveMode = true;
    showWindow("TArchive");
}

void TFormMain::BtnDeArchiveClick() {
    ArchiveMode = false;
    showWindow("TArchive");
}

void TFormMain::BtnReIndexClick() {
    if (Result r = RebuildIndexes(false); !r.isOk()) EndOnDataFailure(r);
}

void TFormMain::BtnPackClick() {
    packAll();
    PackNeeded = false;
}

void TFormMain::closeTables() {
    if (Result r = CloseTables(); !r.isOk())
        ShowPrompt(PromptKind::Warning, "The data files could not be written:\n" + r.message(),
                   BtnOk);
}

void TFormMain::packAll() {
    if (Result r = PackAll(); !r.isOk()) ShowPackFailure(r);
}

void TFormMain::packAndCloseTables() {
    if (Result r = Books().closeHandles(); !r.isOk())
        ShowPrompt(PromptKind::Warning, "The data files could not be written:\n" + r.message(),
                   BtnOk);
    packAll();
    closeTables();
}

// Income, expenses, then the account definitions whose records went, then
// the folders when both record tables were emptied.
void TFormMain::BtnEraseDataClick() {
    // The restore point comes after the lock's check of the first table to be
    // emptied and before it changes; without it nothing is erased. The whole
    // erase is one change over it: a table that cannot be emptied takes back
    // those emptied before it.
    BulkChange change;
    bool pointMade = false, refused = false, failed = false;
    auto ok = [&refused](const char* question) {
        return !refused &&
               ShowPrompt(PromptKind::Information, question, BtnOk | BtnCancel) == BtnOk;
    };
    // A table that cannot be opened ends the program, as everywhere; one that
    // cannot be emptied is named, and what depends on it stays.
    auto takeBack = [&](const Result& why) {
        failed = true;
        Result back = change.rollBack("The data could not be erased.", why.message());
        if (change.begun())
            EndOnDataFailure(back);
        else
            ShowPrompt(PromptKind::Warning, back.message(), BtnOk);
    };
    auto erase = [&, this](bool (*open)(), DATA4* const* table) {
        if (failed || !open()) return false;
        Result r = EraseRecords(*table, [&] {
            if (pointMade) return Result::ok();
            Result point = change.begin("Erase all data");
            pointMade = point.isOk();
            refused = !pointMade;
            return point;
        });
        closeTables();
        if (refused)
            ShowPrompt(PromptKind::Warning, r.message(), BtnOk);
        else if (!r.isOk() && change.begun())
            takeBack(r);
        else if (!r.isOk())
            ShowPrompt(PromptKind::Warning, "The data could not be erased:\n" + r.message(), BtnOk);
        return r.isOk();
    };
    const bool incomeErased = ok("ERASE ALL INCOME DATA?") && erase(OpenGSTINC1, &GSTINC1.data);
    const bool expensesErased = ok("ERASE ALL EXPENSE DATA?") && erase(OpenGSTEXP1, &GSTEXP1.data);
    if (incomeErased && ok("ERASE ALL INCOME ACCOUNT DEFINITIONS?")) erase(OpenACCI, &ACCI.data);
    if (expensesErased && ok("ERASE ALL EXPENSE ACCOUNT DEFINITIONS?")) erase(OpenACC, &ACC.data);
    if (incomeErased && expensesErased && ok("ERASE ALL FOLDER DEFINITIONS?"))
        erase(OpenFOLDER, &FOLDER.data);
    if (!failed)
        if (Result committed = change.commit(); !committed) takeBack(committed);
    FolderListStale = true;
    repaint();
    RefillFolderList();
}

void TFormMain::About1Click() {
    SplashMode = false;
    Platform().showModal(AboutForm);
}

void TFormMain::Help2Click() {
    Platform().showHelpContents();
}

// ---- Program Setup ---------------------------------------------------------------------------

void TFormMain::showFontText() {
    Edit1->setText(ReportFont.family() + "@" + QString::number(ReportFont.pointSize()));
}

// The printer that reports print on now: the one chosen while the system
// has it, else the system's default.
void TFormMain::fillPrinterText() {
    const PrinterChoice& choice = LoadedFolderSettings.printer;
    const QList<SystemPrinter> printers = Platform().systemPrinters();
    Edit2->setText(PrinterName(PrinterFor(printers, choice.name)) +
                   (choice.landscape ? "-Landscape" : "-Portrait"));
}

void TFormMain::colourRate() {
    QPalette p = MaskEdit5->palette();
    p.setColor(QPalette::Text, MaskEdit5->text().contains('-') ? Qt::red : Qt::black);
    MaskEdit5->setPalette(p);
}

void TFormMain::FillSetupPage() {
    ReportFont = font();
    if (!Settings.FontName.trimmed().isEmpty()) ReportFont.setFamily(Settings.FontName.trimmed());
    if (Settings.FontSize > 0) ReportFont.setPointSize(Settings.FontSize);
    showFontText();
    fillPrinterText();
    MaskEdit3->setText(QString::number(Settings.FyMonth));
    MaskEdit4->setText(QString::number(Settings.FyDay));
    Edit3->setText(Settings.GSTString.trimmed());
    MaskEdit5->setEditMask(QString("!##") + AppLocale().decimalSeparator + "9999;1;_");
    MaskEdit5->setText(FormatNumber("%7.4f", Settings.GSTRate));
    colourRate();
    Label6->setText(Settings.GSTString.trimmed() + " Rate");
    showLock();
}

void TFormMain::showLock() {
    const FolderSettings& lock = LoadedFolderSettings;
    double date = lock.lockDate;
    if (date <= 0) {
        // Nothing locked yet: offer the end of the last complete fiscal year,
        // the period most likely filed.
        double from = 0;
        LastCompleteFiscalYear(Today(), &from, &date);
    }
    const QSignalBlocker b1(CheckBox1), b2(DateTimePicker3);
    DateTimePicker3->setDisplayFormat(AppLocale().shortDateFormat);
    DateTimePicker3->setDate(DayToQDate(date));
    CheckBox1->setChecked(lock.lockEnabled);
    lockDateShown_ = date;
}

// Only the lock's two lines change; the rest of the file stays as it is. A
// file that cannot be written leaves the lock as stored, and the page shows that.
void TFormMain::saveLock(bool enabled, double date) {
    const QString dir = Books().dir();
    FolderSettings next = LoadFolderSettings(dir);
    next.lockEnabled = enabled;
    next.lockDate = date;
    Result saved = SaveFolderSettings(dir, next);
    if (saved) {
        LoadedFolderSettings = next;
        lockDateShown_ = date;
        return;
    }
    ShowPrompt(PromptKind::Warning, "The lock date could not be saved:\n" + saved.message(), BtnOk);
    LoadedFolderSettings = LoadFolderSettings(dir);
    showLock();
}

void TFormMain::reloadSettings() {
    if (OpenZORN1()) {
        LoadSettings();
        closeTables();
    }
    FillSetupPage();
}

void TFormMain::saveSettings() {
    Result saved = SaveSettingsToTable();
    if (saved) return;
    if (!saved.unopenedFile().isEmpty()) return EndOnDataFailure(saved);
    ShowPrompt(PromptKind::Warning, "The settings could not be saved:\n" + saved.message(), BtnOk);
}

void TFormMain::BtnFontClick() {
    bool accepted = false;
    ReportFont = Platform().chooseFont(this, ReportFont, &accepted);
    showFontText();
    Settings.FontName = ReportFont.family();
    Settings.FontSize = ReportFont.pointSize();
    saveSettings();
}

// The choice is kept with the books, in their settings file: the settings
// table has no field for it. It is in force for this run even when the
// file cannot be written.
void TFormMain::BtnPSetupClick() {
    PrinterChoice choice = LoadedFolderSettings.printer;
    if (Platform().printerSetup(this, Platform().systemPrinters(), &choice) &&
        !(choice == LoadedFolderSettings.printer)) {
        LoadedFolderSettings.printer = choice;
        const QString dir = Books().dir();
        FolderSettings next = LoadFolderSettings(dir);
        next.printer = choice;
        Result saved = SaveFolderSettings(dir, next);
        if (!saved)
            ShowPrompt(PromptKind::Warning,
                       "The printer set-up could not be saved:\n" + saved.message(), BtnOk);
    }
    fillPrinterText();
}

void TFormMain::MaskEdit3Exit() {
    int n = 0;
    if (!WholeNumber(MaskEdit3->text(), &n)) return;
    if (n < 1 || n > 12) {
        ShowPrompt(PromptKind::Information, "Month must be between 1 and 12", BtnOk);
        QTimer::singleShot(0, MaskEdit3, [this] { MaskEdit3->setFocus(); });
        return;
    }
    Settings.FyMonth = n;
    if (FiscalMonthLength(n) < Settings.FyDay) {
        Settings.FyDay = FiscalMonthLength(n);
        MaskEdit4->setText(QString::number(Settings.FyDay));
    }
    saveSettings();
}

void TFormMain::MaskEdit4Exit() {
    int n = 0;
    if (!WholeNumber(MaskEdit4->text(), &n)) return;
    if (n >= 1 && n <= FiscalMonthLength(Settings.FyMonth)) {
        Settings.FyDay = n;
        saveSettings();
        return;
    }
    ShowPrompt(PromptKind::Information, "Invalid Day for Specified Month", BtnOk);
    QTimer::singleShot(0, MaskEdit4, [this] { MaskEdit4->setFocus(); });
}

void TFormMain::Edit3Exit() {
    QString text = Edit3->text().trimmed();
    if (text == Settings.GSTString.trimmed()) return;
    Settings.GSTString = text;
    Label6->setText(text + " Rate");
    saveSettings();
}

void TFormMain::CheckBox1Click() {
    saveLock(CheckBox1->isChecked(), QDateToDay(DateTimePicker3->date()));
}

void TFormMain::DateTimePicker3Exit() {
    const double date = QDateToDay(DateTimePicker3->date());
    if (date == lockDateShown_) return;
    saveLock(CheckBox1->isChecked(), date);
}

void TFormMain::MaskEdit5Exit() {
    QString laid;
    if (!ReformatAmountEdit(MaskEdit5->text(), "%7.4f", &laid)) return;
    MaskEdit5->setText(laid);
    colourRate();
    double x = 0;
    if (!TextToFloat(MaskEdit5->text(), &x)) return;
    if (x != Settings.GSTRate) {
        Settings.GSTRate = x;
        saveSettings();
    }
}
