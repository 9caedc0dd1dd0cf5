// Pictures of the program's windows on sample books, for checking their
// looks by eye and for the README: tallywick-screenshots OUT_DIR [POINT_SIZE]
// writes one PNG per window into OUT_DIR. Run it under any display
// (QT_QPA_PLATFORM=offscreen renders the same pixels without one).
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <cstdio>

#include "core/reports/ReportBuilders.h"
#include "core/reports/ReportPresenter.h"
#include "core/seams/Clock.h"
#include "core/seams/Prompts.h"
#include "core/store/DataStore.h"
#include "core/store/NewTables.h"
#include "gui/app/AboutU.h"
#include "gui/app/MainState.h"
#include "gui/app/MainU.h"
#include "gui/app/TaskWindowSet.h"
#include "gui/bank/BankImportU.h"
#include "gui/bank/BankRulesU.h"
#include "gui/bank/CsvMappingU.h"
#include "gui/platform/DataFailures.h"
#include "gui/platform/Platform.h"
#include "gui/platform/Resources.h"
#include "gui/platform/TaskWindows.h"
#include "gui/overview/OverviewPage.h"
#include "gui/reports/ReportU.h"
#include "gui/reports/TaxReturnU.h"

namespace {

// Answers every message with its first button, so that nothing waits.
class Silent : public Prompter {
    int ask(PromptKind, const QString&, int buttons) override {
        for (int b : {BtnOk, BtnYes, BtnNo, BtnCancel})
            if (buttons & b) return b;
        return BtnOk;
    }
};

bool save(QWidget* w, const QString& dir, const QString& name) {
    w->adjustSize();
    w->show();
    QApplication::processEvents();
    const bool ok = w->grab().save(dir + "/" + name + ".png");
    if (!ok) std::fprintf(stderr, "could not write %s\n", qPrintable(name));
    return ok;
}

// The bank import's file dialog gives a statement written for the
// pictures; its columns step and rules window are pictured as they show.
class BankShots : public PlatformServices {
  public:
    BankShots(QString statement, QString out, bool* ok)
        : statement_(std::move(statement)), out_(std::move(out)), ok_(ok) {}
    QString openFileName(QWidget*, const QString&, const QString&, const QString&) override {
        return statement_;
    }
    int showModal(QDialog* dialog) override {
        QMetaObject::invokeMethod(dialog, "FormShow");
        const bool mapping = qobject_cast<TCsvMapping*>(dialog) != nullptr;
        *ok_ = save(dialog, out_, mapping ? "bank-columns" : "bank-rules") && *ok_;
        // The columns as guessed; the rules as proposed.
        if (auto* ok = dialog->findChild<QPushButton*>("BtnOK")) ok->click();
        dialog->hide();
        return dialog->result();
    }

  private:
    QString statement_, out_;
    bool* ok_;
};

// A statement as a bank writes it, with payees of the sample books.
bool pictureBankImport(DataStore& books, TFormMain* main, const QString& folder,
                       const QString& out) {
    const QString path = folder + "/harbour-bank-statement.csv";
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write("Date,Details,Debit,Credit,Balance\r\n"
                   "03/01/2026,COFFEE CORNER CARLTON,4.40,,995.60\r\n"
                   "05/01/2026,SALARY WOMBAT LOGISTICS,,2500.00,3495.60\r\n"
                   "07/01/2026,HARBOUR STATIONERY,55.00,,3440.60\r\n"
                   "11/01/2026,PARKING METER CITY,6.00,,3434.60\r\n") < 0)
        return false;
    file.close();
    bool ok = true;
    BankShots shots(path, out, &ok);
    SetPlatform(&shots);
    TBankImport import(books, main);
    if (!import.Start(1)) return false;
    ok = save(&import, out, "bank-import") && ok;
    // The coffee filed by hand, then made a rule.
    if (auto* account =
            qobject_cast<QComboBox*>(import.PreviewGrid->cellWidget(0, TBankImport::ColAccount))) {
        account->setCurrentIndex(1);
        emit account->activated(1);
        QApplication::processEvents();
    }
    import.PreviewGrid->selectRow(0);
    import.BtnAlways->click();
    import.hide();
    SetPlatform(nullptr);
    return ok;
}

// The colours of a dark desktop theme.
QPalette darkPalette() {
    QPalette p;
    const QColor text(0xee, 0xee, 0xee);
    p.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    p.setColor(QPalette::AlternateBase, QColor(0x33, 0x33, 0x33));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3a));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::Light, QColor(0x55, 0x55, 0x55));
    p.setColor(QPalette::Midlight, QColor(0x48, 0x48, 0x48));
    p.setColor(QPalette::Mid, QColor(0x60, 0x60, 0x60));
    p.setColor(QPalette::Dark, QColor(0x18, 0x18, 0x18));
    p.setColor(QPalette::Highlight, QColor(0x3d, 0x7a, 0xd6));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::ToolTipBase, QColor(0x3a, 0x3a, 0x3a));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, QColor(0x99, 0x99, 0x99));
    return p;
}

// A report shown in a viewer of its own at a window's size and pictured;
// every folder chosen.
class ReportShots : public ReportPresenter, public ReportChooser {
  public:
    ReportShots(DataStore& books, QString file, bool* ok)
        : books_(books), file_(std::move(file)), ok_(ok) {}
    void present(const ReportWriter& report) override {
        TReportF viewer(books_);
        viewer.setReport(&report);
        viewer.show();
        QApplication::processEvents();
        viewer.setWindowState(Qt::WindowNoState);
        viewer.resize(1000, 780);
        QApplication::processEvents();
        *ok_ = viewer.grab().save(file_) && *ok_;
    }
    QList<int> chooseFolders() override {
        QList<int> all;
        for (int n = 1; n < 100; ++n)
            if (!FolderName(books_, n).isEmpty()) all << n;
        return all;
    }
    long chooseAccount(AccountKind) override { return -1; }

