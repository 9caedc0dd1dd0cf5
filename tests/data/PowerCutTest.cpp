// Power cuts in the middle of the data store's writing operations: a record
// store, the settings save, the index rebuild, the pack and the making of the
// tables. As for the engine (tests/xbase/PowerCutTest.cpp), each operation's
// file calls are counted once, and the power goes at every one of them in
// turn (or that call alone fails and the program goes on). Afterwards the
// program starts as it does after a crash, with the start-up repair; the
// tables must open, their tags agree with them, and every save that returned
// success must be there with its values.
#include <gtest/gtest.h>

#include <QString>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/conversions/DbUtil.h"
#include "core/seams/Prompts.h"
#include "core/store/Maintenance.h"
#include "core/store/NewTables.h"
#include "core/store/Settings.h"
#include "core/store/TableAccess.h"
#include "support/FaultyFileSystem.h"
#include "support/OpenTables.h"
#include "support/PowerCutFileSystem.h"
#include "support/TestSupport.h"
#include "xbase/FileSystem.h"

namespace {

using testsupport::CommitLedger;
using testsupport::Cut;
using testsupport::CutRun;
using testsupport::FolderImage;
using testsupport::PowerCutFileSystem;
using testsupport::TempDir;

// Answers every message with its first button and keeps them.
class Messages : public Prompter {
  public:
    Messages() : replaced_(CurrentPrompter()) { SetPrompter(this); }
    ~Messages() override { SetPrompter(replaced_); }
    Messages(const Messages&) = delete;
    Messages& operator=(const Messages&) = delete;
    int ask(PromptKind kind, const QString& text, int buttons) override {
        seen.push_back(std::string(PromptKindName(kind)) + ": " + text.toStdString());
        for (int b : {BtnOk, BtnYes, BtnNo, BtnCancel})
            if (buttons & b) return b;
        return BtnOk;
    }
    std::vector<std::string> seen;

