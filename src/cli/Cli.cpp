/*
 * Runs the command-line program. RunCli takes the command word, pulls its options out of the
 * argument list with takeOption, takeNumber and takePeriod, and answers an argument problem with
 * the usage and exit 2 before any command runs. Each command function writes results to out and
 * problems to err and returns 0 or 1. Most writing commands run in one order: check the folder,
 * take the folder lock through lockFolder, refuse while a table has records past its count, attach
 * a TextStatus, InitEngine, do the work, then ReleaseEngine and detach the sink. Commands that
 * only read skip the lock and make the engine read-only.
 */
#include "cli/Cli.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <memory>
#include <optional>

#include "core/bank/BankImport.h"
#include "core/bank/BankMemory.h"
#include "core/conversions/DbUtil.h"
#include "core/ledger/LedgerOps.h"
#include "core/period/PeriodLock.h"
#include "core/period/PeriodOps.h"
#include "core/reports/ReportExport.h"
#include "core/reports/ReportWriter.h"
#include "core/safety/Backup.h"
#include "core/safety/FolderLock.h"
#include "core/safety/FolderSettings.h"
#include "core/safety/RestorePoints.h"
#include "core/seams/Clock.h"
#include "core/seams/Prompts.h"
#include "core/seams/StatusLine.h"
#include "core/store/BulkChange.h"
#include "core/store/DataStore.h"
#include "core/store/Maintenance.h"
#include "core/store/NewTables.h"
#include "core/store/OpenBooks.h"
#include "core/store/PastCount.h"
#include "core/store/TableAccess.h"
#include "core/store/TableReader.h"
#include "core/tax/TaxForm.h"
#include "core/tax/TaxReturn.h"
#include "core/tax/TaxReturnReport.h"

#include "cli/ReportCommand.h"

namespace {

// The usage, in two parts around the report command's own lines.
const char kUsage[] =
    "Usage: tallywick-cli COMMAND ...\n"
    "       tallywick-cli --version | --help\n"
    "\n"
    "Commands:\n"
    "  create-tables DIR [--sample] [--force]\n"
    "      write the six tables and their index files into DIR: empty, or with\n"
    "      the sample business; existing tables are replaced only with --force\n"
    "  dump DIR ALIAS [--tag NAME]\n"
    "      print a table's records as tab-separated text, in a tag's order\n"
    "      when one is named; deleted records are marked with *\n"
    "  check DIR\n"
    "      open every table and verify each index tag against its table\n"
    "  rebuild-indexes DIR\n"
    "      make the index files of the five data tables again\n"
    "  pack DIR\n"
    "      physically remove the records marked deleted\n"
    "  backup DIR TARGET\n"
    "      copy the five data tables of DIR into the folder TARGET as .bak files\n"
    "  restore DIR SOURCE\n"
    "      put the tables backed up in SOURCE in place of those of DIR and make\n"
    "      the index files again; a restore point of the tables is made first\n"
    "  repair DIR TABLE --adopt | --set-aside\n"
    "      decide what becomes of the records standing after the count of the\n"
    "      table's header (another program's append whose count was lost); the\n"
    "      writing commands refuse the books until then (exit 1). --adopt counts\n"
    "      the whole records in as records of the table (a record cut short after\n"
    "      them is set aside); --set-aside moves the bytes to the new file\n"
    "      TABLE.dbf.after-COUNT.YYYY-MM-DDTHH-MM-SS beside the table and cuts\n"
    "      them. Either makes the table's index files again\n";

// The commands after report, in the order of the README's table.
const char kUsageAfterReport[] =
    "  import-payments DIR FILE --from YYYY-MM-DD --through YYYY-MM-DD --account N\n"
    "                  --folder N\n"
    "      replace the imported income records of the range by the payments of the\n"
    "      payment table FILE (gstpmt.dbf, or the folder that holds it), filed\n"
    "      under income account N and folder N; a restore point is made first\n"
    "  import-bank DIR FILE [--profile NAME] [--date-order ORDER] [--folder N]\n"
    "              [--commit]\n"
    "      read the bank statement FILE (CSV, OFX or QIF) and print what each of\n"
    "      its lines would become, tab-separated: line, date, amount, description,\n"
    "      kind, account, folder, tax, duplicate, what is missing; nothing changes.\n"
    "      Lines are filed by the rules and by the latest record of the same payee;\n"
    "      --folder N files the others in folder N. A CSV file is read with the\n"
    "      profile NAME, else the profile its header row is kept under, else as\n"
    "      its columns are guessed; --date-order (day-first, month-first,\n"
    "      year-first) settles dates that read both ways. --commit imports the\n"
    "      lines not already in the books as income and expense records in one\n"
    "      operation, a restore point made first; refused (nothing changed) while\n"
    "      one of them has no account or folder, or falls in the locked period\n"
    "  bank-rules DIR [--add TEXT --income|--expense --account N --folder N\n"
    "             [--no-tax] | --remove N]\n"
    "      list the rules that file a statement's lines (the first whose TEXT the\n"
    "      line's description contains, without regard to case, files it), after\n"
    "      adding one at the end or removing the Nth\n"
    "  tax-return DIR --form au-bas|uk-vat|nz-gst|plain --from YYYY-MM-DD\n"
    "             --through YYYY-MM-DD [--format txt|json|pdf] [--out FILE] [--lodge]\n"
    "      the tax return of the period worked out from the books: each box of the\n"
    "      form with its figure, and the adjustments to earlier lodged returns\n"
    "      that later changes make; pdf (which needs --out) is the report the\n"
    "      program prints; --lodge keeps it as lodged and locks the records up\n"
    "      to the period's end. Tallywick does not submit returns\n"
    "  tax-returns DIR\n"
    "      the lodged returns, newest first\n"
    "  account-category DIR [--income|--expense --account N [CATEGORY]]\n"
    "      show each account's category for tax returns, or set one: for income\n"
    "      taxable-sales, gst-free-sales, export-sales, input-taxed-sales,\n"
    "      not-reported; for expenses purchases-with-tax, purchases-without-tax,\n"
    "      capital-purchases, not-reported\n"
    "  archive DIR --from YYYY-MM-DD --through YYYY-MM-DD\n"
    "  de-archive DIR --from YYYY-MM-DD --through YYYY-MM-DD\n"
    "      set or clear the archive mark of the income and expense records dated\n"
    "      in the range; a restore point is made first\n"
    "  lock DIR [--until YYYY-MM-DD | --off]\n"
    "      show the lock of filed periods; --until locks the income and expense\n"
    "      records dated on or before the date (1900-01-01 or later), --off lifts\n"
    "      the lock. While it is on, the writing commands refuse to change a\n"
    "      locked record (exit 1)\n"
    "  restore-points DIR\n"
    "      list the restore points of DIR, newest first: the date, the time and\n"
    "      the operation each was made before\n"
    "  undo DIR\n"
    "      undo the operation of the newest restore point: put its tables back\n"
    "      (the records entered since are lost) and make the index files again\n"
    "\n"
    "Dates are written YYYY-MM-DD; a period ends on or after the day it starts.\n";

// The project's version, which the build passes in.
const char* programVersion() {
#ifdef TALLYWICK_VERSION
    return TALLYWICK_VERSION;
#else
    // When the build passes no version, --version prints the program name alone.
    return "";
#endif
}

void printUsage(QTextStream& stream) {
    // The lines of the report and export-journal commands are placed between the two parts, so
    // help lists the commands in one order.
    stream << kUsage << kReportUsage << kExportJournalUsage << kUsageAfterReport;
}

// Always returns 2, the exit code kept for argument problems. The problem line, when there is one,
// comes before the full usage, with a blank line between them.
int usage(QTextStream& err, const QString& problem) {
    if (!problem.isEmpty()) err << problem << "\n\n";
    printUsage(err);
    err.flush();
    return 2;
}

// A path that exists but is a file counts as no folder.
bool folderExists(const QString& dir, QTextStream& err) {
    QFileInfo info(dir);
    if (info.exists() && info.isDir()) return true;
    err << "The folder " << dir << " does not exist.\n";
    return false;
}

bool tablesPresent(const QString& dir, QTextStream& err) {
    if (!folderExists(dir, err)) return false;
    const QString missing = MissingTable(dir);
    // MissingTable gives an empty name when every table is there. Otherwise the name it gives is
    // reported.
    if (missing.isEmpty()) return true;
    err << "The folder " << dir << " holds no table " << missing << ".\n";
    return false;
}

int dump(const QString& dir, const QString& alias, const QString& tagName, QTextStream& out,
         QTextStream& err) {
    if (!folderExists(dir, err)) return 1;
    TableReader table(dir);
    // Record-number order needs no index file: a table whose tags are out of
    // date still prints.
    bool indexFault = false;
    // indexFault lets an index problem be told apart from other open failures, so the rebuild hint
    // is printed only in that case.
    if (Result opened = table.open(alias, !tagName.isEmpty(), &indexFault); !opened) {
        err << "Cannot open " << alias << ": " << opened.message() << "\n";
        if (indexFault) TellIndexFilesOutOfDate(dir, {alias.toUpper()}, err);
        return 1;
    }
    // A count fault is only a note: the records are still printed, and the exit code stays 0.
    if (const QString fault = table.countFault(); !fault.isEmpty())
        err << "Note: " << fault << "\n";
    if (!tagName.isEmpty() && !table.selectTag(tagName)) {
        err << alias.toUpper() << " has no tag " << tagName << "\n";
        return 1;
    }
    // Each record row has the same columns as this header. DELETED holds * for a deleted record
    // and nothing otherwise.
    out << "RECNO\tDELETED";
    for (const QString& name : table.fieldNames()) out << "\t" << name;
    out << "\n";
    const Result read =
        table.forEachRecord([&out](long recNo, bool deleted, const QStringList& fields) {
            out << recNo << "\t" << (deleted ? "*" : "");
            for (const QString& field : fields) out << "\t" << field;
            out << "\n";
        });
    // Rows printed before a read failure stay on out. The failure goes to err with exit 1.
    if (!read) {
        err << "Reading " << alias << " failed: " << read.message() << "\n";
        return 1;
    }
    return 0;
}

int check(const QString& dir, QTextStream& out, QTextStream& err) {
    if (!folderExists(dir, err)) return 1;
    bool allGood = true;
    QStringList outOfDate;
    // Every table is reported, even after one fails to open. Out-of-date aliases are gathered
    // whatever else went wrong, so the rebuild hint comes once, at the end.
    for (const TableCheck& c : CheckTables(dir)) {
        if (c.indexesOutOfDate) outOfDate << c.alias;
        if (!c.opened) {
            out << c.alias << ": " << c.openProblem << "\n";
            allGood = false;
        } else if (!c.inOrder()) {
            allGood = false;
            out << c.alias << ": problems found\n";
            if (!c.openProblem.isEmpty()) out << "  " << c.openProblem << "\n";
            out << c.report;
            if (!c.missingTags.isEmpty())
                out << "  missing tags: " << c.missingTags.join(", ") << "\n";
        } else {
            // A count of 1 gives "ok, 1 record" and any other count the plural. The tag list is
            // left out when a table has no tags.
            out << c.alias << ": ok, " << c.records << (c.records == 1 ? " record" : " records")
                << (c.tags.isEmpty() ? QString() : ", tags " + c.tags.join(", ")) << "\n";
        }
    }
    out << (allGood ? "All tables are in order.\n" : "Some tables need attention.\n");
    if (!outOfDate.isEmpty()) TellIndexFilesOutOfDate(dir, outOfDate, err);
    // Exit 1 when any table needs attention, even if only its index files are out of date.
    return allGood ? 0 : 1;
}

// The writing commands hold the data folder's lock while they run, and open
// the books as the desktop program does at its start (OpenBooks): what was
// cut short is finished first, and what stands in the way of the command's
// work (writes, of WritesBeside) is refused, naming it, before anything
// changes.
bool lockFolder(const QString& dir, FolderLock* lock, QTextStream& err, unsigned writes) {
    // books exists only for the opening and repair; its state goes when this returns. The lock is
    // the caller's object, so it lasts as long as the command does.
    DataStore books;
    const BooksOpening opened = OpenBooks(books, dir, *lock, OpenFor::Command, writes);
    // When the lock could not be taken, that message alone is printed.
    if (opened.notLocked) {
        err << opened.result.message() << "\n";
        return false;
    }
    // The note about work that was cut short and then finished is printed even when the opening
    // fails after it.
    if (!opened.cutShort.isEmpty()) err << opened.cutShort << "\n";
    // What the repair would not touch is named, once, before the work.
    for (const QString& line : opened.restorePointsLeftAlone) err << line << "\n";
    // Success means the lock is held and nothing stands in the way of the writes asked for.
    if (opened.result) return true;
    err << opened.result.message() << "\n";
    return false;
}

// Records that another program appended to a table without counting them
// are never cut or written over unasked: a writing command refuses the books
// until the user has chosen, with repair, what becomes of them.
bool refuseRecordsPastCount(const QString& dir, QTextStream& err) {
    DataStore books;
    // An engine of its own is opened over dir for this check and released before printing, so the
    // caller's later InitEngine starts fresh.
    InitEngine(books, dir);
    const std::vector<PastCount> tables = TablesWithRecordsPastCount(books);
    ReleaseEngine(books);
    // Each table with records past its count gets its own message, naming both repair commands
    // with this folder and alias.
    for (const PastCount& t : tables)
        err << t.text << "; nothing was changed.\n"
            << "  tallywick-cli repair " << dir << " " << t.alias
            << " --adopt counts them in as records of the table,\n"
            << "  tallywick-cli repair " << dir << " " << t.alias
            << " --set-aside moves them to a file beside it.\n";
    // True means refuse: the caller exits 1 with nothing changed.
    return !tables.empty();
}

// Progress of the maintenance routines as lines of text.
class TextStatus : public StatusSink {
  public:
    explicit TextStatus(QTextStream& out) : out_(out) {}
    void showStatus(const QString& text) override {
        // An empty status, such as a cleared status line, prints nothing.
        if (!text.isEmpty()) out_ << text << "\n";
    }
    void showProgress(int percent) override {
        // 0% prints nothing, so a routine that only resets its progress bar adds no line.
        if (percent > 0) out_ << "  " << percent << "%\n";
    }

