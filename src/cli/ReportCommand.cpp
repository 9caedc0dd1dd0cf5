/*
 * Runs the report and export-journal commands without windows. parse turns the arguments into an
 * Options, and openForReading opens the books folder read-only and checks the named folders. The
 * report command then points the program's shared prompter, chooser and presenter at objects here,
 * so a report builder takes its folders and account from the options and its finished document
 * goes to a file or standard output. A Restore made before those swaps puts the earlier shared
 * state back on every later return. Usage problems end with exit code 2, failed work with 1.
 */
#include "cli/ReportCommand.h"

#include "cli/Cli.h"

#include <QCoreApplication>
#include <QDate>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <optional>

#include "core/conversions/DbUtil.h"
#include "core/exports/DataTable.h"
#include "core/exports/Journal.h"
#include "core/reports/ReportBuilders.h"
#include "core/reports/ReportData.h"
#include "core/reports/ReportExport.h"
#include "core/reports/ReportPresenter.h"
#include "core/reports/ReportWriter.h"
#include "core/seams/Prompts.h"
#include "core/seams/StatusLine.h"
#include "core/store/DataStore.h"
#include "core/store/Maintenance.h"
#include "core/store/Settings.h"
#include "core/store/TableAccess.h"
#include "render/ReportRender.h"

// Printed by usage after the problem, below the usage line.
const char kReportUsage[] =
    "  report DIR NAME --from YYYY-MM-DD --through YYYY-MM-DD [--folders all|N,N,...]\n"
    "         [--account N] --format txt|tab|pdf|csv|xlsx [--out FILE]\n"
    "      build a report from the tables in DIR, as with no printer selected\n"
    "      (60 lines a page), and write it to FILE or, as txt, tab or csv, to\n"
    "      standard output; all folders unless --folders names some. csv and\n"
    "      xlsx give the report as data: one row per line, ISO dates, plain numbers\n";

const char kExportJournalUsage[] =
    "  export-journal DIR --from YYYY-MM-DD --through YYYY-MM-DD --format csv|xlsx\n"
    "                 [--folders all|N,N,...] [--out FILE]\n"
    "      every income and expense record of the period in date order, for the\n"
    "      accountant, with the chart of accounts and the folders: a workbook with\n"
    "      the sheets Journal and Accounts, or CSV, the accounts then in\n"
    "      FILE-accounts.csv beside FILE (without --out the journal goes to\n"
    "      standard output and the accounts are not written)\n";

