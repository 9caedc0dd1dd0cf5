// Books made record by record for the account and folder windows, the main
// window with those windows, and ways to look at the tables as stored.
#pragma once

#include <gtest/gtest.h>

#include <QDialog>
#include <QDir>
#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "core/store/DataStore.h"
#include "core/store/NewTables.h"
#include "core/store/TableAccess.h"
#include "gui/app/MainState.h"
#include "gui/app/MainU.h"
#include "gui/ledger/AccountU.h"
#include "gui/ledger/FolderU.h"
#include "gui/ledger/LedgerWindows.h"
#include "gui/ledger/PickAccU.h"
#include "gui/ledger/PickFolU.h"
#include "gui/platform/DataFailures.h"
#include "support/FakePlatform.h"
#include "support/FaultyFileSystem.h"
#include "support/HandOver.h"
#include "support/ScriptedPrompter.h"
#include "support/TestSupport.h"
#include "support/WindowSeamGuards.h"

namespace ledgertest {

inline std::vector<int>& exits() {
    static std::vector<int> calls;
    return calls;
}

// One record as stored: the account or folder number field, the folder of a
// record, its text and flag, and its delete mark.
struct Row {
    long recNo = 0;
    int number = 0;  // AccNo, FolNo of a folder, AccNo or IncAcc of a record
    int folder = 0;  // FolNo of an income or expense record
    QString text;
    bool flag = false;
    bool deleted = false;
    bool operator==(const Row& o) const {
        return recNo == o.recNo && number == o.number && folder == o.folder && text == o.text &&
               flag == o.flag && deleted == o.deleted;
    }
};

inline void PrintTo(const Row& r, std::ostream* os) {
    *os << "{rec " << r.recNo << ", no " << r.number << ", folder " << r.folder << ", \""
        << r.text.toStdString() << "\"" << (r.flag ? ", T" : "") << (r.deleted ? ", deleted" : "")
        << "}";
}

class LedgerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const Result made = CreateTables(q(dir.path()), false, true);
        ASSERT_TRUE(made) << made.message().toStdString();
        books_.setDir(q(dir.path()));
        InstallDataFailureHandling(books_);
        exits().clear();
        SetProgramExit([](int code) { exits().push_back(code); });
    }
    void TearDown() override {
        if (main) main->close();
        main.reset();
        if (books().engine()) ReleaseEngine(books());
        EXPECT_TRUE(exits().empty()) << "the program was ended";
    }
    static QString q(const std::string& s) { return QString::fromStdString(s); }
    DataStore& books() { return books_; }
    // Empty tables again, for the next case; no table stays open.
    void freshBooks() {
        if (books().engine()) code4close(books().engine());
        const Result made = CreateTables(q(dir.path()), false, true);
        ASSERT_TRUE(made) << made.message().toStdString();
    }

    // A change cut short was taken back whole: unless the program had to
    // end, the last message said why and that the books are as they were.
    void expectToldTakenBack() {
        if (!exits().empty()) return;
        ASSERT_FALSE(prompts.seen().empty());
        const QString told = prompts.seen().back().text;
        EXPECT_TRUE(told.startsWith("The change could not be written.\n")) << told.toStdString();
        EXPECT_TRUE(told.endsWith("\nThe books are as they were.")) << told.toStdString();
    }

    // Runs a change once for every write it makes: on the nth run the nth
    // write fails, and every one after it (a disk that has filled up), until
    // a run meets no failure. Each run starts from the books that books()
    // writes; act opens the tables and makes the change. Then the disk has
    // room again, the program closes its tables, and check(cut) looks at
    // what the files hold (cut: a write failed; exits() tells whether the
    // program was asked to end, the window whether a pack was asked for).
    void failEveryWrite(const std::function<void()>& books, const std::function<void()>& act,
                        const std::function<void(bool cut)>& check) {
        testsupport::FaultyFileSystem faulty;
        for (long n = 1;; ++n) {
            SCOPED_TRACE("write " + std::to_string(n) + " fails");
            freshBooks();
            books();
            code4fileSystem(books_.engine(), &faulty);
            const long before = faulty.writeCalls();
            faulty.failAfter(n);
            prompts.allowAny();
            act();
            const bool cut = faulty.writeCalls() - before >= n;
            faulty.failAfter(0);
            code4close(books_.engine());
            code4errorCode(books_.engine(), 0);
            code4fileSystem(books_.engine(), nullptr);
            check(cut);
            exits().clear();  // a failed cascade asks to end the program
            if (!cut) break;
            if (n == 1000) {
                ADD_FAILURE() << "the change never got through";
                break;
            }
        }
    }

    // ---- Books, written before the program opens the tables ----

    using Fields = std::vector<std::pair<const char*, QString>>;
    long put(const char* alias, const Fields& fields, bool deleted = false) {
        CODE4* c4 = code4initP();
        code4directory(c4, dir.path());
        DATA4* d = d4open(c4, alias);
        EXPECT_NE(d, nullptr) << code4errorText(c4);
        if (d == nullptr) {
            code4initUndoP(c4);
            return 0;
        }
        d4appendBlank(d);
        for (const auto& [name, value] : fields)
            EXPECT_EQ(f4assign(d4field(d, name), value.toLatin1().constData()), 0) << name;
        if (deleted) d4delete(d);
        d4flush(d);
        long recNo = d4recNo(d);
        EXPECT_EQ(code4initUndoP(c4), 0);
        return recNo;
    }
    long account(const char* alias, int no, const QString& desc, bool flag = true,
                 bool deleted = false) {
        return put(alias,
                   {{"ACCNO", QString::number(no)}, {"ACDESC", desc}, {"ACDED", flag ? "T" : "F"}},
                   deleted);
    }
    long folder(int no, const QString& name, bool deleted = false) {
        return put("FOLDER", {{"FOLNO", QString::number(no)}, {"FOLNAME", name}}, deleted);
    }
    long expense(int acc, int fol, const QString& payTo, const QString& date = "20250301") {
        return put("GSTEXP1", {{"EXPDATE", date},
                               {"ACCNO", QString::number(acc)},
                               {"FOLNO", QString::number(fol)},
                               {"PAYTO", payTo},
                               {"AMOUNT", "10"}});
    }
    long income(int acc, int fol, const QString& desc, const QString& date = "20250301") {
        return put("GSTINC1", {{"INCDATE", date},
                               {"INCACC", QString::number(acc)},
                               {"FOLNO", QString::number(fol)},
                               {"INCDESC", desc},
                               {"INCAMT", "20"}});
    }

    // ---- The program ----

    // The main window after its start-up, with the account and folder windows.
    void start() {
        main = std::make_unique<TFormMain>(books());
        CreateLedgerWindows(books(), main.get());
        ASSERT_TRUE(main->StartUp());
        for (const char* name : {"TPickAcc", "TAccount", "TPickFol", "TFolderF"}) {
            QDialog* w = TaskWindow(name);
            ASSERT_NE(w, nullptr) << name;
            QObject::connect(w, &QDialog::finished, [this, name] { closed.push_back(name); });
        }
    }
    template <typename Window>
    Window* window(const char* name) {
        return qobject_cast<Window*>(TaskWindow(name));
    }
    // What a window of the setup loops was handed and gave back (the loops'
    // ExpAccRecNo, IncAccRecNo and FolderRecNo).
    testsupport::HandedOver handedOver(const char* name) {
        return testsupport::HandedOver(dynamic_cast<RecordHandOver*>(TaskWindow(name)));
    }
    // The account or folder window shown last left records marked deleted.
    bool entryPackNeeded(const char* name) { return window<TLedgerEntry>(name)->packNeeded(); }
    bool wasClosed(const char* name) const {
        return std::find(closed.begin(), closed.end(), QString(name)) != closed.end();
    }

    // Drives the main window's loops: each modal window must be the next one
    // named, and runs its step. A window nobody expected fails the test and
    // is left by Exit or Cancel, so that no loop runs for ever.
    using Step = std::pair<QString, std::function<void(QDialog*)>>;
    void script(std::vector<Step> steps) {
        steps_ = std::move(steps);
        next_ = 0;
        platform.onModal = [this](QDialog* d) {
            if (next_ >= steps_.size() || steps_[next_].first != d->objectName()) {
                ADD_FAILURE() << "window not in the script: " << d->objectName().toStdString()
                              << " at step " << next_;
                QMetaObject::invokeMethod(d, "reject");
                // Should a picker keep its answer on being closed, the loop must end all the same.
                if (d->objectName().startsWith("TPick"))
                    dynamic_cast<RecordHandOver*>(d)->handOverIn(-1);
                return 0;
            }
            steps_[next_++].second(d);
            return d->result();
        };
    }
    bool scriptDone() const { return next_ == steps_.size(); }

    // ---- The tables as stored ----

    // Every record in record-number order; no table may be open.
    std::vector<Row> rows(const char* alias) {
        std::vector<Row> out;
        CODE4* c4 = code4initP();
        code4directory(c4, dir.path());
        code4autoOpen(c4, 0);
        DATA4* d = d4open(c4, alias);
        EXPECT_NE(d, nullptr) << alias;
        if (d != nullptr) {
            const QString a = alias;
            auto field = [d](const char* name) { return d4field(d, name); };
            for (long r = 1; r <= d4recCountDo(d); ++r) {
                d4go(d, r);
                Row row;
                row.recNo = r;
                row.deleted = d4deleted(d) != 0;
                if (a == "ACC" || a == "ACCI") {
                    row.number = f4int(field("ACCNO"));
                    row.text = QString::fromStdString(f4str(field("ACDESC"))).trimmed();
                    row.flag = f4true(field("ACDED")) != 0;
                } else if (a == "FOLDER") {
                    row.number = f4int(field("FOLNO"));
                    row.text = QString::fromStdString(f4str(field("FOLNAME"))).trimmed();
                } else if (a == "GSTEXP1") {
                    row.number = f4int(field("ACCNO"));
                    row.folder = f4int(field("FOLNO"));
                    row.text = QString::fromStdString(f4str(field("PAYTO"))).trimmed();
                } else {
                    row.number = f4int(field("INCACC"));
                    row.folder = f4int(field("FOLNO"));
                    row.text = QString::fromStdString(f4str(field("INCDESC"))).trimmed();
                }
                out.push_back(row);
            }
        }
        code4initUndoP(c4);
        return out;
    }

    // The records not marked deleted whose account (or folder, byFolder)
    // no entry not marked deleted holds.
    static std::vector<Row> unfiled(const std::vector<Row>& records,
                                    const std::vector<Row>& entries, bool byFolder) {
        std::vector<Row> out;
        for (const Row& r : records) {
            const int no = byFolder ? r.folder : r.number;
            auto holds = [no](const Row& e) { return !e.deleted && e.number == no; };
            if (!r.deleted && std::none_of(entries.begin(), entries.end(), holds)) out.push_back(r);
        }
        return out;
    }

    // Every tag of the table checked against it; empty when all is well.
    // The program's tables must be closed.
    std::string tagProblems(const char* alias) {
        return testsupport::tagProblems(books().engine(), alias);
    }
    void expectTagsConsistent() {
        for (const char* alias : {"ACC", "ACCI", "FOLDER", "GSTEXP1", "GSTINC1"})
            EXPECT_EQ(tagProblems(alias), "") << alias;
    }

    // The bytes of every table, group and tag file.
    std::string allFiles() {
        std::string bytes;
        QDir d(q(dir.path()));
        for (const QString& f : d.entryList(QDir::Files, QDir::Name))
            bytes += f.toStdString() + "\n" + testsupport::readFile(dir.file(f.toStdString()));
        return bytes;
    }

    testsupport::TempDir dir;
    DataStore books_;
    testsupport::ProgramExitGuard programExit_;
    testsupport::FakePlatform platform;
    testsupport::ScriptedPrompter prompts;
    std::unique_ptr<TFormMain> main;
    std::vector<QString> closed;  // windows in the order they closed

  private:
    std::vector<Step> steps_;
    size_t next_ = 0;
};

}  // namespace ledgertest