  private:
    QTextStream& out_;
};

// Runs one of the maintenance routines on the tables of dir, as the desktop
// program does.
int maintain(const QString& dir, bool rebuild, QTextStream& out, QTextStream& err) {
    // The folder must hold every table before the lock is taken.
    if (!tablesPresent(dir, err)) return 1;
    FolderLock lock;
    // Because || stops at the first failure, the past-count check runs only once the lock is held.
    // Both failures end with exit 1.
    if (!lockFolder(dir, &lock, err, kRewrites) || refuseRecordsPastCount(dir, err)) return 1;
    TextStatus status(out);
    SetStatusSink(&status);
    DataStore books;
    InitEngine(books, dir);
    // The pack opens the tables with their tags: those out of date (a table
    // written by another program) are made again first, as every writing
    // command does.
    Result r = RebuildIndexes(books, !rebuild);
    // For rebuild-indexes the flag is false; for pack it is true, the flag copyTables passes after
    // a failed restore to remake only the index files that no longer fit. The pack runs only after
    // that rebuild succeeded.
    if (r && !rebuild) r = PackAll(books);
    // The engine and the status sink are released on every path, before anything is reported.
    ReleaseEngine(books);
    SetStatusSink(nullptr);
    if (!r.isOk()) {
        err << r.message() << "\n";
        return 1;
    }
    out << "Done.\n";
    return 0;
}

// The questions of a backup or restore, written out. No one is there to
// change a disk, so the answer is always to give up.
class TextQuestions : public CopyQuestions {
  public:
    explicit TextQuestions(QTextStream& err) : err_(err) {}
    // false gives up the copy; a full disk is reported with the file it concerns.
    bool diskFull(const QString& backupFile) override {
        err_ << DiskFullMessage(backupFile) << "\n";
        return false;
    }
    bool writeProtected() override {
        err_ << "Disk is Write Protected\n";
        return false;
    }
    bool insertDisk(const QString& backupFile) override {
        err_ << "Insert disk containing " << backupFile << "\n";
        return false;
    }
    void notFound(const QString& source) override {
        err_ << "Unable to find " << source << "\nFunction Aborted\n";
    }

