// The main window: the overview and four pages of pictures and settings, the
// menu, the status line, the default-folder list, and the start-up and
// shutdown of the program. Its methods live in one file per job: the frame,
// menus, status line and keys in MainU.cpp, MainWindowOverview (the overview
// page and what it opens), and MainWindowPages (the four pages), MainWindowStartUp
// (start-up and shutdown), MainWindowDefaultFolder, MainWindowTasks (the
// pictures' task loops), MainWindowReports, MainWindowSetup (the Program
// Setup page) and MainWindowBackup (backup, restore and undo).
#pragma once

#include <QMainWindow>
#include <QString>

#include "core/reports/ReportWriter.h"
#include "core/safety/FolderLock.h"
#include "core/seams/StatusLine.h"
#include "gui/app/ProgressPanel.h"

class MaskEdit;
class QCheckBox;
class QComboBox;
class DatePicker;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;
class QToolButton;
class DataStore;
class TAboutForm;
class OverviewPage;
struct AttentionLine;

class TFormMain : public QMainWindow, public StatusSink {
    Q_OBJECT
  public:
    // books: the books the window shows and works on, and hands to the
    // routines it runs; they outlive the window.
    explicit TFormMain(DataStore& books, QWidget* parent = nullptr);
    ~TFormMain() override;

    // The start-up sequence, run when the window is first shown; false when
    // the program must end (the user has been told why).
    bool StartUp();
    // The start's first step, before any window shows: takes the lock on the
    // books in the current folder and checks that their tables are there.
    // False when the program must end: another program holds the books or a
    // table is missing (the user has been told, on standard error as well).
    // StartUp takes it when it was not taken before.
    bool ClaimBooks();
    bool startedUp() const { return started_; }

    // The status line.
    void showStatus(const QString& text) override;
    void showProgress(int percent) override;

    // Fills the default-folder list again when it is stale.
    void RefillFolderList();
    // The folders may have changed: the next refill fills the list again.
    void markFolderListStale() { FolderListStale = true; }
    // The default folder the record windows go by (-1: none), and its entry
    // of the default-folder list (0: no default).
    int defaultFolder() const { return DefaultFolder; }
    int defaultFolderIndex() const { return DefaultFolderIndex; }
    // The program's version as the captions show it ("major.minor.release.build").
    const QString& versionText() const { return VersionText; }
    // Records were marked deleted and the tables are still to be packed; the
    // close packs them at the latest.
    bool packNeeded() const { return PackNeeded; }
    void markPackNeeded() { PackNeeded = true; }
    // Whether the about window shows as the start-up splash.
    bool splashMode() const { return SplashMode; }

    // Handlers.
    void BtnIncomeClick();
    void BtnExpenseClick();
    void BtnAccountIClick();
    void BtnAccountEClick();
    void BtnFoldersClick();
    void BtnImportClick();
    void BtnBankImportClick();
    void BtnAccountantExportClick();
    void BtnRateChangeClick();
    void FolderCBoxChange(int index);
    void BtnGLRptClick();
    void BtnGSTSRptClick();
    // The tax return window, on the books.
    void BtnTaxRtnClick();
    void DateTimePicker1Change();
    void DateTimePicker2Change();
    void BtnArchiveClick();
    void BtnDeArchiveClick();
    void BtnReIndexClick();
    void BtnPackClick();
    void BtnEraseDataClick();
    void BtnBackupClick();
    void BtnRestoreClick();
    void BtnUndoClick();
    void About1Click();
    void Help2Click();
    // Report entries of the pop-up menus: "E" or "I", and which report.
    // The report period's dates as typed; false when one is no date.
    bool periodTaken();
    void ReportEntry(const QString& which);
    // The report period as the pickers set it (no folders: each report
    // settles its own).
    const ReportRequest& reportPeriod() const { return reportPeriod_; }
    // Program Setup page.
    void FillSetupPage();
    void BtnFontClick();
    void BtnPSetupClick();
    void MaskEdit3Exit();
    void MaskEdit4Exit();
    void Edit3Exit();
    void MaskEdit5Exit();
    void CheckBox1Click();
    void DateTimePicker3Exit();

    // The overview page. Its figures are worked out again after every
    // change the program makes to the books (booksChanged) and when the
    // default folder changes.
    OverviewPage* overviewPage() const { return overview_; }
    void refreshOverview();

  signals:
    // The books may have changed: a task, an operation or a setting is done
    // with them (every table is closed again).
    void booksChanged();

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool pageHelpKey(QObject* watched, QEvent* event);

