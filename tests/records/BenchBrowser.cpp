// What showing a record browser costs on a large table, against the engine's
// own walk of the same table in date order in the same run; what paging
// costs; how much memory the list of record numbers takes; and opening an
// editor on a record and saving it, on a large table against a small one.
//
//   bench_browser [--records N] [--small N] [--repeat K] [--saves K] [--dir PATH [--reuse]]
//
// The income table gets N records in random date order over ten years,
// spread over 20 folders, plus a 21st folder that holds exactly 20 records.
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

#include "core/conversions/DbUtil.h"
#include "core/seams/Prompts.h"
#include "core/store/NewTables.h"
#include "core/store/Settings.h"
#include "core/store/TableAccess.h"
#include "gui/app/MainState.h"
#include "gui/platform/DataFailures.h"
#include "gui/platform/Resources.h"
#include "gui/records/IncomeU.h"
#include "gui/records/PickIncU.h"
#include "gui/records/RecordWindows.h"

namespace {

using Clock = std::chrono::steady_clock;

// Sorts a copy and takes the element at index size/2, so an even count gives the upper of the two
// middle values: {1, 2, 3, 4} gives 3. An empty vector gives 0.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Wall time of one call of f on the steady clock, in milliseconds; callers multiply by 1000 where
// they report microseconds.
double millis(const std::function<void()>& f) {
    const auto t0 = Clock::now();
    f();
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// Any message would mean the run went wrong: count them.
class CountingPrompter : public Prompter {
  public:
    // Answers No when No is among the buttons and Ok otherwise, so a run that meets a question
    // declines where it can and carries on. The count makes main return 1.
    int ask(PromptKind, const QString& text, int buttons) override {
        ++count;
        std::fprintf(stderr, "unexpected message: %s\n", text.toLocal8Bit().constData());
        return (buttons & BtnNo) ? BtnNo : BtnOk;
    }
    int count = 0;
};

// Ordinary records go to folders 1 to 20 at random.
constexpr int kFolders = 20;
// One past the random folders, so no randomly placed record lands in it.
constexpr int kSmallFolder = 21;  // holds exactly 20 records

// Creates the tables in dir, then writes 100 income accounts, 21 folders and n income records.
// Returns false, with the reason on stderr, if creating the tables, building the tags or closing
// fails.
bool fill(const QString& dir, long n) {
    if (Result made = CreateTables(dir, false, true); !made) {
        std::fprintf(stderr, "%s\n", made.message().toLocal8Bit().constData());
        return false;
    }
    CODE4* c4 = code4initP();
    code4directory(c4, dir.toStdString());
    DATA4* acc = d4open(c4, "ACCI");
    for (int a = 1; a <= 100; ++a) {
        d4appendBlank(acc);
        f4assignInt(d4field(acc, "ACCNO"), a);
        f4assign(d4field(acc, "ACDESC"), QString("Income account %1").arg(a).toLatin1().data());
        f4assign(d4field(acc, "ACDED"), "T");
    }
    DATA4* fol = d4open(c4, "FOLDER");
    for (int f = 1; f <= kSmallFolder; ++f) {
        d4appendBlank(fol);
        f4assignInt(d4field(fol, "FOLNO"), f);
        f4assign(d4field(fol, "FOLNAME"), QString("Folder %1").arg(f).toLatin1().data());
    }
    // The records go in without their tags, which are then built in one go.
    code4autoOpen(c4, 0);
    // Opened after autoOpen is turned off, so the appends below do not keep tags up to date record
    // by record.
    DATA4* d = d4open(c4, "GSTINC1");
    std::mt19937 rng(20260211);
    FIELD4* date = d4field(d, "INCDATE");
    FIELD4* account = d4field(d, "INCACC");
    FIELD4* folder = d4field(d, "FOLNO");
    FIELD4* desc = d4field(d, "INCDESC");
    FIELD4* amount = d4field(d, "INCAMT");
    FIELD4* tax = d4field(d, "GSTI");
    FIELD4* included = d4field(d, "LGSTI");
    FIELD4* imported = d4field(d, "INCIMP");
    FIELD4* archive = d4field(d, "ARCHIVE");
    const double first = EncodeDate(2016, 7, 1);
    // Every spacing-th record, for the first 20 of them, goes to the small folder. With n = 1000,
    // spacing is 50 and records 0, 50, ..., 950 make exactly 20; with n below 20, spacing is 1 and
    // the folder gets all n.
    const long spacing = std::max(1L, n / 20);
    for (long i = 0; i < n; ++i) {
        d4appendBlank(d);
        // A day drawn anywhere in 3650 days from the first, so record order and date order differ.
        f4assign(date, DateToKey(first + static_cast<double>(rng() % 3650)).toLatin1().data());
        f4assignInt(account, static_cast<int>(rng() % 100) + 1);
        const bool small = i % spacing == 0 && i / spacing < 20;
        f4assignInt(folder, small ? kSmallFolder : static_cast<int>(rng() % kFolders) + 1);
        f4assign(desc, "Bench income record");
        const double a = static_cast<double>(rng() % 500000) / 100.0;
        f4assignDouble(amount, a);
        // The tax is the amount over 11, rounded to cents: 110.00 gives 10.00.
        f4assignDouble(tax, std::round(a / 11.0 * 100.0) / 100.0);
        f4assign(included, "T");
        f4assign(imported, "F");
        // One record in fifty, outside the small folder, is archived: never listed.
        f4assign(archive, !small && rng() % 50 == 0 ? "T" : "F");
    }
    code4safety(c4, 0);
    const TableSchema* schema = FindTable("GSTINC1");
    // The tags come from the table's schema and are built in one pass over all the appended
    // records. The close is still attempted if building failed, and either failure makes ok false.
    bool ok = i4create(d, schema->groupName, schema->tags.data()) == 0;
    ok = code4close(c4) == 0 && ok;
    if (!ok) std::fprintf(stderr, "fill: %s\n", code4errorText(c4).c_str());
    code4initUndoP(c4);
    return ok;
}

struct ShowFigures {
    double walk = 0;  // the engine's walk in date order, ms
    double show = 0;  // the browser's showing, ms
    // How many records the browser listed in its last showing.
    size_t listed = 0;
    // Allocated bytes of the list divided by the records listed; the report compares it with 8.
    double bytesPerListed = 0;
};

// Each round times a walk of the income table from top to end, then sets the folder (-1 for none)
// and times the browser's FormShow, closing it between rounds. Times are medians over the rounds.
// The list figures come from RecList as the last round leaves it.
ShowFigures measureShow(DataStore& books, TPickInc* pick, int folder, int repeat) {
    std::vector<double> walks, shows;
    ShowFigures out;
    for (int r = 0; r < repeat; ++r) {
        long count = 0;
        walks.push_back(millis([&] {
            DATA4* d = books.income().data;
            for (int rc = d4top(d); rc == 0; rc = d4skip(d, 1)) ++count;
        }));
        pick->setDefaultFolder(folder);
        pick->handOverIn(0);
        shows.push_back(millis([&] { pick->FormShow(); }));
        pick->FormClose();
        // An empty walk is reported because the show-to-walk ratio then means nothing.
        if (count == 0) std::fprintf(stderr, "empty walk\n");
    }
    out.walk = median(walks);
    out.show = median(shows);
    out.listed = pick->RecList.size();
    // Capacity, not size, so room the vector reserved beyond its entries counts: 1,000,000 listed
    // in a capacity of 1,048,576 gives 1.048576 times the entry size.
    out.bytesPerListed =
        out.listed ? static_cast<double>(pick->RecList.capacity() * sizeof(pick->RecList[0])) /
                         static_cast<double>(out.listed)
                   : 0;
    return out;
}

struct PageFigures {
    double perKey = 0;  // microseconds, median over the keys below
    int maxReads = 0;   // records read by one key, at most
};

// Shows the browser with no default folder, then sends the five keys in turn for each round; 200
// rounds give 1000 timings. maxReads keeps the largest count of records any single key's fill
// read.
PageFigures measurePaging(TPickInc* pick, int rounds) {
    pick->setDefaultFolder(-1);
    pick->handOverIn(0);
    pick->FormShow();
    std::vector<double> times;
    int maxReads = 0;
    const int keys[] = {Qt::Key_Home, Qt::Key_PageDown, Qt::Key_PageDown, Qt::Key_End,
                        Qt::Key_PageUp};
    for (int r = 0; r < rounds; ++r) {
        for (int key : keys) {
            // Times are in microseconds.
            times.push_back(millis([&] { pick->StringGrid1KeyDown(key); }) * 1000.0);
            // lastFillReads is read after each key, so maxReads is a per-key maximum.
            maxReads = std::max(maxReads, pick->lastFillReads());
        }
    }
    pick->FormClose();
    return {median(times), maxReads};
}

// Opening the editor on a random record and saving it, median microseconds
// of the opening, of the save and of the two together.
struct EditFigures {
    double open = 0, save = 0, both = 0;
    double commit = 0;  // the data store's commit alone, of a record not changed
};

// Each step hands the editor a random record number from 1 to the record count, then times opening
// it and saving it unchanged. A save that hands back a different number is reported. A second loop
// times CommitRecord alone on records positioned at random.
EditFigures measureEdit(DataStore& books, TIncome* editor, int saves) {
    std::mt19937 rng(11);
    const long count = d4recCountDo(books.income().data);
    std::vector<double> opens, stores, both;
    for (int i = 0; i < saves; ++i) {
        editor->handOverIn(static_cast<long>(rng() % static_cast<unsigned long>(count)) + 1);
        const long wanted = editor->handedOver();
        const double open = millis([&] { editor->FormShow(); }) * 1000.0;
        const double save = millis([&] { editor->BtnSaveClick(); }) * 1000.0;
        opens.push_back(open);
        stores.push_back(save);
        both.push_back(open + save);
        if (editor->handedOver() != wanted)
            std::fprintf(stderr, "save handed back %ld\n", editor->handedOver());
    }
    std::vector<double> commits;
    for (int i = 0; i < saves; ++i) {
        // The record is positioned directly in the table, so only the commit is inside the timing.
        d4go(books.income().data, static_cast<long>(rng() % static_cast<unsigned long>(count)) + 1);
        commits.push_back(millis([&books] { static_cast<void>(CommitRecord(books, "INC")); }) *
                          1000.0);
    }
    return {median(opens), median(stores), median(both), median(commits)};
}

// Both sizes of table are opened through this, so the two runs measure the same set of tables.
void openTables(DataStore& books) {
    OpenGSTINC1(books);
    OpenFOLDER(books);
    OpenACCI(books);
}

}  // namespace

int main(int argc, char** argv) {
    // Offscreen unless a platform is already set, so the bench runs without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InitResources();
    long large = 1000000, small = 1000;
    int repeat = 5, saves = 200;
    QString base;
    bool reuse = false;
    const QStringList args = app.arguments();
    // --reuse takes no value, so it is looked for on its own. The next loop stops one short of the
    // end so that each flag reads the argument after it; a flag left last is ignored.
    for (int i = 1; i < args.size(); ++i)
        if (args[i] == "--reuse") reuse = true;
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == "--records") large = args[i + 1].toLong();
        if (args[i] == "--small") small = args[i + 1].toLong();
        if (args[i] == "--repeat") repeat = args[i + 1].toInt();
        if (args[i] == "--saves") saves = args[i + 1].toInt();
        if (args[i] == "--dir") base = args[i + 1];
    }
    // Without --dir the tables go in this directory, which lasts until main returns.
    QTemporaryDir tmp;
    if (base.isEmpty()) base = tmp.path();
    QDir(base).mkpath("small");
    QDir(base).mkpath("large");
    const QString smallDir = base + "/small", largeDir = base + "/large";
    // --reuse with --dir keeps the tables of an earlier run with the same sizes.
    if (!reuse || !QDir(largeDir).exists("GSTINC1.dbf") || !QDir(smallDir).exists("GSTINC1.dbf")) {
        std::printf("filling %ld and %ld income records ...\n", large, small);
        std::fflush(stdout);
        // Exit code 2 is a failed fill; 1 is unexpected messages; 0 is a clean run.
        if (!fill(smallDir, small) || !fill(largeDir, large)) return 2;
    }

    DataStore books;
    CountingPrompter prompter;
    SetPrompter(&prompter);
    // Set before the record windows are created.
    books.settings().GSTRate = 10;
    books.settings().GSTString = "GST";
    auto* parent = new QWidget;
    CreateRecordWindows(books, parent);
    auto* pick = static_cast<TPickInc*>(TaskWindow("TPickInc"));
    auto* editor = static_cast<TIncome*>(TaskWindow("TIncome"));

    // The large tables are measured first, and the same windows are then reused on the small ones.
    InitEngine(books, largeDir);
    openTables(books);
    // One showing whose figures are discarded, so later showings do not pay for a cold file cache.
    measureShow(books, pick, -1, 1);  // warm the file cache
    const ShowFigures all = measureShow(books, pick, -1, repeat);
    const ShowFigures one = measureShow(books, pick, 7, repeat);
    const ShowFigures twenty = measureShow(books, pick, kSmallFolder, repeat);
    const PageFigures largePaging = measurePaging(pick, 200);
    const EditFigures largeEdit = measureEdit(books, editor, saves);
    // The engine is closed and released before it is started again on the small directory.
    code4close(books.engine());
    ReleaseEngine(books);

    InitEngine(books, smallDir);
    openTables(books);
    const PageFigures smallPaging = measurePaging(pick, 200);
    // A quarter as many saves, discarded, warm the small run as the large run's own figures were
    // not.
    measureEdit(books, editor, saves / 4);  // warm-up
    const EditFigures smallEdit = measureEdit(books, editor, saves);
    code4close(books.engine());
    ReleaseEngine(books);

    std::printf(
        "\nshowing the income browser on %ld records (median of %d), against the "
        "engine's walk of the table in date order\n",
        large, repeat);
    auto line = [&](const char* what, const ShowFigures& f) {
        // Above 1.2, the showing is reported as MISS.
        const double ratio = f.show / f.walk;
        std::printf(
            "  %-28s listed %8zu  walk %8.1f ms  show %8.1f ms  ratio %.2f (target 1.20) "
            "%s  list %.2f bytes/record (target 8)\n",
            what, f.listed, f.walk, f.show, ratio, ratio <= 1.2 ? "PASS" : "MISS",
            f.bytesPerListed);
    };
    line("no default folder", all);
    line("one folder of the 20", one);
    line("a folder of 20 records", twenty);
    std::printf("\npaging (Home, Page Down, End, Page Up), median per key\n");
    std::printf("  %8ld records: %7.1f us, at most %d records read per key\n", large,
                largePaging.perKey, largePaging.maxReads);
    std::printf("  %8ld records: %7.1f us, at most %d records read per key\n", small,
                smallPaging.perKey, smallPaging.maxReads);
    std::printf("  large against small: %.2f x\n", largePaging.perKey / smallPaging.perKey);
    std::printf("\nopening the income editor on a record and saving it, median of %d\n", saves);
    auto edit = [](long n, const EditFigures& f) {
        std::printf(
            "  %8ld records: open %7.1f us  save %7.1f us  together %7.1f us   "
            "(the data store's commit alone: %7.1f us)\n",
            n, f.open, f.save, f.both, f.commit);
    };
    edit(large, largeEdit);
    edit(small, smallEdit);
    // Open plus save on the large table over the same on the small one.
    const double ratio = largeEdit.both / smallEdit.both;
    std::printf("  large against small: %.2f x (target 1.20) %s\n", ratio,
                ratio <= 1.2 ? "PASS" : "MISS");
    if (prompter.count) std::printf("\n%d unexpected messages\n", prompter.count);
    SetPrompter(nullptr);
    delete parent;
    // Nonzero when any message was shown during the run.
    return prompter.count ? 1 : 0;
}