  private:
    QTextStream& err_;
};

// Backup of the tables of dir into other, or their restore from there, as
// the desktop program does it: a restore makes the index files again, also
// after a failure.
int copyTables(const QString& dir, const QString& other, bool toBackup, QTextStream& out,
               QTextStream& err) {
    // dir must hold the tables for a backup and for a restore alike.
    if (!folderExists(dir, err) || !folderExists(other, err) || !tablesPresent(dir, err)) return 1;
    FolderLock lock;
    // A backup only reads the tables, so it asks for no writes (0). A restore puts tables back,
    // rewrites them and changes them in bulk.
    if (!lockFolder(dir, &lock, err, toBackup ? 0u : kPutBack | kRewrites | kBulkChange)) return 1;
    // Only a restore is refused for records past the count, since only a restore replaces the
    // tables.
    if (!toBackup && refuseRecordsPastCount(dir, err)) return 1;
    TextStatus status(out);
    SetStatusSink(&status);
    TextQuestions questions(err);
    DataStore books;
    Result copied = CopyDataFiles(books, toBackup, other, dir, questions);
    Result rebuilt = Result::ok();
    if (!toBackup) {
        // A restore that failed left the tables as they were, or put them
        // back: only index files that no longer fit are made again.
        InitEngine(books, dir);
        rebuilt = RebuildIndexes(books, !copied.isOk());
        ReleaseEngine(books);
    }
    SetStatusSink(nullptr);
    // A restore-point failure keeps its own message, without the "Backup failed" or "Restore
    // failed" prefix.
    if (IsRestorePointFailure(copied))
        err << copied.message() << "\n";
    else if (!copied)
        err << (toBackup ? "Backup failed: " : "Restore failed: ") << copied.message() << "\n";
    if (!rebuilt) err << rebuilt.message() << "\n";
    // Both messages are printed before the exit, so a failed copy followed by a failed rebuild
    // reports both.
    if (!copied || !rebuilt) return 1;
    out << "Done.\n";
    return 0;
}

// ---- Period operations ----------------------------------------------------------------

// Takes "--name value" out of args; an empty text when all is well (the
// option may be absent: *value stays empty), else the problem.
QString takeOption(QStringList* args, const QString& name, QString* value) {
    // Only the first occurrence is taken. A value that starts with -- counts as missing: for
    // example, "--from --through" gives "--from needs a value."
    const qsizetype at = args->indexOf(name);
    if (at < 0) return QString();
    if (at + 1 >= args->size() || args->at(at + 1).startsWith("--"))
        return name + " needs a value.";
    *value = args->at(at + 1);
    args->remove(at, 2);
    // After the pair is removed, another copy still in the list is an error. For example, "--from
    // a --from b" gives "--from is given twice."
    if (args->contains(name)) return name + " is given twice.";
    return QString();
}

// The period of --from and --through as day numbers; the problem, or empty.
QString takePeriod(QStringList* args, double* from, double* through) {
    QString a, b;
    // Both options are taken out before either is parsed, so a half-given period is reported as a
    // pair. For example, --from alone gives "--from and --through are needed."
    QString problem = takeOption(args, "--from", &a);
    if (problem.isEmpty()) problem = takeOption(args, "--through", &b);
    if (!problem.isEmpty()) return problem;
    if (a.isEmpty() || b.isEmpty()) return "--from and --through are needed.";
    QDate first, last;
    problem = ParseDateOption("--from", a, &first);
    if (problem.isEmpty()) problem = ParseDateOption("--through", b, &last);
    // Both dates must be valid and in order before either is stored.
    if (problem.isEmpty()) problem = PeriodOrderProblem(first, last);
    if (!problem.isEmpty()) return problem;
    *from = EncodeDate(first.year(), first.month(), first.day());
    *through = EncodeDate(last.year(), last.month(), last.day());
    return QString();
}

// Unlike takeOption, an absent option is a problem here ("is needed"). A caller that allows
// absence checks for the option first, as import-bank does with --folder.
QString takeNumber(QStringList* args, const QString& name, int* n) {
    QString text;
    QString problem = takeOption(args, name, &text);
    if (!problem.isEmpty()) return problem;
    bool ok = false;
    *n = text.toInt(&ok);
    if (text.isEmpty()) return name + " is needed.";
    // Text that is not a number, or a number outside 1 to 9999, gets one message. For example,
    // "--account 0" gives "--account takes a number from 1 to 9999: 0".
    if (!ok || *n < 1 || *n > 9999) return name + " takes a number from 1 to 9999: " + text;
    return QString();
}

bool openTable(DataStore& books, TableId id, QTextStream& err) {
    Result opened = books.open(id);
    if (opened) return true;
    // unopenedFile names the file of the table that failed, so the user sees which file is at
    // fault.
    err << "Unable to open file " << opened.unopenedFile() << ": " << opened.message() << "\n";
    return false;
}

// What the desktop program does when it starts: index files that are
// missing, out of step with their table or left by a write cut short are
// made again from the tables, so that they open.
bool startUpRepair(DataStore& books, QTextStream& err) {
    // The message goes to err here; callers learn only whether the repair succeeded.
    Result repaired = RebuildIndexes(books, true);
    if (repaired) return true;
    err << repaired.message() << "\n";
    return false;
}

// The payments of the range as income records, as the import window makes them.
int importPayments(const QString& dir, const QString& file, double from, double through,
                   int account, int folder, QTextStream& out, QTextStream& err) {
    if (!tablesPresent(dir, err)) return 1;
    QString path = file;
    // FILE may be the payment table itself or a folder that holds it. FindPaymentFile gives an
    // empty name when the folder holds none.
    if (QFileInfo(file).isDir()) {
        const QString name = FindPaymentFile(file);
        if (name.isEmpty()) {
            err << "The folder " << file << " holds no " << kPaymentFileName << ".\n";
            return 1;
        }
        path = QDir(file).filePath(name);
    }
    path = QFileInfo(path).absoluteFilePath();
    FolderLock lock;
    // The lock and the past-count refusal come before any engine work. A failure in either exits 1
    // with nothing opened.
    if (!lockFolder(dir, &lock, err, kInPlace | kRewrites | kBulkChange) ||
        refuseRecordsPastCount(dir, err))
        return 1;
    TextStatus status(out);
    SetStatusSink(&status);
    DataStore books;
    InitEngine(books, dir);
    // rc becomes 0 only when the import succeeds, and the closing steps below can still set it
    // back to 1.
    int rc = 1;
    ImportCounts counts;
    QString skipped;
    // Each open runs only if the repair and the opens before it succeeded. A failure prints its
    // own message and skips the import, but the closing steps below still run.
    if (startUpRepair(books, err) && openTable(books, TableId::Income, err) &&
        openTable(books, TableId::IncomeAccounts, err) && openTable(books, TableId::Folders, err)) {
        PaymentBatch batch;
        Result done = Result::ok();
        // A holder of 0 means no record holds that number. The import is then refused before the
        // payment file is read.
        if (AccountNumberHolder(books, AccountKind::Income, account) == 0)
            done = Result::failure(QString("There is no income account %1.").arg(account));
        else if (FolderNumberHolder(books, folder) == 0)
            done = Result::failure(QString("There is no folder %1.").arg(folder));
        // Each step runs only while the ones before it succeeded, so the first failure is the one
        // reported.
        if (done) done = ReadPayments(books, path, from, through, &batch);
        if (done) done = ImportPayments(books, batch, account, folder, &counts);
        if (done) {
            rc = 0;
            skipped = SkippedPaymentsNote(batch);
        } else {
            err << done.message() << "\n";
            if (!done.unopenedFile().isEmpty()) err << done.unopenedFile() << "\n";
        }
    }
    // The earlier imports were only marked; they go as the desktop program's
    // pack takes them, before the work ends (the pack takes the tags over as
    // the closes left them).
    Result closed = books.closeHandles();
    Result packed = Result::ok();
    // The pack runs only when the import marked earlier records deleted, and only after the
    // handles are closed.
    if (counts.packNeeded) {
        packed = PackAll(books);
        if (!packed) err << packed.message() << "\n";
    }
    // closed keeps the first failure: the handles' close error wins, and the table close's error
    // is kept only when the handles closed well.
    if (Result ended = CloseTables(books); closed && !ended) closed = std::move(ended);
    if (!closed) err << "The data files could not be written: " << closed.message() << "\n";
    ReleaseEngine(books);
    SetStatusSink(nullptr);
    // For example, 3 imported and 1 removed gives "3 payments; 1 earlier import of the range".
    const QString told = QString("%1 %2; %3 earlier %4 of the range")
                             .arg(counts.imported)
                             .arg(counts.imported == 1 ? "payment" : "payments")
                             .arg(counts.removed)
                             .arg(counts.removed == 1 ? "import" : "imports");
    // The import itself is stored once it returns: a step after it that
    // fails is no failure of the import, but the command does not end as it should.
    if (rc == 0 && (!packed || !closed)) {
        // Which message is printed depends on which step failed: if the pack failed, the deleted
        // records are named as left in place; if only the close failed, the close error above is
        // the one that explains.
        err << "The payments were imported (" << told << " marked deleted)"
            << (packed ? QString(".\n")
                       : QString(", but the records marked deleted could not be removed: they "
                                 "stay out of every report until tallywick-cli pack removes "
                                 "them.\n"));
        rc = 1;
    } else if (rc == 0) {
        out << "Imported " << told << " removed.\n";
    }
    // skipped is set only after a successful import, so the note appears only then, after the
    // outcome.
    if (!skipped.isEmpty()) err << skipped << "\n";
    return rc;
}

// ---- Bank statements ------------------------------------------------------------------

struct BankOptions {
    QString dir, file, profile;
    // Unset when --date-order was not given, so the mapping of the statement's profile or guess
    // stands.
    std::optional<CsvDateOrder> dateOrder;
    // 0 when --folder was not given.
    int folder = 0;
    bool commit = false;
};

// Sign and size are printed apart, so the remainder is never negative. For example, -1234 gives
// -12.34 and -5 gives -0.05.
QString cents(long long c) {
    return QString::asprintf("%s%lld.%02lld", c < 0 ? "-" : "", std::llabs(c) / 100,
                             std::llabs(c) % 100);
}

// The rows as tab-separated text, a header line first. Tabs and line breaks
// inside a bank's description become blanks, so that a row stays one line.
void printBankPreview(const ImportPreview& p, QTextStream& out) {
    // The tax column's heading comes from the preview.
    out << "line\tdate\tamount\tdescription\tkind\taccount\tfolder\t" << p.taxName
        << "\tduplicate\tmissing\n";
    for (const ImportRow& row : p.rows) {
        QString duplicate;
        if (row.duplicate == Duplicate::Imported) duplicate = "already imported";
        if (row.duplicate == Duplicate::MaybeEntered)
            duplicate = "maybe entered already: " + row.duplicateWhy;
        // An account or folder of 0 prints as an empty column. Tax is shown only when it is
        // included in the amount, and "missing" is filled only for ticked rows.
        out << row.line.lineNo << "\t" << IsoDay(row.line.date) << "\t" << cents(row.line.cents)
            << "\t" << row.line.description.simplified() << "\t"
            << (row.kind == RecordKind::Income ? "income" : "expense") << "\t"
            << (row.account ? QString::number(row.account) : QString()) << "\t"
            << (row.folder ? QString::number(row.folder) : QString()) << "\t"
            << (row.taxIncluded ? cents(row.taxCents) : QString()) << "\t" << duplicate.simplified()
            << "\t" << (row.ticked ? p.missing(row) : QString()) << "\n";
    }
}

// The statement's lines as the import window shows them and, with --commit,
// imported as it imports them. Without --commit nothing is written, so no
// lock is taken: the tables are read as the report command reads them.
int importBank(const BankOptions& o, QTextStream& out, QTextStream& err) {
    if (!tablesPresent(o.dir, err)) return 1;
    FolderLock lock;
    // Only --commit takes the lock and runs the past-count check; a preview writes nothing.
    if (o.commit &&
        (!lockFolder(o.dir, &lock, err, kInPlace | kRewrites | kBulkChange | kSettings) ||
         refuseRecordsPastCount(o.dir, err)))
        return 1;
    BankMemory memory;
    // The bank memory holds the rules and profiles that the preview files lines by, so a failure
    // to load it stops the command.
    if (Result loaded = LoadBankMemory(o.dir, &memory); !loaded) {
        err << loaded.message() << "\n";
        return 1;
    }
    Statement statement = OpenStatement(o.file, memory, o.profile);
    // --date-order is applied only after a successful read. The statement is remapped with only
    // the date order changed, and the note about dates that read both ways is dropped because the
    // order is now chosen.
    if (statement.read.ok() && o.dateOrder) {
        // On a statement that is not CSV the option is an argument problem: exit 2, though the
        // file was read.
        if (statement.kind != StatementKind::Csv)
            return usage(err, "--date-order is for CSV statements only.");
        CsvMapping mapping = statement.mapping;
        mapping.dateOrder = *o.dateOrder;
        RemapStatement(&statement, mapping);
        statement.dateNote.clear();
    }
    if (!statement.read.ok()) {
        err << o.file << ": ";
        // failedLine above 0 places the problem on a line of the file.
        if (statement.read.failedLine > 0) err << "line " << statement.read.failedLine << ": ";
        err << statement.read.problem << "\n";
        return 1;
    }
    if (!statement.dateNote.isEmpty())
        err << statement.dateNote << " (--date-order chooses the order.)\n";

    TextStatus status(out);
    if (o.commit) SetStatusSink(&status);
    DataStore books;
    InitEngine(books, o.dir);
    // Without --commit the engine is made read-only before any table is opened.
    if (!o.commit) ReadOnlyEngine(books);
    // Only a commit repairs the index files first. A failed repair becomes the result, so no later
    // step runs.
    Result r = o.commit && !startUpRepair(books, err)
                   ? Result::failure("The index files could not be made again.")
                   : Result::ok();
    // The settings table is opened, read and closed again before the preview.
    if (r) r = books.open(TableId::ProgramSettings);
    if (r) {
        LoadSettings(books);
        r = books.close(TableId::ProgramSettings);
    }
    ImportPreview preview;
    if (r) r = PreviewStatement(books, statement.read, memory, o.folder, &preview);
    ImportDone done;
    QString warning;
    // A preview prints the rows. A commit prints the counts instead.
    if (r && !o.commit) printBankPreview(preview, out);
    if (r && o.commit)
        r = ImportStatementRows(books, preview, statement.path, &memory, &done, &warning);
    // Close errors are ignored here: the result of the work alone decides the exit code.
    static_cast<void>(CloseTables(books));
    ReleaseEngine(books);
    SetStatusSink(nullptr);
    if (!r) {
        err << r.message() << "\n";
        if (!r.unopenedFile().isEmpty()) err << r.unopenedFile() << "\n";
        return 1;
    }
    if (!warning.isEmpty()) err << warning << "\n";
    if (o.commit)
        out << "Imported " << done.income << " income and " << done.expenses
            << " expense records.\n";
    return 0;
}

// Lists the rules, first to last, after adding one or removing one (by its
// place in the list, from 1).
int bankRules(const QString& dir, const std::optional<BankRule>& add, int remove, QTextStream& out,
              QTextStream& err) {
    if (!folderExists(dir, err)) return 1;
    FolderLock lock;
    // Only a change takes the lock; listing reads without it.
    const bool writes = add || remove > 0;
    if (writes && !lockFolder(dir, &lock, err, kSettings)) return 1;
    BankMemory memory;
    if (Result loaded = LoadBankMemory(dir, &memory); !loaded) {
        err << loaded.message() << "\n";
        return 1;
    }
    // remove is 0 when not asked for. A number above the count of rules is refused before anything
    // is saved.
    if (remove > static_cast<int>(memory.rules.size())) {
        err << "There is no rule " << remove << ".\n";
        return 1;
    }
    // Removal comes before the add, but RunCli never passes both at once.
    if (remove > 0) memory.rules.erase(memory.rules.begin() + (remove - 1));
    if (add) memory.rules.push_back(*add);
    // The rules are saved only when they changed.
    if (writes)
        if (Result saved = SaveBankMemory(dir, memory); !saved) {
            err << saved.message() << "\n";
            return 1;
        }
    out << "rule\tcontains\tkind\taccount\tfolder\ttax\n";
    int n = 0;
    // Numbering starts at 1, the same numbers --remove takes.
    for (const BankRule& r : memory.rules)
        out << ++n << "\t" << r.contains << "\t"
            << (r.kind == RecordKind::Income ? "income" : "expense") << "\t" << r.account << "\t"
            << r.folder << "\t" << (r.taxIncluded ? "yes" : "no") << "\n";
    return 0;
}

int archive(const QString& dir, bool on, double from, double through, QTextStream& out,
            QTextStream& err) {
    if (!tablesPresent(dir, err)) return 1;
    FolderLock lock;
    if (!lockFolder(dir, &lock, err, kInPlace | kRewrites | kBulkChange) ||
        refuseRecordsPastCount(dir, err))
        return 1;
    TextStatus status(out);
    SetStatusSink(&status);
    DataStore books;
    InitEngine(books, dir);
    long changed = 0;
    Result done = Result::ok();
    // A failed repair becomes the result, so ArchiveRecords does not run.
    if (!startUpRepair(books, err))
        done = Result::failure("The index files could not be made again.");
    if (done) done = ArchiveRecords(books, on, from, through, &changed);
    // Released before reporting, on success and failure alike.
    ReleaseEngine(books);
    SetStatusSink(nullptr);
    if (!done) {
        err << done.message() << "\n";
        if (!done.unopenedFile().isEmpty()) err << done.unopenedFile() << "\n";
        return 1;
    }
    // For example, 1 gives "Archived 1 record." and 2 gives "Archived 2 records.".
    out << (on ? "Archived " : "De-archived ") << changed << (changed == 1 ? " record" : " records")
        << ".\n";
    return 0;
}

// ---- Restore points --------------------------------------------------------------------

// A point's minute as the listing gives it: "2026-12-13\t10:42".
QString pointMinute(const RestorePoint& p) {
    int y = 0, m = 0, d = 0;
    DecodeDate(p.time, &y, &m, &d);
    // The day's fraction times 1440 minutes, rounded. For example, a fraction of 0.4458 gives
    // 641.95, rounded to 642, which prints as 10:42.
    const auto minutes = static_cast<int>((p.time - EncodeDate(y, m, d)) * 1440.0 + 0.5);
    return QString::asprintf("%04d-%02d-%02d\t%02d:%02d", y, m, d, minutes / 60, minutes % 60);
}

int listRestorePoints(const QString& dir, QTextStream& out, QTextStream& err) {
    if (!folderExists(dir, err)) return 1;
    // No lock is taken: listing writes nothing.
    const std::vector<RestorePoint> points = ListRestorePoints(dir);
    if (points.empty()) out << "There are no restore points.\n";
    for (const RestorePoint& p : points) out << pointMinute(p) << "\t" << p.operation << "\n";
    return 0;
}

// The newest point's tables put back, as the desktop program's Undo does,
// without asking.
int undoLast(const QString& dir, QTextStream& out, QTextStream& err) {
    if (!tablesPresent(dir, err)) return 1;
    FolderLock lock;
    if (!lockFolder(dir, &lock, err, kPutBack | kRewrites | kBulkChange) ||
        refuseRecordsPastCount(dir, err))
        return 1;
    const std::vector<RestorePoint> points = ListRestorePoints(dir);
    // Nothing to undo is not a failure, so the exit code is 0.
    if (points.empty()) {
        out << "There is nothing to undo.\n";
        return 0;
    }
    // front() is the newest point, since the list comes newest first.
    const RestorePoint& last = points.front();
    TextStatus status(out);
    SetStatusSink(&status);
    DataStore books;
    InitEngine(books, dir);
    // Records of a filed period are not changed by an undo either.
    if (Result allowed = UndoAllowed(books, dir, last.path); !allowed) {
        // Each early return releases the engine and the sink itself, before the message.
        ReleaseEngine(books);
        SetStatusSink(nullptr);
        err << allowed.message() << "\n";
        return 1;
    }
    // A reader beside it would stop it half way: it refuses before it begins.
    if (Result free = TablesFreeToReplace(dir); !free) {
        ReleaseEngine(books);
        SetStatusSink(nullptr);
        err << free.message() << "\nNothing was undone.\n";
        return 1;
    }
    QStringList keptAside;
    // keptAside receives lines that are printed only when the undo fails.
    const Result undone = UndoRestorePoint(dir, last, &keptAside);
    // The tags must fit whatever the tables hold now, also after a failure.
    const Result rebuilt = RebuildIndexes(books, false);
    ReleaseEngine(books);
    SetStatusSink(nullptr);
    // On failure the rebuild's own message follows the undo's, so both are reported.
    if (!undone) {
        err << "The operation could not be undone: " << undone.message() << "\n";
        for (const QString& line : keptAside) err << line << "\n";
        if (!rebuilt) err << rebuilt.message() << "\n";
        return 1;
    }
    // Once the tables are back the undo has happened: a retry would undo the
    // operation before it. Tags that could not be made are a warning.
    if (!rebuilt) err << LeaveIndexFilesToRebuild(dir, rebuilt) << "\n";
    out << "Undone: " << last.operation << " of " << pointMinute(last).replace('\t', ' ') << ".\n";
    return 0;
}

// ---- Records past the count -----------------------------------------------------------

// What the table holds after its header's count: counted in, or set aside
// beside it, as the user chose; its index files are made again.
int repairTable(const QString& dir, const TableSchema& table, PastCountChoice choice,
                QTextStream& out, QTextStream& err) {
    if (!tablesPresent(dir, err)) return 1;
    FolderLock lock;
    // There is no past-count refusal here: this is the command that settles those records.
    if (!lockFolder(dir, &lock, err, kRewrites)) return 1;
    DataStore books;
    InitEngine(books, dir);
    QString told;
    // told is the outcome text that is printed on success.
    const Result done = RepairRecordsPastCount(books, table.alias, choice, &told);
    ReleaseEngine(books);
    if (!done) {
        err << done.message() << "\n";
        return 1;
    }
    out << told << "\n";
    return 0;
}

// ---- Lock of filed periods ---------------------------------------------------------------

// Shows the lock, or sets it (until > 0) or lifts it (off); the rest of the
// folder's settings file stays as it is.
int lockCommand(const QString& dir, double until, bool off, QTextStream& out, QTextStream& err) {
    // Setting or lifting the lock needs the tables and takes the folder lock. Only showing it
    // needs just the folder.
    if (until > 0 || off) {
        if (!tablesPresent(dir, err)) return 1;
        FolderLock folder;
        if (!lockFolder(dir, &folder, err, kSettings)) return 1;
        FolderSettings s = LoadFolderSettings(dir);
        // --until turns the lock on and moves its date. --off turns the lock off and keeps the
        // stored date.
        s.lockEnabled = !off;
        if (until > 0) s.lockDate = until;
        if (Result saved = SaveFolderSettings(dir, s); !saved) {
            err << saved.message() << "\n";
            return 1;
        }
    } else if (!folderExists(dir, err)) {
        return 1;
    }
    // Read again after the save, so what is shown is what the file now holds.
    const FolderSettings s = LoadFolderSettings(dir);
    if (s.lockEnabled)
        out << "Records dated up to " << IsoDay(s.lockDate) << " are locked.\n";
    else
        out << "The lock is off.\n";
    return 0;
}

// ---- Tax returns ------------------------------------------------------------------------

struct TaxOptions {
    // format stays "txt" when --format is not given, because takeOption leaves the value alone.
    QString dir, form, format = "txt", out;
    // Day numbers, as takePeriod gives them.
    double from = 0, through = 0;
    bool lodge = false;
};

// The books opened for reading their returns: the engine, the settings (the
// rate), and the accounts' categories.
Result openForReturns(DataStore& books, const QString& dir, AccountCategories* categories) {
    InitEngine(books, dir);
    // The settings table is closed again once read. The categories are read from the folder, not
    // from a table.
    Result r = books.open(TableId::ProgramSettings);
    if (r) {
        LoadSettings(books);
        r = books.close(TableId::ProgramSettings);
    }
    if (r) r = LoadAccountCategories(dir, categories);
    return r;
}

QString returnText(const TaxForm& form, const TaxReturn& taxReturn,
                   const std::vector<Adjustment>& adjustments) {
    QString text = form.title + (form.country.isEmpty() ? QString() : " (" + form.country + ")") +
                   "\n" + IsoDay(taxReturn.from) + " to " + IsoDay(taxReturn.through) + "\n\n";
    for (size_t i = 0; i < form.boxes.size(); ++i) {
        const TaxBox& b = form.boxes[i];
        // Negative widths left-align the code in 4 columns and the label in 72. The figure is
        // right-aligned in 14.
        text += QString("%1  %2  %3\n")
                    .arg(b.code, -4)
                    .arg(b.label, -72)
                    .arg(BoxFigureText(taxReturn.figures[i], b.rounding), 14);
    }
    if (!adjustments.empty()) {
        text += "\nAdjustments to earlier returns:\n";
        for (const Adjustment& a : adjustments) {
            text +=
                QString("  %1 to %2, lodged %3:\n")
                    .arg(IsoDay(a.lodged.from), IsoDay(a.lodged.through), IsoDay(a.lodged.lodged));
            // first is the lodged figure and second the figure now. The difference is now minus
            // lodged: for example, lodged 100.00 and now 120.50 give 20.50.
            for (const auto& [code, figures] : a.boxes) {
                const TaxBox* b = form.box(code);
                // A code the form has no box for is shown with cents rounding.
                const BoxRounding r = b ? b->rounding : BoxRounding::Cents;
                text += QString("    %1  lodged %2, now %3, difference %4\n")
                            .arg(code, BoxFigureText(figures.first, r),
                                 BoxFigureText(figures.second, r),
                                 BoxFigureText(figures.second - figures.first, r));
            }
        }
    }
    text += "\n" + form.rounding + "\n" + "Prepared by Tallywick from the books, following " +
            form.source +
            ". Tallywick does not submit returns: lodge the figures with the tax office "
            "yourself.\n";
    return text;
}

QByteArray returnJson(const TaxForm& form, const TaxReturn& taxReturn,
                      const std::vector<Adjustment>& adjustments) {
    QJsonArray boxes;
    // Figures are held in cents and written as units: for example, 12345 becomes 123.45.
    for (size_t i = 0; i < form.boxes.size(); ++i)
        boxes.append(QJsonObject{{"code", form.boxes[i].code},
                                 {"label", form.boxes[i].label},
                                 {"figure", static_cast<double>(taxReturn.figures[i]) / 100.0}});
    QJsonArray adjusted;
    for (const Adjustment& a : adjustments) {
        QJsonArray changes;
        for (const auto& [code, figures] : a.boxes)
            changes.append(QJsonObject{{"code", code},
                                       {"lodged", static_cast<double>(figures.first) / 100.0},
                                       {"now", static_cast<double>(figures.second) / 100.0}});
        adjusted.append(QJsonObject{{"from", IsoDay(a.lodged.from)},
                                    {"through", IsoDay(a.lodged.through)},
                                    {"lodged", IsoDay(a.lodged.lodged)},
                                    {"boxes", changes}});
    }
    return QJsonDocument(QJsonObject{{"form", form.id},
                                     {"title", form.title},
                                     {"from", IsoDay(taxReturn.from)},
                                     {"through", IsoDay(taxReturn.through)},
                                     {"boxes", boxes},
                                     {"adjustments", adjusted}})
        .toJson(QJsonDocument::Indented);
}

// The return of the period, written out; with --lodge also lodged, and the
// lock date moved to the period's end when it is earlier.
int taxReturnCommand(const TaxOptions& o, QTextStream& out, QTextStream& err) {
    if (!tablesPresent(o.dir, err)) return 1;
    TaxForm form;
    // The form is loaded before the lock, so an unknown form fails without touching the folder.
    if (Result loaded = LoadTaxForm(o.form, &form); !loaded) {
        err << loaded.message() << "\n";
        return 1;
    }
    FolderLock lock;
    // Only --lodge writes, so only it takes the lock. Otherwise the engine is made read-only.
    if (o.lodge && !lockFolder(o.dir, &lock, err, kSettings)) return 1;
    AccountCategories categories;
    DataStore books;
    Result r = openForReturns(books, o.dir, &categories);
    if (!o.lodge) ReadOnlyEngine(books);
    TaxReturnView view;
    if (r) r = ViewTaxReturn(books, form, categories, o.from, o.through, &view);
    // The settings are copied before the engine is released, since the PDF is written after that.
    const SettingsRecord settings = books.settings();
    static_cast<void>(CloseTables(books));
    ReleaseEngine(books);
    // Lodging works on the folder's files after the engine is released. The newly lodged return is
    // then read back, so the view shows its lodging.
    if (r && o.lodge) {
        FolderSettings settingsNow = LoadFolderSettings(o.dir);
        r = LodgeAndLock(o.dir, form, view.made, Today(), &settingsNow);
        std::vector<LodgedReturn> returns;
        if (r) r = LoadLodgedReturns(o.dir, &returns);
        if (r) view.lodged = FindLodged(returns, form.id, o.from, o.through, &view.lodging);
    }
    if (!r) {
        err << r.message() << "\n";
        return 1;
    }
    const TaxReturn& taxReturn = view.made;
    const std::vector<Adjustment>& adjustments = view.adjustments;
    if (o.format == "pdf") {
        // As the report command writes its PDF: pages as with no printer selected.
        const PageLinesSource pageLines = CurrentPageLinesSource();
        SetPageLinesSource(nullptr);
        ReportWriter writer;
        WriteTaxReturnReport(writer, view);
        // The page-lines source is put back before the save, so it is left as it was found.
        SetPageLinesSource(pageLines);
        if (Result saved = SaveReportPdfFile(writer, settings, o.out); !saved) {
            err << saved.message() << "\n";
            return 1;
        }
    } else {
        // Text output is encoded as UTF-8 bytes whether it goes to out or to a file.
        const QByteArray bytes = o.format == "json"
                                     ? returnJson(form, taxReturn, adjustments)
                                     : returnText(form, taxReturn, adjustments).toUtf8();
        if (o.out.isEmpty()) {
            out << QString::fromUtf8(bytes);
        } else if (Result saved = SaveExportBytes(bytes, o.out); !saved) {
            err << saved.message() << "\n";
            return 1;
        }
    }
    // The date is read back from the saved settings, because a lock date later than the period's
    // end stays as it was.
    if (o.lodge)
        err << "Lodged; records dated up to " << IsoDay(LoadFolderSettings(o.dir).lockDate)
            << " are locked.\n";
    return 0;
}

// The lodged returns, newest first.
int taxReturnsCommand(const QString& dir, QTextStream& out, QTextStream& err) {
    if (!folderExists(dir, err)) return 1;
    std::vector<LodgedReturn> returns;
    if (Result r = LoadLodgedReturns(dir, &returns); !r) {
        err << r.message() << "\n";
        return 1;
    }
    // Newest first by the end of the period, then by the day of lodging. stable_sort keeps the
    // file order for exact ties.
    std::stable_sort(
        returns.begin(), returns.end(), [](const LodgedReturn& a, const LodgedReturn& b) {
            return a.through > b.through || (a.through == b.through && a.lodged > b.lodged);
        });
    out << "lodged\tform\tfrom\tthrough\tboxes\n";
    for (const LodgedReturn& l : returns) {
        QStringList boxes;
        // Each box prints as CODE=units, for example 1A=123.45 for 12345 cents.
        for (const auto& [code, value] : l.boxes) boxes << code + "=" + cents(value);
        out << IsoDay(l.lodged) << "\t" << l.form << "\t" << IsoDay(l.from) << "\t"
            << IsoDay(l.through) << "\t" << boxes.join(" ") << "\n";
    }
    return 0;
}

// Shows every account's return category, or sets one.
int accountCategoryCommand(const QString& dir, int kind, int account, const QString& key,
                           QTextStream& out, QTextStream& err) {
    // kind is 0 for every account, 1 for income and 2 for expenses, as RunCli passes it. An empty
    // key means only show.
    if (!tablesPresent(dir, err)) return 1;
    FolderLock lock;
    if (!key.isEmpty() && !lockFolder(dir, &lock, err, kSettings)) return 1;
    AccountCategories categories;
    DataStore books;
    Result r = openForReturns(books, dir, &categories);
    // Only setting a category writes, so showing makes the engine read-only.
    if (key.isEmpty()) ReadOnlyEngine(books);
    std::vector<CategorisedAccount> accounts;
    if (r) r = ListCategorisedAccounts(books, categories, &accounts);
    static_cast<void>(CloseTables(books));
    ReleaseEngine(books);
    if (!r) {
        err << r.message() << "\n";
        return 1;
    }
    if (!key.isEmpty()) {
        ReturnCategory category{};
        const auto found =
            std::find_if(accounts.begin(), accounts.end(), [&](const CategorisedAccount& a) {
                return a.income == (kind == 1) && a.number == account;
            });
        const std::vector<ReturnCategory> allowed =
            kind == 1 ? IncomeCategories() : ExpenseCategories();
        // The account must be among the listed accounts of the chosen kind.
        if (found == accounts.end()) {
            err << "There is no " << (kind == 1 ? "income" : "expense") << " account " << account
                << ".\n";
            return 1;
        }
        // A key of the other kind is refused too, for example purchases-with-tax for an income
        // account. Such a refusal is an argument problem, exit 2.
        if (!CategoryFromKey(key, &category) ||
            std::find(allowed.begin(), allowed.end(), category) == allowed.end()) {
            QStringList keys;
            for (ReturnCategory c : allowed) keys << CategoryKey(c);
            err << "An " << (kind == 1 ? "income" : "expense") << " account's category is one of "
                << keys.join(", ") << ", not " << key << ".\n";
            return 2;
        }
        categories.choose(kind == 1, account, category);
        if (Result saved = SaveAccountCategories(dir, categories); !saved) {
            err << saved.message() << "\n";
            return 1;
        }
        // The listed copy is updated, so the table printed below shows the new category without
        // reading the books again.
        found->category = category;
    }
    out << "kind\taccount\tdescription\tcategory\n";
    // With a kind given, only that kind is listed.
    for (const CategorisedAccount& a : accounts)
        if (kind == 0 || a.income == (kind == 1))
            out << (a.income ? "income" : "expense") << "\t" << a.number << "\t" << a.description
                << "\t" << CategoryKey(a.category) << "\n";
    return 0;
}

// Tables that hold records of the locked period are not replaced by new
// ones: that would erase them. Tables that cannot be read cannot be checked;
// lifting the lock lets them be replaced.
bool lockAllowsReplacing(const QString& dir, QTextStream& err) {
    // With the lock off, or with neither data table present, nothing can be erased against the
    // lock.
    if (!LoadFolderSettings(dir).lockEnabled) return true;
    if (!HoldsTable(dir, "GSTINC1") && !HoldsTable(dir, "GSTEXP1")) return true;
    DataStore books;
    InitEngine(books, dir);
    Result verdict = books.open(TableId::Income);
    if (verdict) verdict = books.open(TableId::Expenses);
    if (verdict) {
        // The verdict covers every income and expense record, against the locked period.
        verdict = LockedCount(books).allIncome().allExpenses().verdict();
    } else {
        verdict = Result::failure(
            "The tables could not be checked against the lock of filed "
            "periods (tallywick-cli lock DIR --off lifts it): " +
            verdict.message());
    }
    // Close errors are ignored: the verdict alone decides.
    static_cast<void>(CloseTables(books));
    ReleaseEngine(books);
    if (verdict) return true;
    err << verdict.message() << "\n";
    return false;
}

}  // namespace

