#include "cli/ReportCommand.h"

#include "cli/Cli.h"

#include <QCoreApplication>
#include <QDate>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <optional>

#include "core/conversions/DbUtil.h"
#include "core/reports/ReportBuilders.h"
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

const char kReportUsage[] =
    "  report DIR NAME --from YYYY-MM-DD --through YYYY-MM-DD [--folders all|N,N,...]\n"
    "         [--account N] --format txt|tab|pdf [--out FILE]\n"
    "      build a report from the tables in DIR, as with no printer selected\n"
    "      (60 lines a page), and write it to FILE or, as txt or tab, to standard\n"
    "      output; all folders unless --folders names some\n";

namespace {

enum class Format { Text, Tab, Pdf };

struct Options {
    QString dir;
    QString name;
    QDate from;
    QDate through;
    bool allFolders = true;
    QList<int> folders;
    std::optional<int> account;
    Format format = Format::Text;
    QString out;
};

int usage(QTextStream& err, const QString& problem) {
    err << problem << "\n\nUsage: tallywick-cli report DIR NAME ...\n" << kReportUsage;
    err.flush();
    return 2;
}

double dayOf(const QDate& d) {
    return EncodeDate(d.year(), d.month(), d.day());
}

// Reads the options; an empty text when they are usable, else the problem.
QString parse(QStringList args, Options* o) {
    auto take = [&args](const QString& name, QString* value) -> QString {
        const qsizetype at = args.indexOf(name);
        if (at < 0) return QString();
        if (at + 1 >= args.size() || args[at + 1].startsWith("--")) return name + " needs a value.";
        *value = args[at + 1];
        args.remove(at, 2);
        if (args.contains(name)) return name + " is given twice.";
        return QString();
    };
    QString from, through, folders, account, format;
    for (auto [name, value] : {std::pair{"--from", &from},
                               {"--through", &through},
                               {"--folders", &folders},
                               {"--account", &account},
                               {"--format", &format},
                               {"--out", &o->out}}) {
        const QString problem = take(name, value);
        if (!problem.isEmpty()) return problem;
    }
    if (args.size() != 2 || args[0].startsWith("--") || args[1].startsWith("--"))
        return "report needs a folder and a report name, and knows no other arguments.";
    o->dir = args[0];
    o->name = args[1];
    if (from.isEmpty() || through.isEmpty()) return "report needs --from and --through.";
    for (const QString& problem : {ParseDateOption("--from", from, &o->from),
                                   ParseDateOption("--through", through, &o->through)})
        if (!problem.isEmpty()) return problem;
    if (QString problem = PeriodOrderProblem(o->from, o->through); !problem.isEmpty())
        return problem;
    if (format == "txt")
        o->format = Format::Text;
    else if (format == "tab")
        o->format = Format::Tab;
    else if (format == "pdf")
        o->format = Format::Pdf;
    else
        return format.isEmpty() ? "report needs --format txt, tab or pdf."
                                : "--format must be txt, tab or pdf, not " + format + ".";
    if (o->format == Format::Pdf && o->out.isEmpty()) return "A PDF report needs --out FILE.";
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
    int ask(PromptKind, const QString& text, int buttons) override {
        ++asked;
        err_ << text << "\n";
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
    QList<int> chooseFolders() override {
        QList<int> chosen;
        ForEachFolder(books_, [this, &chosen](long) {
            LoadFolderRec(books_);
            if (o_.allFolders || o_.folders.contains(books_.folderRec().FolNo))
                chosen << books_.folderRec().FolNo;
            return true;
        });
        return chosen;
    }
    long chooseAccount(AccountKind kind) override {
        if (!o_.account) {
            err_ << "This report is about one account: name it with --account N.\n";
            failed = true;
            return -1;
        }
        AccountTable& t =
            kind == AccountKind::Income ? books_.incomeAccounts() : books_.expenseAccounts();
        if (const long recNo = AccountRecordOf(t, *o_.account); recNo != 0) return recNo;
        err_ << "There is no account " << *o_.account << ".\n";
        failed = true;
        return -1;
    }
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
    void present(const ReportWriter& report) override {
        presented = true;
        if (o_.format == Format::Pdf) {
            result = SaveReportPdfFile(report, settings_, o_.out);
            return;
        }
        const ExportMode mode =
            o_.format == Format::Tab ? ExportMode::TabDelimited : ExportMode::PlainText;
        if (!o_.out.isEmpty()) {
            result = SaveExport(report.doc(), mode, o_.out);
            return;
        }
        WriteExport(report.doc(), mode, [this](std::string_view bytes) {
            out_ << QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
            return out_.status() == QTextStream::Ok;
        });
        out_.flush();
    }
    bool presented = false;
    Result result = Result::ok();

  private:
    const SettingsRecord& settings_;
    const Options& o_;
    QTextStream& out_;
};

// Puts back what the command changed in the program's shared state.
struct Restore {
    ~Restore() {
        SetReportPresenter(presenter);
        SetReportChooser(chooser);
        SetPrompter(prompter);
        SetStatusSink(nullptr);
        SetPageLinesSource(pageLines);
    }
    ReportPresenter* presenter = CurrentReportPresenter();
    ReportChooser* chooser = CurrentReportChooser();
    Prompter* prompter = CurrentPrompter();
    PageLinesSource pageLines = CurrentPageLinesSource();
};

}  // namespace

bool ReportCommandNeedsPainting(const QStringList& args) {
    const qsizetype at = args.indexOf("--format");
    return !args.isEmpty() && (args[0] == "report" || args[0] == "tax-return") && at >= 0 &&
           at + 1 < args.size() && args[at + 1] == "pdf";
}

Result SaveReportPdfFile(const ReportWriter& report, const SettingsRecord& settings,
                         const QString& fileName) {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
        return Result::failure("A PDF needs the program's painting, which did not start.");
    // The report font of the settings, over the application's own.
    QFont font = QGuiApplication::font();
    if (!settings.FontName.trimmed().isEmpty()) font.setFamily(settings.FontName.trimmed());
    if (settings.FontSize > 0) font.setPointSize(settings.FontSize);
    return SaveReportPdf(report, fileName, font, DefaultReportPageLayout());
}

int RunReportCommand(const QStringList& args, QTextStream& out, QTextStream& err) {
    Options o;
    const QString problem = parse(args, &o);
    if (!problem.isEmpty()) return usage(err, problem);
    RegisterReportBuilders();
    const ReportEntry* entry = FindReport(o.name);
    if (entry == nullptr) {
        const QStringList names = ReportNames();
        return usage(err, "There is no report " + o.name + ". Reports: " +
                              (names.isEmpty() ? QString("none yet") : names.join(", ")) + ".");
    }
    if (o.format == Format::Pdf &&
        qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
        err << "A PDF report needs the program's painting, which did not start.\n";
        return 1;
    }
    if (!QFileInfo(o.dir).isDir()) {
        err << "The folder " << o.dir << " does not exist.\n";
        return 1;
    }
    TellUnreadSettings(o.dir, err);

    // The command's own books, closed and released as it ends.
    DataStore books;
    Restore restore;
    ErrorPrompter prompter(err);
    SetPrompter(&prompter);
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
    for (TableId id : entry->tables) {
        if (!opened) break;
        opened = books.open(id);
    }
    if (!opened) {
        err << opened.message() << "\n";
        static_cast<void>(books.closeHandles());
        if (const QStringList stale = TablesWithUnusableIndexes(books); !stale.isEmpty())
            TellIndexFilesOutOfDate(o.dir, stale, err);
        return 1;
    }
    if (!o.allFolders && books.folders().data != nullptr) {
        // The chooser keeps a reference: the options must outlive it.
        const Options everyFolder;
        OptionChooser all(books, everyFolder, err);
        const QList<int> folders = all.chooseFolders();
        // A number that is no folder would be taken for the next folder
        // (FolderName seeks), so it is refused before any report is made.
        for (int n : o.folders)
            if (!folders.contains(n))
                return usage(err, "There is no folder " + QString::number(n) + ".");
    }
    ReportRequest request;
    request.from = dayOf(o.from);
    request.to = dayOf(o.through);

    FilePresenter presenter(books.settings(), o, out);
    OptionChooser chooser(books, o, err);
    SetReportPresenter(&presenter);
    SetReportChooser(&chooser);
    ReportWriter writer;
    const ReportOutcome outcome = entry->build(books, writer, request);

    if (chooser.failed) return 1;
    // "Report contains no data.", "Create folders before running reports", or
    // a table that could not be read.
    if (!outcome.message.isEmpty()) {
        err << outcome.message << "\n";
        return 1;
    }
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
