// The main window started on empty books in a temporary folder, with the
// period windows made; a fake platform whose modal windows run the test's
// steps and whose file dialog answers from the test; the prompts seam; and
// the engine beside the program to write the books and read them back.
// Payment tables are written by an independent xBase tool (make_gstpmt.py).
#pragma once

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QToolButton>
#include <deque>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/conversions/DbUtil.h"
#include "core/seams/Clock.h"
#include "core/seams/StatusLine.h"
#include "core/store/DataStore.h"
#include "core/store/Maintenance.h"
#include "core/store/NewTables.h"
#include "core/store/Settings.h"
#include "core/store/TableAccess.h"
#include "gui/app/MainU.h"
#include "gui/period/ArchiveU.h"
#include "gui/period/PeriodWindows.h"
#include "gui/period/PmtImportU.h"
#include "gui/period/RateChangeU.h"
#include "gui/platform/DataFailures.h"
#include "gui/platform/DatePicker.h"
#include "gui/platform/QtDates.h"
#include "gui/platform/TaskWindows.h"
#include "support/BookFiles.h"
#include "support/FakePlatform.h"
#include "support/FaultyFileSystem.h"
#include "support/NextStart.h"
#include "support/ScriptedPrompter.h"
#include "support/StatusSpy.h"
#include "support/TestSupport.h"
#include "support/WindowSeamGuards.h"