  private:
    DataStore& books_;
    QString file_;
    bool* ok_;
};

// The Overview page once its figures are in, and the monthly profit report
// of the last twelve months with its chart, in the light colours and then
// in the dark.
bool pictureCharts(DataStore& books, TFormMain* main, const QString& out) {
    bool ok = true;
    const QPalette light = QApplication::palette();
    auto* pages = main->findChild<QTabWidget*>("PageControl1");
    for (const bool dark : {false, true}) {
        const QString look = dark ? "dark" : "light";
        QApplication::setPalette(dark ? darkPalette() : light);
        pages->setCurrentIndex(0);
        QApplication::processEvents();
        if (auto* overview = main->findChild<OverviewPage*>()) {
            while (overview->busy()) {
                QApplication::processEvents();
                QThread::msleep(20);
            }
        }
        QApplication::processEvents();
        ok = main->grab().save(out + "/overview-" + look + ".png") && ok;

        for (TableId id : {TableId::Folders, TableId::Expenses, TableId::Income,
                           TableId::ExpenseAccounts, TableId::IncomeAccounts})
            if (!books.open(id)) return false;
        ReportShots shots(books, out + "/report-chart-" + look + ".png", &ok);
        SetReportPresenter(&shots);
        SetReportChooser(&shots);
        ReportWriter writer;
        CollectForViewer(writer);
        ReportRequest year;
        year.from = Today() - 334;
        year.to = Today();
        ok = ProfitReport(books, writer, year, false).end == ReportEnd::Shown && ok;
        SetReportPresenter(nullptr);
        SetReportChooser(nullptr);
        static_cast<void>(books.closeAll());
    }
    QApplication::setPalette(light);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fputs("usage: tallywick-screenshots OUT_DIR [POINT_SIZE]\n", stderr);
        return 2;
    }
    InitResources();
    ConfigureApplication();
    if (argc > 2) {
        QFont font = QApplication::font();
        font.setPointSize(QString(argv[2]).toInt());
        QApplication::setFont(font);
    }
    const QString out = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    QDir().mkpath(out);
    QTemporaryDir books;
    if (Result made = CreateTables(books.path(), true, true); !made) {
        std::fprintf(stderr, "%s\n", qPrintable(made.message()));
        return 1;
    }
    QDir::setCurrent(books.path());
    DataStore tables;
    tables.setDir(books.path());
    Silent silent;
    SetPrompter(&silent);
    InstallDataFailureHandling(tables);
    TFormMain main(tables);
    CreateTaskWindows(tables, &main);
    main.show();
    if (!main.StartUp()) return 1;
    bool ok = true;
    const char* pages[] = {"main-income-expenses", "main-reports", "main-setup",
                           "main-maintenance"};
    // The four pages after the overview, which comes first.
    for (int i = 0; i < 4; ++i) {
        main.findChild<QTabWidget*>("PageControl1")->setCurrentIndex(i + 1);
        QApplication::processEvents();
        ok = main.grab().save(out + "/" + pages[i] + ".png") && ok;
    }
    main.findChild<QTabWidget*>("PageControl1")->setCurrentIndex(0);
    auto* about = main.findChild<TAboutForm*>("TAboutForm");
    about->FormShow();
    ok = save(about, out, "about") && ok;
    about->hide();

    // The windows of the loops, on the tables their loops open, handed the
    // record number their loops hand them (the account windows show expense
    // accounts).
    struct Shot {
        const char* window;
        TableId tables[3];
        int count;
        const char* file;
        long recNo;
    } shots[] = {
        {"TPickAcc", {TableId::ExpenseAccounts}, 1, "pick-account", 0},
        {"TAccount", {TableId::ExpenseAccounts}, 1, "account", 1},
        {"TPickFol", {TableId::Folders}, 1, "pick-folder", 0},
        {"TFolderF", {TableId::Folders}, 1, "folder", 1},
        {"TPickExp",
         {TableId::Expenses, TableId::Folders, TableId::ExpenseAccounts},
         3,
         "pick-expense",
         0},
        {"TExpense",
         {TableId::Expenses, TableId::Folders, TableId::ExpenseAccounts},
         3,
         "expense",
         1},
        {"TPickInc",
         {TableId::Income, TableId::Folders, TableId::IncomeAccounts},
         3,
         "pick-income",
         0},
        {"TIncome", {TableId::Income, TableId::Folders, TableId::IncomeAccounts}, 3, "income", 1},
    };
    for (const Shot& s : shots) {
        for (int i = 0; i < s.count; ++i)
            if (!tables.open(s.tables[i])) return 1;
        QDialog* w = TaskWindow(s.window);
        if (auto* handOver = dynamic_cast<RecordHandOver*>(w)) handOver->handOverIn(s.recNo);
        ok = w != nullptr && save(w, out, s.file) && ok;
        if (w) w->hide();
        static_cast<void>(tables.closeAll());
    }
    ok = pictureBankImport(tables, &main, books.path(), out) && ok;
    // The return due on the sample books, the quarter before today's.
    TTaxReturn taxReturn(tables, &main);
    taxReturn.Start();
    ok = save(&taxReturn, out, "tax-return") && ok;
    taxReturn.hide();
    ok = pictureCharts(tables, &main, out) && ok;
    return ok ? 0 : 1;
}