  private:
    Prompter* replaced_;
};

// CreateTables makes an engine context of its own, on the engine's default
// file system: that is put on the power-cut one for the length of a case.
struct DefaultFileSystem {
    explicit DefaultFileSystem(xbase::FileSystem* fs) { xbase::setDefaultFileSystem(fs); }
    ~DefaultFileSystem() { xbase::setDefaultFileSystem(nullptr); }
};

// ---- The records as the data store loads them -----------------------------------------

std::string trimmed(const QString& s) {
    return s.trimmed().toStdString();
}
std::string money(double v) {
    return QString::number(v, 'f', 2).toStdString();
}
std::string yes(bool b) {
    return b ? "T" : "F";
}

std::string expenseText(const ExpenseRecord& r) {
    return DateToKey(r.ExpDate).toStdString() + "|" + std::to_string(r.CheckNo) + "|" +
           std::to_string(r.AccNo) + "|" + std::to_string(r.FolNo) + "|" + money(r.Amount) + "|" +
           yes(r.LGSTE) + "|" + money(r.GSTE) + "|" + trimmed(r.EMemo) + "|" + yes(r.Archive);
}
std::string incomeText(const IncomeRecord& r) {
    return std::to_string(r.IncAcc) + "|" + DateToKey(r.IncDate).toStdString() + "|" +
           money(r.IncAmt) + "|" + money(r.GstI) + "|" + yes(r.lGstI) + "|" +
           std::to_string(r.FolNo) + "|" + yes(r.IncImp) + "|" + yes(r.Archive);
}
std::string settingsText(const SettingsRecord& s) {
    return std::to_string(s.FyMonth) + "|" + std::to_string(s.FyDay) + "|" + trimmed(s.FontName) +
           "|" + std::to_string(s.FontSize) + "|" +
           QString::number(s.GSTRate, 'f', 4).toStdString() + "|" + trimmed(s.GSTString);
}
std::string accountText(const AccountRecord& a) {
    return trimmed(a.AcDesc) + "|" + yes(a.AcDed);
}

// A table read through its open routine and its load step: each record's
// key and the text of the rest.
struct View {
    const char* alias;
    bool (*open)(DataStore& books);
    DATA4*& (*data)(DataStore& books);
    void (*load)(DataStore& books);
    std::string (*key)(DataStore& books);
    std::string (*value)(DataStore& books);
    bool grouped;  // has an index group
};

const View kViews[] = {
    {"ACC", testsupport::OpensACC, [](DataStore& b) -> DATA4*& { return b.expenseAccounts().data; },
     [](DataStore& b) { LoadExpAccRec(b); },
     [](DataStore& b) { return std::to_string(b.expAccRec().AccNo); },
     [](DataStore& b) { return accountText(b.expAccRec()); }, true},
    {"ACCI", testsupport::OpensACCI,
     [](DataStore& b) -> DATA4*& { return b.incomeAccounts().data; },
     [](DataStore& b) { LoadIncAccRec(b); },
     [](DataStore& b) { return std::to_string(b.incAccRec().AccNo); },
     [](DataStore& b) { return accountText(b.incAccRec()); }, true},
    {"FOLDER", testsupport::OpensFOLDER, [](DataStore& b) -> DATA4*& { return b.folders().data; },
     [](DataStore& b) { LoadFolderRec(b); },
     [](DataStore& b) { return std::to_string(b.folderRec().FolNo); },
     [](DataStore& b) { return trimmed(b.folderRec().FolName); }, true},
    {"GSTEXP1", testsupport::OpensGSTEXP1,
     [](DataStore& b) -> DATA4*& { return b.expenses().data; },
     [](DataStore& b) { LoadExpenseRec(b); },
     [](DataStore& b) { return trimmed(b.expenseRec().PayTo); },
     [](DataStore& b) { return expenseText(b.expenseRec()); }, true},
    {"GSTINC1", testsupport::OpensGSTINC1, [](DataStore& b) -> DATA4*& { return b.income().data; },
     [](DataStore& b) { LoadIncomeRec(b); },
     [](DataStore& b) { return trimmed(b.incomeRec().IncDesc); },
     [](DataStore& b) { return incomeText(b.incomeRec()); }, true},
    {"ZORN1", testsupport::OpensZORN1,
     [](DataStore& b) -> DATA4*& { return b.programSettings().data; },
     [](DataStore& b) { LoadSettings(b); }, [](DataStore&) { return std::string("settings"); },
     [](DataStore& b) { return settingsText(b.settings()); }, false},
};

std::string mark(DATA4* d) {
    return d4deleted(d) ? "*" : " ";
}

std::vector<std::pair<std::string, std::string>> readRows(DataStore& books, const View& v) {
    std::vector<std::pair<std::string, std::string>> rows;
    DATA4* d = v.data(books);
    for (long r = 1; r <= d4recCountDo(d) && d4go(d, r) == 0; ++r) {
        v.load(books);
        rows.emplace_back(v.key(books), mark(d) + v.value(books));
    }
    return rows;
}

SettingsRecord newTablesSettings() {
    SettingsRecord s;
    s.FyMonth = 7;
    s.FyDay = 1;
    s.FontSize = 0;
    s.GSTRate = 10;
    s.GSTString = "GST";
    return s;
}

ExpenseRecord expense(const char* payee, int day, int acc, double amount) {
    ExpenseRecord r;
    r.ExpDate = EncodeDate(2024, 3, day);
    r.CheckNo = 100 + day;
    r.AccNo = acc;
    r.FolNo = 1 + day % 2;
    r.PayTo = payee;
    r.Amount = amount;
    r.LGSTE = true;
    r.GSTE = std::round(amount * 100 / 11) / 100;
    r.EMemo = "memo";
    return r;
}

// ---- One run of an operation ------------------------------------------------------------

struct Trial {
    explicit Trial(DataStore& on) : books(on) {}
    DataStore& books;
    PowerCutFileSystem* fs = nullptr;
    struct Table {
        CommitLedger ledger;
        bool mayBeAbsent = false;
    };
    std::map<std::string, Table> tables;
    std::string failure;