namespace periodtest {

inline QString q(const std::string& s) {
    return QString::fromStdString(s);
}

inline std::vector<int>& exits() {
    static std::vector<int> calls;
    return calls;
}

inline double day(int y, int m, int d) {
    return EncodeDate(y, m, d);
}

using Row = testsupport::BookRow;
using Files = testsupport::BookFiles;

inline Row row(const char* date, int acc, const char* text, double amount, bool imported = false,
               double tax = 0) {
    Row r;
    r.date = date;
    r.acc = acc;
    r.text = text;
    r.amount = amount;
    r.tax = tax;
    r.included = false;
    r.imported = imported;
    return r;
}

// ---- Payment tables ----------------------------------------------------------------

// The layout the invoicing program gives its payment table, with a field of
// its own that the import ignores.
inline const char* kPaymentFields =
    "PDATE D; PAMT N(10,2); GST N(10,2); LGST L; IVNO C(10); CUSTNO N(6,0)";

// One payment: date (YYYY-MM-DD or empty), amount, tax, tax included, invoice.
struct Pay {
    const char* date;
    double amount;
    double tax;
    bool included;
    const char* invoice;
    bool deleted = false;
};

// Writes a payment table with the independent tool; fields are its field
// list, rows are its lines (a mark, then the values, tab-separated). False
// when it failed. The tool runs without a shell between.
inline bool writePaymentTable(const std::string& path, const char* fields,
                              const std::vector<std::string>& rows) {
    QProcess tool;
    tool.start(TALLYWICK_SYSTEM_PYTHON,
               {TALLYWICK_MAKE_GSTPMT, QString::fromStdString(path), QString::fromUtf8(fields)});
    if (!tool.waitForStarted()) return false;
    for (const std::string& r : rows) tool.write(QByteArray::fromStdString(r + "\n"));
    tool.closeWriteChannel();
    return tool.waitForFinished() && tool.exitStatus() == QProcess::NormalExit &&
           tool.exitCode() == 0;
}

inline bool writePayments(const std::string& path, const std::vector<Pay>& pays) {
    std::vector<std::string> rows;
    for (const Pay& p : pays)
        rows.push_back(std::string(p.deleted ? "*" : "") + "\t" + p.date + "\t" +
                       QString::number(p.amount, 'f', 2).toStdString() + "\t" +
                       QString::number(p.tax, 'f', 2).toStdString() + "\t" +
                       (p.included ? "T" : "F") + "\t" + p.invoice + "\t42");
    return writePaymentTable(path, kPaymentFields, rows);
}

// A payment table as other programs leave them: two good payments of January
// 2026 (records 1 and 6, invoices A1 and B2), dates 20260230, 2026134X and
// blank (records 2 to 4), a deleted one without date (5), and two payments
// of the range (X1, X2) after the six records its header counts.
inline bool writeOddPayments(const std::string& path) {
    if (!writePayments(path, {{"2026-01-05", 110, 10, true, "A1"},
                              {"2026-01-06", 1, 0, false, "FEB30"},
                              {"2026-01-07", 2, 0, false, "MONTH13"},
                              {"", 3, 0, false, "NODATE"},
                              {"", 4, 0, false, "GONE", true},
                              {"2026-01-08", 20, 0, false, "B2"},
                              {"2026-01-09", 5, 0, false, "X1"},
                              {"2026-01-10", 6, 0, false, "X2"}}))
        return false;
    std::string bytes = testsupport::readFile(path);
    for (auto [from, to] : {std::pair{"20260106", "20260230"}, std::pair{"20260107", "2026134X"}}) {
        const size_t at = bytes.find(from);
        if (at == std::string::npos) return false;
        bytes.replace(at, 8, to);
    }
    if (bytes.size() < 8 || bytes[4] != 8) return false;
    bytes[4] = 6;  // another program's append whose count never reached the header
    return testsupport::writeFile(path, bytes);
}

// ---- The program -----------------------------------------------------------------------

// The fake platform, with a file dialog that answers from the test.
class PeriodPlatform : public testsupport::FakePlatform {
  public:
    QString openFileName(QWidget*, const QString& caption, const QString& dir,
                         const QString& filter) override {
        asked.push_back({caption, dir, filter});
        return answer;
    }
    struct Asked {
        QString caption, dir, filter;
    };
    std::vector<Asked> asked;
    QString answer;  // empty: the user cancels
};

using testsupport::StatusSpy;

class PeriodTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const Result made = CreateTables(q(dir.path()), false, true);
        ASSERT_TRUE(made) << made.message().toStdString();
        books_.setDir(q(dir.path()));
        InstallDataFailureHandling(books_);
        exits().clear();
        SetProgramExit([](int code) { exits().push_back(code); });
        SetFixedNow(day(2026, 2, 11) + 0.4);
        platform.onModal = [this](QDialog* w) { return runStep(w); };
        main = std::make_unique<TFormMain>(books());
        ASSERT_TRUE(main->StartUp());
        CreatePeriodWindows(books(), main.get());
        books().settings().FyMonth = 7;
        books().settings().FyDay = 1;
    }
    void TearDown() override {
        EXPECT_TRUE(steps.empty()) << steps.size() << " steps were never run";
        if (books().engine()) code4close(books().engine());
        main->close();
        main.reset();
        EXPECT_TRUE(exits().empty()) << "the program was ended";
    }

    DataStore& books() { return books_; }

    // Two accounts of each kind and two folders.
    void basics() {
        Files f(dir.path());
        f.addAccount("ACCI", 1, "Shop Sales");
        f.addAccount("ACCI", 2, "Online Sales");
        f.addAccount("ACC", 1, "Travel");
        f.addAccount("ACC", 2, "Rent");
        f.addFolder(1, "Shop");
        f.addFolder(2, "Online");
    }
    void add(bool income, const std::vector<Row>& rows) { Files(dir.path()).add(income, rows); }
    std::vector<Row> stored(bool income) { return Files(dir.path()).read(income); }
    void expectTagsConsistent() {
        Files f(dir.path());
        for (const char* alias : {"ACC", "ACCI", "FOLDER", "GSTEXP1", "GSTINC1"})
            EXPECT_EQ(f.tagProblems(alias), "") << alias;
    }

    // The modal windows run these in turn, each given the window shown.
    using Step = std::function<void(QDialog*)>;
    std::deque<Step> steps;
    int runStep(QDialog* w) {
        if (steps.empty()) {
            ADD_FAILURE() << "no step for " << w->objectName().toStdString();
            return QDialog::Rejected;
        }
        Step step = steps.front();
        steps.pop_front();
        step(w);
        return w->result();
    }
    // Presses a picture of the main window whose window runs step; true
    // when the window closed by its own accept (Apply, Import, OK).
    template <typename Window>
    bool press(QToolButton* picture, std::function<void(Window*)> step) {
        bool accepted = false;
        steps.push_back([&accepted, step](QDialog* d) {
            auto* w = qobject_cast<Window*>(d);
            ASSERT_NE(w, nullptr) << d->objectName().toStdString();
            w->setResult(QDialog::Rejected);
            step(w);
            accepted = w->result() == QDialog::Accepted;
        });
        picture->click();
        return accepted;
    }

    TRateChange* rateChange() const {
        return qobject_cast<TRateChange*>(TaskWindow("TRateChange"));
    }
    TPmtImport* pmtImport() const { return qobject_cast<TPmtImport*>(TaskWindow("TPmtImport")); }
    TArchive* archiveWindow() const { return qobject_cast<TArchive*>(TaskWindow("TArchive")); }

    // Runs a change once for every write it makes: on the nth run the nth
    // write fails, and every one after it when sticky (a disk that filled
    // up), until a run meets no failure. Each run starts from the books that
    // books() writes; act drives the program. Then the disk works again, the
    // program's tables are closed, and check(cut) looks at the files.
    void failEveryWrite(bool sticky, const std::function<void()>& books,
                        const std::function<void()>& act, const std::function<void(bool)>& check) {
        testsupport::FaultyFileSystem faulty;
        for (long n = 1;; ++n) {
            SCOPED_TRACE("write " + std::to_string(n) + " fails" +
                         (sticky ? " and all after it" : ""));
            if (books_.engine()) code4close(books_.engine());
            const Result made = CreateTables(q(dir.path()), false, true);
            ASSERT_TRUE(made);
            books();
            code4fileSystem(books_.engine(), &faulty);
            const long before = faulty.writeCalls();
            faulty.failAfter(n, sticky);
            prompts.allowAny();
            act();
            const bool cut = faulty.writeCalls() - before >= n;
            testsupport::startAgainAfterFaults(books_, faulty, q(dir.path()));
            check(cut);
            exits().clear();
            if (!cut) break;
            if (n == 2000) {
                ADD_FAILURE() << "the change never got through";
                break;
            }
        }
    }

    testsupport::TempDir dir;
    DataStore books_;
    testsupport::ProgramExitGuard programExit_;
    testsupport::ClockGuard clock_;
    testsupport::AppLocaleGuard locale_;
    testsupport::StatusSinkGuard statusSink_;
    PeriodPlatform platform;
    testsupport::ScriptedPrompter prompts;
    std::unique_ptr<TFormMain> main;

  private:
};

}  // namespace periodtest
