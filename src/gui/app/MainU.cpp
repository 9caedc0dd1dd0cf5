// The main window's frame: the overview and the four pages in their tabs, the menus, the
// status line, and the keys that reach every page. The pages, the start-up,
// the tasks, the default folder, the setup page, the reports and the backup
// each have a file of their own (MainWindow*.cpp).
#include "gui/app/MainU.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <QTabWidget>

#include "core/seams/StatusLine.h"
#include "gui/app/AboutU.h"
#include "gui/app/MainState.h"
#include "gui/platform/Platform.h"

TFormMain* FormMain = nullptr;

TFormMain::TFormMain(DataStore& books, QWidget* parent) : QMainWindow(parent), books_(books) {
    FormMain = this;
    setObjectName("TFormMain");
    setWindowTitle("Tallywick");
    setWindowIcon(QIcon(":/icons/app.svg"));
    pages_ = new QTabWidget(this);
    pages_->setObjectName("PageControl1");
    qApp->installEventFilter(this);
    pages_->addTab(buildOverviewPage(), "Overview");
    pages_->addTab(buildIncomePage(), "Income and Expenses");
    pages_->addTab(buildReportPage(), "Report Generation");
    pages_->addTab(buildSetupPage(), "Program Setup");
    pages_->addTab(buildMaintenancePage(), "File Maintenance");
    setCentralWidget(pages_);
    buildMenus();

    progressBar_ = new ProgressPanel(this);
    statusText_ = new QLabel(this);
    statusText_->setObjectName("StatusText");
    statusBar()->setObjectName("StatusBar1");
    statusBar()->addWidget(progressBar_);
    statusBar()->addWidget(statusText_, 1);
    statusBar()->setSizeGripEnabled(false);

    auto* help = new QShortcut(QKeySequence::HelpContents, this);
    connect(help, &QShortcut::activated, this, [] { Platform().showHelpTopic(10); });

    AboutForm = new TAboutForm(this, &VersionText, &SplashMode);
    SetStatusSink(this);
    // Every page's tab and all of each page in view, whatever the font.
    pages_->setUsesScrollButtons(false);
    pages_->setElideMode(Qt::ElideNone);
    resize(sizeHint().expandedTo(QSize(640, 420)));
}

TFormMain::~TFormMain() {
    SetStatusSink(nullptr);
    if (FormMain == this) FormMain = nullptr;
}

void TFormMain::buildMenus() {
    QMenu* file = menuBar()->addMenu("&File");
    file->setObjectName("mFile");
    QAction* bankImport = file->addAction("&Bank Import...");
    bankImport->setObjectName("mF_BankImport");
    connect(bankImport, &QAction::triggered, this, &TFormMain::BtnBankImportClick);
    QAction* accountant = file->addAction("Export for &Accountant...");
    accountant->setObjectName("mF_AccountantExport");
    connect(accountant, &QAction::triggered, this, &TFormMain::BtnAccountantExportClick);
    file->addSeparator();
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

void TFormMain::About1Click() {
    SplashMode = false;
    Platform().showModal(AboutForm);
}

void TFormMain::Help2Click() {
    Platform().showHelpContents();
}

void TFormMain::showStatus(const QString& text) {
    statusText_->setText(text);
    showProgress(0);
    repaint();
}

// The bar shows while work is under way: from a status text (or a figure)
// to the empty text that ends the work. A cleared bar left in sight looked
// like work that had stopped.
void TFormMain::showProgress(int percent) {
    progressBar_->setVisible(percent > 0 || !statusText_->text().isEmpty());
    progressBar_->setProgress(percent);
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
    const QList<QPushButton*> buttons = pages_->currentWidget()->findChildren<QPushButton*>();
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