QString ParseDateOption(const QString& name, const QString& text, QDate* date) {
    *date = QDate::fromString(text, "yyyy-MM-dd");
    // A date that does not exist, such as 2023-02-30, gives an invalid QDate and so the message.
    if (date->isValid()) return QString();
    return name + " must be a date written YYYY-MM-DD, not " + text + ".";
}

QString LockDateProblem(const QDate& until) {
    // From 1899-12-30 back the day number is not above 0, which the settings
    // read as no lock: such a lock would be written and silently not hold.
    if (until >= QDate(1900, 1, 1) && until <= QDate(9999, 12, 31)) return QString();
    return "--until must be a date from 1900-01-01 through 9999-12-31, not " +
           until.toString("yyyy-MM-dd") + ".";
}

// The aliases are joined with commas, and the folder goes into the rebuild-indexes command line
// the user can run.
void TellIndexFilesOutOfDate(const QString& dir, const QStringList& aliases, QTextStream& err) {
    err << "The index files of " << aliases.join(", ")
        << " are out of date: what is read with them would miss records. Make them again "
           "with: tallywick-cli rebuild-indexes "
        << dir << "\n";
}

void TellUnreadSettings(const QString& dir, QTextStream& err) {
    // Nothing is printed when the settings were read in full.
    const QString told = UnreadLockLinesMessage(LoadFolderSettings(dir));
    if (!told.isEmpty()) err << told << "\n";
}