    bool fail(const std::string& what) { return fail(what, EngineFailure(books)); }
    bool fail(const std::string& what, const QString& why) {
        if (failure.empty()) failure = what + ": " + why.toStdString();
        return false;
    }
    void attempt(const char* alias, const std::string& key, std::optional<std::string> value) {
        tables[alias].ledger.attempt(key, std::move(value));
    }
    // A save's result: true, and the record is in the file; false, and the
    // table was closed: it may or may not be.
    bool saved(const char* alias, const Result& written) {
        if (written) {
            tables[alias].ledger.committed();
            return true;
        }
        tables[alias].ledger.forget();
        return fail(std::string("saving ") + alias, written.message());
    }
};

struct Scenario {
    const char* name;
    bool emptyFolder;  // starts from no tables at all
    void (*operate)(Trial&, const std::string& dir);
};
void PrintTo(const Scenario& s, std::ostream* os) {
    *os << s.name;
}

void storeExpense(Trial& t, const ExpenseRecord& r) {
    t.books.expenseRec() = r;
    t.attempt("GSTEXP1", trimmed(r.PayTo), " " + expenseText(r));
    t.saved("GSTEXP1", StoreExpenseRec(t.books));
}

void createTables(Trial& t, const std::string& dir, bool force) {
    for (const View& v : kViews) t.tables[v.alias].mayBeAbsent = !force;
    t.attempt("ZORN1", "settings", " " + settingsText(newTablesSettings()));
    Result made = Result::ok();
    {
        DefaultFileSystem onPowerCut(t.fs);
        made = CreateTables(QString::fromStdString(dir), false, force);
    }
    if (!made) {
        for (auto& [alias, table] : t.tables) table.ledger.forget();
        t.failure = "create-tables: " + made.message().toStdString();
        return;
    }
    for (auto& [alias, table] : t.tables) {
        table.mayBeAbsent = false;
        table.ledger.committed();
    }
}

const Scenario kScenarios[] = {
    {"StoreExpenseRecords", false,
     [](Trial& t, const std::string&) {
         if (!testsupport::OpensGSTEXP1(t.books)) return void(t.fail("open"));
         for (const ExpenseRecord& r : {expense("n1", 20, 1, 12.5), expense("n2", 21, 2, 33)}) {
             if (d4appendBlank(t.books.expenses().data) != 0) return void(t.fail("append"));
             storeExpense(t, r);
             if (!t.failure.empty()) return;
         }
         // The date and account of e3: both tags' keys move.
         if (d4go(t.books.expenses().data, 3) != 0) return void(t.fail("go"));
         LoadExpenseRec(t.books);
         ExpenseRecord r = t.books.expenseRec();
         r.ExpDate = EncodeDate(2025, 1, 15);
         r.AccNo = 2;
         r.Amount = 99.99;
         storeExpense(t, r);
     }},
    {"SaveSettings", false,
     [](Trial& t, const std::string&) {
         if (!testsupport::OpensZORN1(t.books)) return void(t.fail("open"));
         LoadSettings(t.books);
         code4close(t.books.engine());
         t.books.settings().FyMonth = 4;
         t.books.settings().GSTRate = 15;
         t.books.settings().GSTString = "VAT";
         t.attempt("ZORN1", "settings", " " + settingsText(t.books.settings()));
         t.saved("ZORN1", SaveSettingsToTable(t.books));
     }},
    {"RebuildIndexes", false,
     [](Trial& t, const std::string&) { static_cast<void>(RebuildIndexes(t.books, false)); }},
    {"PackAll", false,
     [](Trial& t, const std::string&) {
         for (const char* key : {"e2", "e5"}) t.attempt("GSTEXP1", key, std::nullopt);
         t.attempt("GSTINC1", "i3", std::nullopt);
         t.attempt("ACC", "3", std::nullopt);
         static_cast<void>(PackAll(t.books));
     }},
    {"CreateTablesInAnEmptyFolder", true,
     [](Trial& t, const std::string& dir) { createTables(t, dir, false); }},
    {"CreateTablesOverOldOnes", false,
     [](Trial& t, const std::string& dir) {
         for (auto& [alias, table] : t.tables)
             for (const std::string& key : table.ledger.keys())
                 table.ledger.attempt(key, std::nullopt);
         createTables(t, dir, true);
     }},
};

std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += "\n  " + l;
    return s;
}