namespace {

// Workbook is the xlsx format; Csv and Workbook make the report collect its data as rows.
enum class Format { Text, Tab, Pdf, Csv, Workbook };

// Filled only by parse. A default-made Options means every folder, no account and text, which
// openForReading uses to list all folders.
struct Options {
    QString dir;
    QString name;
    QDate from;
    QDate through;
    // Stays true for no --folders or for --folders all; folders is then empty and unused.
    bool allFolders = true;
    QList<int> folders;
    // Set only when --account is given, to a number from 0 to 9999.
    std::optional<int> account;
    Format format = Format::Text;
    QString out;
};

// Exit code 2 marks a usage error, as RunCli documents.
int usage(QTextStream& err, const QString& problem) {
    err << problem << "\n\nUsage: tallywick-cli report DIR NAME ...\n" << kReportUsage;
    err.flush();
    return 2;
}

int journalUsage(QTextStream& err, const QString& problem) {
    err << problem << "\n\nUsage: tallywick-cli export-journal DIR ...\n" << kExportJournalUsage;
    err.flush();
    return 2;
}

// The date as the day number the tables and ReportRequest use, built by EncodeDate from year,
// month and day.
double dayOf(const QDate& d) {
    return EncodeDate(d.year(), d.month(), d.day());
}

// Reads the options; an empty text when they are usable, else the problem.
// journal: export-journal's options (no report name, no --account; csv or
// xlsx only).
QString parse(QStringList args, Options* o, bool journal = false) {
    // Finds an option, copies its value and removes both words from args, so that only the
    // positional arguments are left once every option is taken.
    auto take = [&args](const QString& name, QString* value) -> QString {
        const qsizetype at = args.indexOf(name);
        if (at < 0) return QString();
        // A next word starting with "--" is taken as another option, not as a value, so "--from
        // --through X" is refused here.
        if (at + 1 >= args.size() || args[at + 1].startsWith("--")) return name + " needs a value.";
        *value = args[at + 1];
        args.remove(at, 2);
        // The first copy has been removed, so any second match means the option was given twice.
        if (args.contains(name)) return name + " is given twice.";
        return QString();
    };
    QString from, through, folders, account, format;
    // --account is taken even for export-journal, so that it can be refused below instead of
    // counting as a positional argument.
    for (auto [name, value] : {std::pair{"--from", &from},
                               {"--through", &through},
                               {"--folders", &folders},
                               {"--account", &account},
                               {"--format", &format},
                               {"--out", &o->out}}) {
        const QString problem = take(name, value);
        if (!problem.isEmpty()) return problem;
    }
    const QString command = journal ? "export-journal" : "report";
    if (journal) {
        // After the options are removed exactly the folder must be left; "export-journal DIR
        // extra" leaves two words and fails.
        if (args.size() != 1 || args[0].startsWith("--") || !account.isEmpty())
            return "export-journal needs a folder, and knows no other arguments.";
        o->dir = args[0];
        if (format.isEmpty()) return "export-journal needs --format csv or xlsx.";
        if (format != "csv" && format != "xlsx")
            return "--format must be csv or xlsx, not " + format + ".";
    } else {
        if (args.size() != 2 || args[0].startsWith("--") || args[1].startsWith("--"))
            return "report needs a folder and a report name, and knows no other arguments.";
        o->dir = args[0];
        o->name = args[1];
    }
    // The period is checked before --format, so a report with neither gets the period problem
    // first.
    if (from.isEmpty() || through.isEmpty()) return command + " needs --from and --through.";
    for (const QString& problem : {ParseDateOption("--from", from, &o->from),
                                   ParseDateOption("--through", through, &o->through)})
        if (!problem.isEmpty()) return problem;
    if (QString problem = PeriodOrderProblem(o->from, o->through); !problem.isEmpty())
        return problem;
    // For export-journal the format is already csv or xlsx here and maps to Csv or Workbook.
    if (format == "txt")
        o->format = Format::Text;
    else if (format == "tab")
        o->format = Format::Tab;
    else if (format == "pdf")
        o->format = Format::Pdf;
    else if (format == "csv")
        o->format = Format::Csv;
    else if (format == "xlsx")
        o->format = Format::Workbook;
    else
        return format.isEmpty()
                   ? "report needs --format txt, tab, pdf, csv or xlsx."
                   : "--format must be txt, tab, pdf, csv or xlsx, not " + format + ".";
    // Only txt, tab and csv can go to standard output. An xlsx journal without --out is refused
    // here too, so the journal's standard output is always CSV.
    if (o->format == Format::Pdf && o->out.isEmpty()) return "A PDF report needs --out FILE.";
    if (o->format == Format::Workbook && o->out.isEmpty()) return "A workbook needs --out FILE.";
    // "--folders 3, 12,3" gives folders [3, 12]: each part is trimmed, kept only if it is from 1
    // to 9999, and a repeat is dropped.
    if (!folders.isEmpty() && folders != "all") {
        o->allFolders = false;
        for (const QString& part : folders.split(',')) {
            bool ok = false;
            const int n = part.trimmed().toInt(&ok);
            if (!ok || n < 1 || n > 9999)
                return "--folders takes all or folder numbers: " + folders;
            if (!o->folders.contains(n)) o->folders << n;
        }
    }
    if (!account.isEmpty()) {
        bool ok = false;
        const int n = account.toInt(&ok);
        if (!ok || n < 0 || n > 9999) return "--account takes an account number: " + account;
        o->account = n;
    }
    return QString();
}

// The messages a builder gives, on standard error; every question is
// answered with its first button.
class ErrorPrompter : public Prompter {
  public:
    explicit ErrorPrompter(QTextStream& err) : err_(err) {}
    // The asked count lets RunReportCommand stay quiet when a builder has already told why it made
    // nothing.
    int ask(PromptKind, const QString& text, int buttons) override {
        ++asked;
        err_ << text << "\n";
        // The first of Ok, Yes, No, Cancel that the question offers, in that order; Ok when it
        // offers none of them.
        for (int b : {BtnOk, BtnYes, BtnNo, BtnCancel})
            if (buttons & b) return b;
        return BtnOk;
    }
    int asked = 0;