QString PeriodOrderProblem(const QDate& from, const QDate& through) {
    // Equal dates pass: a period may be a single day.
    if (through >= from) return QString();
    return "The period ends before it starts: --through " + through.toString("yyyy-MM-dd") +
           " is before --from " + from.toString("yyyy-MM-dd") + ".";
}

int RunCli(const QStringList& args, QTextStream& out, QTextStream& err) {
    if (args.isEmpty()) return usage(err, "No command given.");
    const QString cmd = args[0];
    QStringList rest = args.mid(1);
    // Every branch either returns the usage or sets rc.
    int rc = 2;
    if (cmd == "create-tables") {
        // Flags are removed wherever they stand, so only the folder should remain.
        bool sample = rest.removeAll("--sample") > 0;
        bool force = rest.removeAll("--force") > 0;
        if (rest.size() != 1 || rest[0].startsWith("--"))
            return usage(err, "create-tables needs one folder.");
        TellUnreadSettings(rest[0], err);
        FolderLock lock;
        // A folder that already exists is locked first. A path that is not yet a folder takes no
        // lock.
        if (QFileInfo(rest[0]).isDir() && !lockFolder(rest[0], &lock, err, 0)) {
            rc = 1;
        } else if (force && QFileInfo(rest[0]).isDir() && !lockAllowsReplacing(rest[0], err)) {
            rc = 1;
        } else if (Result made = CreateTables(rest[0], sample, force); !made) {
            err << made.message() << "\n";
            rc = 1;
        } else {
            out << "Wrote the tables " << (sample ? "with sample data " : "") << "into " << rest[0]
                << ".\n";
            rc = 0;
        }
    } else if (cmd == "dump") {
        QString tag;
        qsizetype at = rest.indexOf("--tag");
        if (at >= 0) {
            // --tag takes the next argument, whatever it is. Both are removed, leaving the folder
            // and the alias.
            if (at + 1 >= rest.size()) return usage(err, "--tag needs a tag name.");
            tag = rest[at + 1];
            rest.removeAt(at + 1);
            rest.removeAt(at);
        }
        if (rest.size() != 2) return usage(err, "dump needs a folder and a table alias.");
        TellUnreadSettings(rest[0], err);
        rc = dump(rest[0], rest[1], tag, out, err);
    } else if (cmd == "check") {
        if (rest.size() != 1) return usage(err, "check needs one folder.");
        TellUnreadSettings(rest[0], err);
        rc = check(rest[0], out, err);
    } else if (cmd == "rebuild-indexes" || cmd == "pack") {
        if (rest.size() != 1) return usage(err, cmd + " needs one folder.");
        TellUnreadSettings(rest[0], err);
        rc = maintain(rest[0], cmd == "rebuild-indexes", out, err);
    } else if (cmd == "backup" || cmd == "restore") {
        if (rest.size() != 2)
            return usage(err,
                         cmd + (cmd == "backup"
                                    ? " needs the folder of the tables and a target folder."
                                    : " needs the folder of the tables and the backup's folder."));
        // A backup beside the tables would be lost with them.
        const QString tables = QFileInfo(rest[0]).canonicalFilePath();
        // canonicalFilePath is empty for a path that does not exist, so the comparison is made
        // only when the tables' folder exists.
        if (cmd == "backup" && !tables.isEmpty() &&
            tables == QFileInfo(rest[1]).canonicalFilePath())
            return usage(err, "backup needs a target folder other than the folder of the tables.");
        TellUnreadSettings(rest[0], err);
        rc = copyTables(rest[0], rest[1], cmd == "backup", out, err);
    } else if (cmd == "import-payments") {
        double from = 0, through = 0;
        int account = 0, folder = 0;
        QString problem = takePeriod(&rest, &from, &through);
        if (problem.isEmpty()) problem = takeNumber(&rest, "--account", &account);
        if (problem.isEmpty()) problem = takeNumber(&rest, "--folder", &folder);
        // Exactly two plain arguments must remain after every option is taken out.
        if (problem.isEmpty() &&
            (rest.size() != 2 || rest[0].startsWith("--") || rest[1].startsWith("--")))
            problem =
                "import-payments needs the folder of the tables and the payment table, "
                "and knows no other arguments.";
        if (!problem.isEmpty()) return usage(err, problem);
        TellUnreadSettings(rest[0], err);
        rc = importPayments(rest[0], rest[1], from, through, account, folder, out, err);
    } else if (cmd == "import-bank") {
        BankOptions o;
        // --commit is a flag, removed wherever it stands.
        o.commit = rest.removeAll("--commit") > 0;
        QString order;
        QString problem = takeOption(&rest, "--profile", &o.profile);
        if (problem.isEmpty()) problem = takeOption(&rest, "--date-order", &order);
        // --folder is optional here, because takeNumber would call an absent option needed.
        if (problem.isEmpty() && rest.contains("--folder"))
            problem = takeNumber(&rest, "--folder", &o.folder);
        const char* const orders[] = {"day-first", "month-first", "year-first"};
        // Each index maps onto CsvDateOrder in the listed order: day-first 0, month-first 1,
        // year-first 2.
        for (int i = 0; i < 3; ++i)
            if (order == orders[i]) o.dateOrder = static_cast<CsvDateOrder>(i);
        // An order given but not matched is refused, for example "--date-order dmy".
        if (problem.isEmpty() && !order.isEmpty() && !o.dateOrder)
            problem = "--date-order takes day-first, month-first or year-first, not " + order + ".";
        if (problem.isEmpty() &&
            (rest.size() != 2 || rest[0].startsWith("--") || rest[1].startsWith("--")))
            problem =
                "import-bank needs the folder of the tables and the statement file, and knows "
                "no other arguments.";
        if (!problem.isEmpty()) return usage(err, problem);
        o.dir = rest[0];
        o.file = rest[1];
        TellUnreadSettings(o.dir, err);
        rc = importBank(o, out, err);
    } else if (cmd == "tax-return") {
        TaxOptions o;
        o.lodge = rest.removeAll("--lodge") > 0;
        QString problem = takeOption(&rest, "--form", &o.form);
        if (problem.isEmpty()) problem = takeOption(&rest, "--format", &o.format);
        if (problem.isEmpty()) problem = takeOption(&rest, "--out", &o.out);
        if (problem.isEmpty()) problem = takePeriod(&rest, &o.from, &o.through);
        // An explicitly empty --format value falls back to txt.
        if (o.format.isEmpty()) o.format = "txt";
        if (problem.isEmpty() && o.form.isEmpty())
            problem = "--form is needed: " + TaxFormIds().join(", ") + ".";
        if (problem.isEmpty() && o.format != "txt" && o.format != "json" && o.format != "pdf")
            problem = "--format takes txt, json or pdf, not " + o.format + ".";
        // PDF output goes only to a file, never to out.
        if (problem.isEmpty() && o.format == "pdf" && o.out.isEmpty())
            problem = "A PDF return needs --out FILE.";
        if (problem.isEmpty() && (rest.size() != 1 || rest[0].startsWith("--")))
            problem = "tax-return needs one folder, and knows no other arguments.";
        if (!problem.isEmpty()) return usage(err, problem);
        o.dir = rest[0];
        TellUnreadSettings(o.dir, err);
        rc = taxReturnCommand(o, out, err);
    } else if (cmd == "tax-returns") {
        if (rest.size() != 1 || rest[0].startsWith("--"))
            return usage(err, "tax-returns needs one folder.");
        rc = taxReturnsCommand(rest[0], out, err);
    } else if (cmd == "account-category") {
        const bool income = rest.removeAll("--income") > 0;
        const bool expense = rest.removeAll("--expense") > 0;
        int account = 0;
        QString problem = (income && expense)
                              ? "account-category takes --income or --expense, not both."
                              : QString();
        if (problem.isEmpty() && (income || expense))
            problem = takeNumber(&rest, "--account", &account);
        // Without --income or --expense, account stays 0, so a category word is refused.
        if (problem.isEmpty() && account == 0 && rest.size() > 1)
            problem = "A category is set for one account: --income or --expense and --account N.";
        if (problem.isEmpty() && (rest.isEmpty() || rest.size() > 2 || rest[0].startsWith("--")))
            problem = "account-category needs one folder, and at most one category.";
        if (!problem.isEmpty()) return usage(err, problem);
        TellUnreadSettings(rest[0], err);
        // rest.value(1) is empty when no category is given, which makes the command only show.
        rc = accountCategoryCommand(rest[0],
                                    income    ? 1
                                    : expense ? 2
                                              : 0,
                                    account, rest.value(1), out, err);
    } else if (cmd == "bank-rules") {
        std::optional<BankRule> add;
        QString contains, removeText;
        int remove = 0;
        const bool income = rest.removeAll("--income") > 0;
        const bool expense = rest.removeAll("--expense") > 0;
        const bool noTax = rest.removeAll("--no-tax") > 0;
        QString problem = takeOption(&rest, "--add", &contains);
        if (problem.isEmpty()) problem = takeOption(&rest, "--remove", &removeText);
        // The number is put back at the end of the list so that takeNumber checks its range, 1 to
        // 9999.
        if (problem.isEmpty() && !removeText.isEmpty()) {
            rest << "--remove" << removeText;
            problem = takeNumber(&rest, "--remove", &remove);
        }
        if (problem.isEmpty() && !contains.isEmpty()) {
            // The kind is income only with --income. A missing or doubled kind is caught below,
            // because income equals expense then.
            add = BankRule{contains.trimmed(), income ? RecordKind::Income : RecordKind::Expense, 0,
                           0, !noTax};
            problem = takeNumber(&rest, "--account", &add->account);
            if (problem.isEmpty()) problem = takeNumber(&rest, "--folder", &add->folder);
            if (problem.isEmpty() && income == expense)
                problem = "--add takes --income or --expense.";
            if (problem.isEmpty() && add->contains.isEmpty())
                problem = "--add needs the text a description contains.";
        } else if (problem.isEmpty() && (income || expense || noTax)) {
            // These flags without --add are refused rather than ignored.
            problem = "--income, --expense and --no-tax go with --add.";
        }
        // --add with --remove is refused, so bankRules never gets both.
        if (problem.isEmpty() && add && remove > 0)
            problem = "bank-rules takes --add or --remove, not both.";
        if (problem.isEmpty() && (rest.size() != 1 || rest[0].startsWith("--")))
            problem = "bank-rules needs one folder, and knows no other arguments.";
        if (!problem.isEmpty()) return usage(err, problem);
        rc = bankRules(rest[0], add, remove, out, err);
    } else if (cmd == "archive" || cmd == "de-archive") {
        double from = 0, through = 0;
        QString problem = takePeriod(&rest, &from, &through);
        if (problem.isEmpty() && (rest.size() != 1 || rest[0].startsWith("--")))
            problem = cmd + " needs one folder, and knows no other arguments.";
        if (!problem.isEmpty()) return usage(err, problem);
        TellUnreadSettings(rest[0], err);
        rc = archive(rest[0], cmd == "archive", from, through, out, err);
    } else if (cmd == "restore-points" || cmd == "undo") {
        if (rest.size() != 1 || rest[0].startsWith("--"))
            return usage(err, cmd + " needs one folder.");
        TellUnreadSettings(rest[0], err);
        rc = cmd == "undo" ? undoLast(rest[0], out, err) : listRestorePoints(rest[0], out, err);
    } else if (cmd == "repair") {
        const bool adopt = rest.removeAll("--adopt") > 0;
        const bool aside = rest.removeAll("--set-aside") > 0;
        // adopt == aside covers both flags given and neither given.
        if (adopt == aside) return usage(err, "repair takes --adopt or --set-aside.");
        if (rest.size() != 2 || rest[0].startsWith("--") || rest[1].startsWith("--"))
            return usage(err,
                         "repair needs one folder and one table, and knows no other "
                         "arguments.");
        // Table names are matched in capitals, so any case works.
        const TableSchema* table = FindTable(rest[1].toUpper());
        if (table == nullptr) return usage(err, "repair knows no table " + rest[1] + ".");
        TellUnreadSettings(rest[0], err);
        rc = repairTable(rest[0], *table,
                         adopt ? PastCountChoice::CountIn : PastCountChoice::SetAside, out, err);
    } else if (cmd == "lock") {
        QString until;
        const bool off = rest.removeAll("--off") > 0;
        QString problem = takeOption(&rest, "--until", &until);
        double day = 0;
        // --until with --off is refused.
        if (problem.isEmpty() && off && !until.isEmpty())
            problem = "lock takes --until or --off, not both.";
        if (problem.isEmpty() && !until.isEmpty()) {
            QDate d;
            problem = ParseDateOption("--until", until, &d);
            if (problem.isEmpty()) problem = LockDateProblem(d);
            // Only a date that passes both checks becomes a day number; otherwise day stays 0,
            // which means no new date.
            if (problem.isEmpty()) day = EncodeDate(d.year(), d.month(), d.day());
        }
        if (problem.isEmpty() && (rest.size() != 1 || rest[0].startsWith("--")))
            problem = "lock needs one folder, and knows no other arguments.";
        if (!problem.isEmpty()) return usage(err, problem);
        TellUnreadSettings(rest[0], err);
        rc = lockCommand(rest[0], day, off, out, err);
    } else if (cmd == "report") {
        // report and export-journal parse their own arguments.
        rc = RunReportCommand(rest, out, err);
    } else if (cmd == "export-journal") {
        rc = RunExportJournalCommand(rest, out, err);
    } else if (cmd == "--help" || cmd == "-h" || cmd == "help") {
        printUsage(out);
        rc = 0;
    } else if (cmd == "--version") {
        // The version part is empty when the build passes none.
        out << "tallywick-cli " << programVersion() << "\n";
        rc = 0;
    } else {
        return usage(err, "Unknown command: " + cmd);
    }
    // Streams are flushed only on paths that reach the end. usage flushes err itself.
    out.flush();
    err.flush();
    return rc;
}