class DataPowerCutTest : public ::testing::TestWithParam<Scenario> {
  protected:
    // A small set of books: accounts, folders, expenses and income, with a
    // few records marked deleted.
    static void SetUpTestSuite() {
        TempDir dir;
        // Made on a file system that tells no times, as the runs' does: the
        // groups' stamps then hold for every copy of the books.
        testsupport::FaultyFileSystem timeless;
        timeless.hideTimes(true);
        DefaultFileSystem onTimeless(&timeless);
        const QString qdir = QString::fromStdString(dir.path());
        const Result made = CreateTables(qdir, false, true);
        ASSERT_TRUE(made) << made.message().toStdString();
        DataStore books;
        InitEngine(books, qdir);
        ASSERT_TRUE(testsupport::OpensACC(books));
        for (int a = 1; a <= 3; ++a) {
            ASSERT_EQ(d4appendBlank(books.expenseAccounts().data), 0);
            books.expAccRec() = {a, QString("Expense %1").arg(a), a % 2 == 1};
            ASSERT_TRUE(StoreExpAccRec(books));
        }
        ASSERT_EQ(d4go(books.expenseAccounts().data, 3), 0);
        d4delete(books.expenseAccounts().data);
        ASSERT_TRUE(testsupport::OpensACCI(books));
        for (int a = 1; a <= 2; ++a) {
            ASSERT_EQ(d4appendBlank(books.incomeAccounts().data), 0);
            books.incAccRec() = {a, QString("Income %1").arg(a), true};
            ASSERT_TRUE(StoreIncAccRec(books));
        }
        ASSERT_TRUE(testsupport::OpensFOLDER(books));
        for (int f = 1; f <= 2; ++f) {
            ASSERT_EQ(d4appendBlank(books.folders().data), 0);
            books.folderRec() = {f, QString("Folder %1").arg(f)};
            ASSERT_TRUE(StoreFolderRec(books));
        }
        ASSERT_TRUE(testsupport::OpensGSTEXP1(books));
        for (int i = 1; i <= 6; ++i) {
            ASSERT_EQ(d4appendBlank(books.expenses().data), 0);
            books.expenseRec() =
                expense(("e" + std::to_string(i)).c_str(), i, 1 + i % 3, 10 * i + 0.25);
            ASSERT_TRUE(StoreExpenseRec(books));
        }
        for (long r : {2, 5}) {
            ASSERT_EQ(d4go(books.expenses().data, r), 0);
            d4delete(books.expenses().data);
        }
        ASSERT_TRUE(testsupport::OpensGSTINC1(books));
        for (int i = 1; i <= 4; ++i) {
            ASSERT_EQ(d4appendBlank(books.income().data), 0);
            books.incomeRec() = IncomeRecord{};
            books.incomeRec().IncAcc = 1 + i % 2;
            books.incomeRec().IncDate = EncodeDate(2024, 4, i);
            books.incomeRec().IncDesc = QString("i%1").arg(i);
            books.incomeRec().IncAmt = 100 * i;
            books.incomeRec().FolNo = 1;
            ASSERT_TRUE(StoreIncomeRec(books));
        }
        ASSERT_EQ(d4go(books.income().data, 3), 0);
        d4delete(books.income().data);
        ASSERT_EQ(code4close(books.engine()), 0) << code4errorText(books.engine());
        ReleaseEngine(books);
        image_ = testsupport::takeFolderImage(dir.path());

        InitEngine(books, qdir);
        for (const View& v : kViews) {
            ASSERT_TRUE(v.open(books)) << v.alias;
            rows_[v.alias] = readRows(books, v);
        }
        code4close(books.engine());
        ReleaseEngine(books);
    }

    CutRun runOnce(const Scenario& s, const TempDir& dir, Cut cut, long k, std::string label) {
        const QString qdir = QString::fromStdString(dir.path());
        testsupport::putFolderImage(dir.path(), s.emptyFolder ? FolderImage{} : image_);
        Trial t{books_};
        if (!s.emptyFolder)
            for (const auto& [alias, rows] : rows_)
                for (const auto& [key, value] : rows) t.tables[alias].ledger.known(key, value);
        CutRun out;
        {
            PowerCutFileSystem pc(dir.path());
            t.fs = &pc;
            pc.arm(cut, k);
            {
                Messages said;  // whatever the program says while it runs
                InitEngine(books_, qdir);
                code4fileSystem(books_.engine(), &pc);
                s.operate(t, dir.path());
                int closed = code4close(books_.engine());
                ReleaseEngine(books_);
                if (closed != 0 && t.failure.empty()) t.failure = "closing the tables";
                if (!t.failure.empty()) t.failure += joined(said.seen);
            }
            pc.report(&out);
            out.failure = t.failure;
            // Operations that tell no result (pack, index rebuild) count as
            // successful when no call failed.
            out.succeeded = t.failure.empty() && !pc.injected();
            for (auto& [alias, table] : t.tables) {
                if (out.succeeded) {
                    table.ledger.committed();
                } else {
                    table.ledger.forget();
                }
            }
            label += pc.cutAtTheEnd(cut, k);
        }
        checkStartUp(dir, t, out.succeeded, label);
        return out;
    }