  private:
    QTextStream& err_;
};

// The folders and the account from the options instead of the windows.
class OptionChooser : public ReportChooser {
  public:
    OptionChooser(DataStore& books, const Options& o, QTextStream& err)
        : books_(books), o_(o), err_(err) {}
    // Goes through the folder table, loading each record, so the folders come back in that table's
    // order and only those that exist.
    QList<int> chooseFolders() override {
        QList<int> chosen;
        // Returning true goes on to the next folder.
        ForEachFolder(books_, [this, &chosen](long) {
            LoadFolderRec(books_);
            if (o_.allFolders || o_.folders.contains(books_.folderRec().FolNo))
                chosen << books_.folderRec().FolNo;
            return true;
        });
        return chosen;
    }
    // -1 with failed set when --account is missing or matches no account of that kind; the reason
    // is already on err.
    long chooseAccount(AccountKind kind) override {
        if (!o_.account) {
            err_ << "This report is about one account: name it with --account N.\n";
            failed = true;
            return -1;
        }
        AccountTable& t =
            kind == AccountKind::Income ? books_.incomeAccounts() : books_.expenseAccounts();
        // AccountRecordOf gives 0 when the number is in neither the table nor its index; that is
        // taken as no such account.
        if (const long recNo = AccountRecordOf(t, *o_.account); recNo != 0) return recNo;
        err_ << "There is no account " << *o_.account << ".\n";
        failed = true;
        return -1;
    }
    // Checked before the builder's outcome, so a missing account ends with exit code 1 and only
    // this message.
    bool failed = false;

  private:
    DataStore& books_;
    const Options& o_;
    QTextStream& err_;
};

// Writes the finished document where the options say.
class FilePresenter : public ReportPresenter {
  public:
    FilePresenter(const SettingsRecord& settings, const Options& o, QTextStream& out)
        : settings_(settings), o_(o), out_(out) {}
    // PDF goes to a file through the painting, csv and xlsx as data rows, txt and tab as the
    // exported document to a file or standard output.
    void present(const ReportWriter& report) override {
        presented = true;
        if (o_.format == Format::Pdf) {
            result = SaveReportPdfFile(report, settings_, o_.out);
            return;
        }
        if (o_.format == Format::Csv || o_.format == Format::Workbook) {
            presentData(report);
            return;
        }
        const ExportMode mode =
            o_.format == Format::Tab ? ExportMode::TabDelimited : ExportMode::PlainText;
        if (!o_.out.isEmpty()) {
            result = SaveExport(report.doc(), mode, o_.out);
            return;
        }
        // The writer is told to stop when the stream goes into an error state.
        WriteExport(report.doc(), mode, [this](std::string_view bytes) {
            out_ << QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
            return out_.status() == QTextStream::Ok;
        });
        out_.flush();
    }
    // False after a build means the builder never reached the presenter, as when it said why on
    // the prompter.
    bool presented = false;
    Result result = Result::ok();