  private:
    // The window's controls. Each carries as its objectName the name the
    // program's descriptions give it (the help button of Program Setup is
    // "BitBtn4", the tax rate "MaskEdit5" ...), by which tests find them. The
    // members are named for what they hold where the description's name says
    // nothing.
    QTabWidget* pages_;  // "PageControl1"
    // Income and Expenses
    QToolButton *BtnIncome, *BtnAccountI, *BtnFolders, *BtnAccountE, *BtnExpense, *BtnImport,
        *BtnBankImport, *BtnRateChange;
    QComboBox* FolderCBox;
    QPushButton* incomeHelpButton_;  // "BitBtn1"
    // Report Generation
    QToolButton *BtnIncRpt, *BtnProfRpt, *BtnGLRpt, *BtnExpRpt;
    QPushButton* BtnGSTSRpt;
    QPushButton* BtnTaxRtn;  // "Tax Return"
    DatePicker *DateTimePicker1, *DateTimePicker2;
    QPushButton* reportHelpButton_;  // "BitBtn3"
    QMenu *PopupMenu1, *PopupMenu2, *PopupMenu3;
    // Program Setup
    QPushButton *BtnFont, *BtnPSetup;
    QLineEdit *reportFontText_, *printerText_, *taxNameEdit_;  // "Edit1", "Edit2", "Edit3"
    QGroupBox* fiscalYearGroup_;                               // "GroupBox1"
    // "MaskEdit3", "MaskEdit4", "MaskEdit5"
    MaskEdit *fiscalMonthEdit_, *fiscalDayEdit_, *taxRateEdit_;
    QLabel *taxRateLabel_, *percentLabel_;  // "Label6", "Label7"
    QCheckBox* lockCheckBox_;               // "CheckBox1", "Lock records up to:"
    DatePicker* lockDatePicker_;            // "DateTimePicker3", the lock date
    QPushButton* setupHelpButton_;          // "BitBtn4"
    // File Maintenance
    QToolButton *BtnBackup, *BtnRestore, *BtnArchive, *BtnDeArchive, *BtnReIndex, *BtnPack,
        *BtnEraseData, *BtnUndo, *BtnAccountantExport;
    QPushButton* maintenanceHelpButton_;  // "BitBtn5"
    // Status bar
    ProgressPanel* progressBar_;  // "ProgressPanel"
    QLabel* statusText_;          // "StatusText"

    TAboutForm* AboutForm;  // "TAboutForm"

    OverviewPage* overview_;  // "TabOverview"
    QWidget* buildOverviewPage();
    // What the overview's charts and lines open: the month's general ledger,
    // an expense account's detail, and what fixes an attention line.
    void OverviewMonth(double from, double through);
    void OverviewExpenseAccount(int account, double from, double through);
    void OverviewAttention(const AttentionLine& line);
    // The page shown is kept with the books, and shown again at the next start.
    void showLastPage();
    QWidget* buildIncomePage();
    QWidget* buildReportPage();
    QWidget* buildSetupPage();
    QWidget* buildMaintenancePage();
    void buildMenus();
    void accountLoop(bool income);
    // Packs every table; a table that could not be packed is named to the user.
    void packAll();
    // Ends a work that marked records deleted with the pack: the tables are
    // closed, packed, and the work ended, so that the pack takes the tags
    // over as the closes left them (keys of deleted records still in them)
    // rather than having them brought up to date and written first.
    void packAndCloseTables();
    // Closes every table (no handle is left behind); a change that could not
    // be written is named to the user.
    void closeTables();
    // Shows a task window modally; false while the program has no such window.
    bool showWindow(const char* name);
    // The record and setup loops' windows: shown with a record number handed
    // in, giving one back (-1 when the program has no such window). A window
    // that left records marked deleted asks for a pack (PackNeeded).
    long showRecordWindow(const char* name, long recNo);
    long showAccountWindow(const char* name, bool income, long recNo);
    void fillPrinterText();
    void colourRate();
    void showFontText();
    void saveSettings();
    // Loads the settings from the settings table again and shows them.
    void reloadSettings();
    // The lock of filed periods: shown from the folder's settings, and
    // saved into them at once.
    void showLock();
    void saveLock(bool enabled, double date);

    // The main window's own state, handed to the windows and routines that
    // need it when it shows them.
    int DefaultFolder = -1;       // -1 = no default folder
    int DefaultFolderIndex = 0;   // entry of the default-folder list; 0 = no default
    bool FolderListStale = true;  // the default-folder list must be filled again
    bool PackNeeded = false;      // records were marked deleted: pack the tables
    QString VersionText;          // "major.minor.release.build", empty when unknown
    bool SplashMode = true;       // the about window is the start-up splash

    DataStore& books_;
    bool started_ = false;
    bool startUpRun_ = false;
    FolderLock dataLock_;   // held from start-up to the end
    bool claimed_ = false;  // ClaimBooks went through
    bool closing_ = false;
    double lockDateShown_ = 0;
    ReportRequest reportPeriod_;
};

extern TFormMain* FormMain;