    // The program's start after the cut: every table must be there (or the
    // tables are made again, when the cut came while they were first made),
    // the start-up repair runs, and then every table opens, with tags that
    // agree with it and the records the ledger allows. The checks' file
    // system only spares the disk the syncs of the repair.
    void checkStartUp(const TempDir& dir, Trial& t, bool succeeded, const std::string& label) {
        const QString qdir = QString::fromStdString(dir.path());
        PowerCutFileSystem files(dir.path());
        bool missing = false;
        for (const View& v : kViews) {
            if (testsupport::fileExists(dir.file(std::string(v.alias) + ".dbf"))) continue;
            missing = true;
            EXPECT_TRUE(t.tables[v.alias].mayBeAbsent) << label << ": " << v.alias << " is gone";
        }
        if (missing) {
            // The program does not start on such a folder; the user makes
            // the tables again.
            DefaultFileSystem onFiles(&files);
            const Result made = CreateTables(qdir, false, true);
            EXPECT_TRUE(made) << label << ": the tables cannot be made again: "
                              << made.message().toStdString();
        }
        Messages messages;
        InitEngine(books_, qdir);
        code4fileSystem(books_.engine(), &files);
        for (const View& v : kViews) {
            if (succeeded && v.grouped)
                EXPECT_TRUE(IndexFilesUsable(books_, v.alias))
                    << label << ": every call returned success, yet the index files of " << v.alias
                    << " must be made again";
        }
        Result repaired = RebuildIndexes(books_, true);
        EXPECT_TRUE(repaired.isOk()) << label << ": " << repaired.message().toStdString();
        // A header that disagrees with its file is reported (not cut), and
        // only a table without a group can be left so.
        for (const QString& fault : TableCountFaults(books_))
            EXPECT_TRUE(fault.contains("ZORN1")) << label << ": " << fault.toStdString();
        for (const View& v : kViews) {
            if (!v.open(books_)) {
                ADD_FAILURE() << label << ": " << v.alias << " does not open"
                              << joined(messages.seen);
                continue;
            }
            DATA4* d = v.data(books_);
            std::string report;
            d4check(d, &report);
            code4errorCode(books_.engine(), 0);
            const std::string fault = d4countFault(d);
            const std::string faultLine = d4fileName(d) + ": " + fault + "\n";
            if (!fault.empty() && report.compare(0, faultLine.size(), faultLine) == 0)
                report.erase(0, faultLine.size());
            EXPECT_TRUE(report.empty())
                << label << ", " << v.alias << ": tags out of step after the start-up repair\n"
                << report;
            std::string problems = t.tables[v.alias].ledger.check(readRows(books_, v));
            EXPECT_TRUE(problems.empty()) << label << ", " << v.alias << "\n" << problems;
            d4close(d);
            v.data(books_) = nullptr;
        }
        EXPECT_TRUE(messages.seen.empty())
            << label << ": messages at start-up" << joined(messages.seen);
        code4close(books_.engine());
        ReleaseEngine(books_);
    }

    DataStore books_;
    static FolderImage image_;
    static std::map<std::string, std::vector<std::pair<std::string, std::string>>> rows_;
};

FolderImage DataPowerCutTest::image_;
std::map<std::string, std::vector<std::pair<std::string, std::string>>> DataPowerCutTest::rows_;

TEST_P(DataPowerCutTest, EveryCallIsASafePlaceToLoseThePower) {
    const Scenario& s = GetParam();
    TempDir dir;
    testsupport::forEveryCutPoint(s.name, [&](Cut cut, long k, const std::string& label) {
        return runOnce(s, dir, cut, k, label);
    });
}

INSTANTIATE_TEST_SUITE_P(Operations, DataPowerCutTest, ::testing::ValuesIn(kScenarios),
                         [](const ::testing::TestParamInfo<Scenario>& p) {
                             return std::string(p.param.name);
                         });

}  // namespace
