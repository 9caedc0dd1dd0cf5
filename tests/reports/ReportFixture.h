// What the report window tests share: a platform whose save dialog and
// printers answer from the test, documents written through the line writer,
// and PDF files looked at with poppler's tools.
#pragma once

#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "core/conversions/DbUtil.h"
#include "core/reports/ReportWriter.h"
#include "core/seams/AppLocale.h"
#include "core/seams/Clock.h"
#include "core/store/DataStore.h"
#include "gui/app/MainState.h"
#include "support/FakePlatform.h"
#include "support/ScriptedPrompter.h"
#include "support/TestSupport.h"
#include "support/WindowSeamGuards.h"

namespace reporttest {

struct SaveDialogCall {
    QString caption, filter, suffix;
};

class ReportPlatform : public testsupport::FakePlatform {
  public:
    QString saveFileName(QWidget*, const QString& caption, const QString&, const QString& filter,
                         const QString& suffix) override {
        saveCalls.push_back({caption, filter, suffix});
        if (onSave) onSave();
        return saveAnswer;
    }

    QString saveAnswer;
    std::function<void()> onSave;
    std::vector<SaveDialogCall> saveCalls;
};

// A printer of the system as a test has it: A4 and Letter, A4 its own.
inline SystemPrinter APrinter(const QString& name, bool isDefault = false) {
    return {name,
            isDefault,
            {QPageSize(QPageSize::A4), QPageSize(QPageSize::Letter)},
            QPageSize(QPageSize::A4)};
}

inline QString q(const std::string& s) {
    return QString::fromStdString(s);
}

// A report of pages pages as a builder writes it: 40 wide, two titles, a
// one-row heading, lines numbered from 1.
inline void WritePages(ReportWriter& w, int pages, int linesPerPage = 20) {
    {
        const testsupport::PageLinesGuard lines([linesPerPage] { return linesPerPage; });
        w.begin(40, 4);
    }
    w.setTitles(QStringList{"Sample Report", "for the test"});
    w.headingRows().setCell(0, 0, u"L00Item");
    w.headingRows().setCell(1, 0, u"R40Amount");
    w.headingRows().setCell(3, 0, u"U");
    const int perPage = linesPerPage - 8;  // the header with one heading row takes 8
    for (int i = 1; i <= pages * perPage; ++i) {
        w.newPageIfFull(w.pageLine() + 1, true);
        w.newRow();
        w.doc().setCell(0, w.curRow(), QString("L00item %1").arg(i));
        w.doc().setCell(1, w.curRow(), QString("R40%1.00").arg(i));
    }
}

// A tool's output, or empty when it cannot run.
inline QString RunTool(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(30000) || p.exitCode() != 0) return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// What pdfinfo says of the file after "key:" ("Pages", "Title", "Page size").
inline QString PdfInfo(const QString& file, const QString& key) {
    const QString info = RunTool(TALLYWICK_PDFINFO, {file});
    for (const QString& l : info.split('\n'))
        if (l.startsWith(key + ":")) return l.mid(key.size() + 1).trimmed();
    return QString();
}

inline int PdfPages(const QString& file) {
    const QString pages = PdfInfo(file, "Pages");
    return pages.isEmpty() ? -1 : pages.toInt();
}

inline QString PdfTitle(const QString& file) {
    return PdfInfo(file, "Title");
}

// Width x height in points, and the paper's name when pdfinfo knows it.
inline QString PdfPageSize(const QString& file) {
    return PdfInfo(file, "Page size");
}

// The first text on page n (from 1).
inline QString PdfPageStart(const QString& file, int n) {
    const QString text = RunTool(TALLYWICK_PDFTOTEXT, {"-f", QString::number(n), "-l",
                                                       QString::number(n), "-layout", file, "-"});
    for (const QString& l : text.split('\n'))
        if (!l.trimmed().isEmpty()) return l.simplified();
    return QString();
}

class ReportWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        AppLocaleInfo l;
        l.shortDateFormat = "d/M/yyyy";
        SetAppLocale(l);
        SetFixedNow(EncodeDate(2025, 3, 14) + 0.5);
        InstallDataFailureHandling(books_);
        books().settings().FontName = "DejaVu Sans";
        books().settings().FontSize = 10;
    }
    DataStore& books() { return books_; }

    testsupport::TempDir dir;
    DataStore books_;
    testsupport::PageLinesGuard pageLines_{nullptr};
    testsupport::AppLocaleGuard locale_;
    testsupport::ClockGuard clock_;
    ReportWriter report;  // what a test writes and shows
    ReportPlatform platform;
    testsupport::ScriptedPrompter prompts;
};

}  // namespace reporttest

#include "core/store/DataStore.h"
#include "core/store/NewTables.h"
#include "core/store/TableAccess.h"

namespace reporttest {

// Empty books in dir with these folders (number, name; a negative number
// is a folder marked deleted).
inline void MakeBooks(const std::string& dir, const std::vector<std::pair<int, QString>>& folders) {
    const Result made = CreateTables(q(dir), false, true);
    ASSERT_TRUE(made) << made.message().toStdString();
    CODE4* c4 = code4initP();
    code4directory(c4, dir);
    DATA4* d = d4open(c4, "FOLDER");
    ASSERT_NE(d, nullptr) << code4errorText(c4);
    for (const auto& [no, name] : folders) {
        d4appendBlank(d);
        f4assign(d4field(d, "FOLNO"), std::to_string(no < 0 ? -no : no).c_str());
        f4assign(d4field(d, "FOLNAME"), name.toLatin1().constData());
        if (no < 0) d4delete(d);
        d4flush(d);
    }
    code4initUndoP(c4);
}

}  // namespace reporttest