  private:
    // Needs the rows the writer kept, which RunReportCommand asks for only for csv and xlsx.
    void presentData(const ReportWriter& report) {
        const ReportData* data = report.data();
        if (data == nullptr) {
            result = Result::failure("The report kept no data.");
            return;
        }
        if (!o_.out.isEmpty()) {
            result = SaveReportData(
                *data, report.titles(),
                o_.format == Format::Csv ? DataFormat::Csv : DataFormat::Workbook, o_.out);
            return;
        }
        // Reached only for csv: parse does not let a workbook go without --out.
        CsvSink sink([this](std::string_view bytes) {
            out_ << QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
            return out_.status() == QTextStream::Ok;
        });
        data->writeTo(sink, QString(), report.titles());
        sink.finish();
        out_.flush();
    }
    const SettingsRecord& settings_;
    const Options& o_;
    QTextStream& out_;
};

// Puts back what the command changed in the program's shared state.
struct Restore {
    // Each member takes the shared value as it stands when the Restore is made, and the destructor
    // sets it back.
    ~Restore() {
        SetReportPresenter(presenter);
        SetReportChooser(chooser);
        SetPrompter(prompter);
        // The status sink is cleared, not restored: openForReading clears it as well.
        SetStatusSink(nullptr);
        SetPageLinesSource(pageLines);
    }
    ReportPresenter* presenter = CurrentReportPresenter();
    ReportChooser* chooser = CurrentReportChooser();
    Prompter* prompter = CurrentPrompter();
    PageLinesSource pageLines = CurrentPageLinesSource();
};

// Opens the tables of the folder o.dir read-only, after its settings, and
// checks o's folders; 0 when all is well, else the exit code, the reason
// told on err.
int openForReading(DataStore& books, const Options& o, const QList<TableId>& tables,
                   QTextStream& err, int (*usageOf)(QTextStream&, const QString&) = usage) {
    // Checked before anything is opened, so a missing folder gets exit code 1 and no settings
    // message.
    if (!QFileInfo(o.dir).isDir()) {
        err << "The folder " << o.dir << " does not exist.\n";
        return 1;
    }
    TellUnreadSettings(o.dir, err);

    // The settings line is never shown while the command runs.
    SetStatusSink(nullptr);
    // Pages as with no printer selected: 60 rows.
    SetPageLinesSource(nullptr);
    InitEngine(books, o.dir);
    ReadOnlyEngine(books);
    // The settings give the tax name and the report font.
    Result opened = books.open(TableId::ProgramSettings);
    if (opened) {
        LoadSettings(books);
        opened = books.close(TableId::ProgramSettings);
    }
    // Stops at the first table that does not open; opened then carries that failure's message.
    for (TableId id : tables) {
        if (!opened) break;
        opened = books.open(id);
    }
    if (!opened) {
        err << opened.message() << "\n";
        static_cast<void>(books.closeHandles());
        // The handles are closed first so the index check runs on tables no longer held open.
        if (const QStringList stale = TablesWithUnusableIndexes(books); !stale.isEmpty())
            TellIndexFilesOutOfDate(o.dir, stale, err);
        return 1;
    }
    // Skipped when the folder table has no data; a report then says on its own that there are no
    // folders.
    if (!o.allFolders && books.folders().data != nullptr) {
        // The chooser keeps a reference: the options must outlive it.
        const Options everyFolder;
        OptionChooser all(books, everyFolder, err);
        const QList<int> folders = all.chooseFolders();
        // A number that is no folder would be taken for the next folder
        // (FolderName seeks), so it is refused before any report is made.
        for (int n : o.folders)
            if (!folders.contains(n))
                return usageOf(err, "There is no folder " + QString::number(n) + ".");
    }
    return 0;
}

}  // namespace

// Here args begin with the command word, unlike RunReportCommand's. Only the value after the first
// --format is looked at.
bool ReportCommandNeedsPainting(const QStringList& args) {
    const qsizetype at = args.indexOf("--format");
    return !args.isEmpty() && (args[0] == "report" || args[0] == "tax-return") && at >= 0 &&
           at + 1 < args.size() && args[at + 1] == "pdf";
}

Result SaveReportPdfFile(const ReportWriter& report, const SettingsRecord& settings,
                         const QString& fileName) {
    // Without a QGuiApplication there is no painting to draw the PDF with.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
        return Result::failure("A PDF needs the program's painting, which did not start.");
    // The report font of the settings, over the application's own.
    QFont font = QGuiApplication::font();
    if (!settings.FontName.trimmed().isEmpty()) font.setFamily(settings.FontName.trimmed());
    // A size of zero or less keeps the application font's size, as a blank family name keeps its
    // family.
    if (settings.FontSize > 0) font.setPointSize(settings.FontSize);
    return SaveReportPdf(report, fileName, font, DefaultReportPageLayout());
}

// The order of checks sets the exit code: usage problems and an unknown report name give 2 before
// the books are opened.
int RunReportCommand(const QStringList& args, QTextStream& out, QTextStream& err) {
    Options o;
    const QString problem = parse(args, &o);
    if (!problem.isEmpty()) return usage(err, problem);
    // Builders are registered before any report name is looked up.
    RegisterReportBuilders();
    const ReportEntry* entry = FindReport(o.name);
    if (entry == nullptr) {
        const QStringList names = ReportNames();
        return usage(err, "There is no report " + o.name + ". Reports: " +
                              (names.isEmpty() ? QString("none yet") : names.join(", ")) + ".");
    }
    // Checked before the books are opened, so the run fails without reading any table.
    if (o.format == Format::Pdf &&
        qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
        err << "A PDF report needs the program's painting, which did not start.\n";
        return 1;
    }
    // The command's own books, closed and released as it ends.
    DataStore books;
    // Made before the prompter, presenter and chooser are swapped in, so it holds the state from
    // before the command.
    Restore restore;
    ErrorPrompter prompter(err);
    SetPrompter(&prompter);
    if (const int failed = openForReading(books, o, entry->tables, err); failed != 0) return failed;
    ReportRequest request;
    request.from = dayOf(o.from);
    request.to = dayOf(o.through);

    FilePresenter presenter(books.settings(), o, out);
    OptionChooser chooser(books, o, err);
    SetReportPresenter(&presenter);
    SetReportChooser(&chooser);
    ReportWriter writer;
    // Only the data formats need the rows; present's data() is null without this.
    writer.collectData(o.format == Format::Csv || o.format == Format::Workbook);
    const ReportOutcome outcome = entry->build(books, writer, request);

    // The chooser has already told why on err, so the builder's outcome is not written as well.
    if (chooser.failed) return 1;
    // "Report contains no data.", "Create folders before running reports", or
    // a table that could not be read.
    if (!outcome.message.isEmpty()) {
        err << outcome.message << "\n";
        return 1;
    }
    // When a question was asked, its text is already on err and no second line is added.
    if (!presenter.presented) {
        if (prompter.asked == 0) err << "No report was made.\n";
        return 1;
    }
    if (!presenter.result) {
        err << presenter.result.message() << "\n";
        return 1;
    }
    return 0;
}

// Like the report command, but with no builder and no chooser: the named folders go straight into
// the request.
int RunExportJournalCommand(const QStringList& args, QTextStream& out, QTextStream& err) {
    Options o;
    const QString problem = parse(args, &o, true);
    if (!problem.isEmpty()) return journalUsage(err, problem);
    DataStore books;
    Restore restore;
    ErrorPrompter prompter(err);
    SetPrompter(&prompter);
    if (const int failed = openForReading(books, o, JournalTables(), err, journalUsage);
        failed != 0)
        return failed;
    ReportRequest request;
    request.from = dayOf(o.from);
    request.to = dayOf(o.through);
    // An empty folders list in the request means every folder.
    if (!o.allFolders) request.folders = o.folders;
    const DataFormat format = o.format == Format::Csv ? DataFormat::Csv : DataFormat::Workbook;
    // With a file, ExportJournal writes the workbook, or the CSV journal with its accounts beside
    // it.
    if (!o.out.isEmpty()) {
        if (const Result saved = ExportJournal(books, request, format, o.out); !saved) {
            err << saved.message() << "\n";
            return 1;
        }
        return 0;
    }
    // Without a file: the journal as CSV on standard output.
    CsvSink journal([&out](std::string_view bytes) {
        out << QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
        return out.status() == QTextStream::Ok;
    });
    // Takes the account rows and drops them, as the usage says that without --out the accounts are
    // not written.
    struct Nowhere : DataSink {
        bool begin(const QString&, const std::vector<DataColumn>&) override { return true; }
        bool row(const DataRow&) override { return true; }
        bool about(const QStringList&) override { return true; }
    } nowhere;
    QString why;
    // finish runs only after WriteJournal succeeds; a failure of either gives why, or the general
    // message when why is empty.
    const bool written = WriteJournal(books, request, journal, nowhere, &why) && journal.finish();
    out.flush();
    if (!written) {
        err << (why.isEmpty() ? QString("The journal could not be written.") : why) << "\n";
        return 1;
    }
    return 0;
}
