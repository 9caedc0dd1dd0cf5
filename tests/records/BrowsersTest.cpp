// The income and expense browsers: ten rows at a time over one pass of the
// table, paging by key and scroll bar, the filters, and the main window's
// loops that join them to the editors.
#include <QApplication>

#include "RecordsFixture.h"
#include "core/store/DataStore.h"
#include "support/Controls.h"

using testsupport::Control;

namespace recordtest {
namespace {

using ScrollCode = TRecordBrowser::ScrollCode;

// n income records whose date order is the reverse of their record order,
// two days apart: record k is listed at index n - k.
std::vector<Row> reversed(int n) {
    std::vector<Row> rows;
    for (int k = 1; k <= n; ++k) {
        Row r;
        r.date = DateToKey(EncodeDate(2026, 1, 1) + 2.0 * (n - k));
        r.text = QString("r%1").arg(k, 2, 10, QChar('0'));
        r.amount = 1000 + k;
        rows.push_back(r);
    }
    return rows;
}

// The record numbers of the grid's rows.
std::vector<long> shown(const TRecordBrowser* b) {
    std::vector<long> out;
    const int last = b->StringGrid1->columnCount() - 1;
    for (int row = 0; row < b->StringGrid1->rowCount(); ++row)
        out.push_back(b->StringGrid1->item(row, last)->text().toLong());
    return out;
}

// The record numbers listed from index top on, ten at most, when record k
// is listed at index n - k.
std::vector<long> page(long n, long top) {
    std::vector<long> out;
    for (long j = top; j < std::min(n, top + 10); ++j) out.push_back(n - j);
    return out;
}

long recordAtRow(const TRecordBrowser* b, int row) {
    return shown(b)[static_cast<size_t>(row - 1)];
}

class BrowsersTest : public RecordsTest {};

TEST_F(BrowsersTest, TenRowsAtATimeWithTheirOwnScrollBar) {
    basics();
    for (int n : {0, 9, 10, 11, 25}) {
        SCOPED_TRACE(n);
        Files(dir.path()).empty("GSTINC1");
        add(true, reversed(n));
        const long max = std::max(0, n - 10);
        const int rows = std::min(n, 10);
        pickedIncome() = 0;
        show("TPickInc", [&](QDialog* w) {
            TPickInc* b = pickInc();
            EXPECT_EQ(w->windowTitle(), "Select Item");
            EXPECT_EQ(b->RecList.size(), static_cast<size_t>(n));
            EXPECT_EQ(b->StringGrid1->rowCount(), rows);
            EXPECT_EQ(b->StringGrid1->isHidden(), n == 0);
            EXPECT_EQ(b->Button1->isHidden(), n == 0);
            EXPECT_FALSE(b->Button2->isHidden());
            EXPECT_FALSE(b->Button3->isHidden());
            EXPECT_EQ(b->ScrollBar1->isHidden(), n <= 10);
            if (n > 10) EXPECT_EQ(b->ScrollBar1->maximum(), max);
            if (n == 0) return b->Button3Click();
            // The last ten, the last one current.
            EXPECT_EQ(b->TopIndex, max);
            EXPECT_EQ(shown(b), page(n, max));
            EXPECT_EQ(b->currentGridRow(), rows);
            const QStringList cells = {b->StringGrid1->item(rows - 1, 0)->text(),
                                       b->StringGrid1->item(rows - 1, 1)->text(),
                                       b->StringGrid1->item(rows - 1, 2)->text(),
                                       b->StringGrid1->item(rows - 1, 3)->text(),
                                       b->StringGrid1->item(rows - 1, 4)->text().trimmed()};
            EXPECT_EQ(cells, QStringList({DayToQDate(EncodeDate(2026, 1, 1) + 2.0 * (n - 1))
                                              .toString(AppLocale().shortDateFormat),
                                          "1", "1", FormatNumber("%12.2n", 1001), "r01"}));

            struct Paging {
                const char* what;
                std::function<void()> act;
                std::function<long(long)> top;  // from the index before
                int row;                        // the current row after it; 0: not checked
            };
            auto key = [&](int k) { return [b, k] { sendKey(b->StringGrid1, k); }; };
            auto bar = [&](QAbstractSlider::SliderAction a) {
                return [b, a] { b->ScrollBar1->triggerAction(a); };
            };
            auto clamp = [max](long t) { return std::clamp(t, 0L, max); };
            const std::vector<Paging> paging = {
                {"Home", key(Qt::Key_Home), [](long) { return 0L; }, 1},
                {"Up on row 1", key(Qt::Key_Up), [](long) { return 0L; }, 1},
                {"End", key(Qt::Key_End), [max](long) { return max; }, rows},
                {"Page Up", key(Qt::Key_PageUp), [&](long t) { return clamp(t - 10); }, 1},
                {"Page Down", key(Qt::Key_PageDown), [&](long t) { return clamp(t + 10); }, rows},
                {"Page Down at the end", key(Qt::Key_PageDown), [max](long) { return max; }, rows},
                {"Home again", key(Qt::Key_Home), [](long) { return 0L; }, 1},
                {"Down to the last row",
                 [&] {
                     for (int i = 1; i < rows; ++i) sendKey(b->StringGrid1, Qt::Key_Down);
                 },
                 [](long) { return 0L; }, rows},
                {"Down on the last row", key(Qt::Key_Down),
                 [&](long t) { return rows == 10 ? clamp(t + 1) : t; }, rows},
                {"Up on the first row",
                 [&] {
                     b->setCurrentGridRow(1);
                     sendKey(b->StringGrid1, Qt::Key_Up);
                 },
                 [&](long t) { return clamp(t - 1); }, 1},
                {"bar: bottom", bar(QAbstractSlider::SliderToMaximum), [max](long) { return max; },
                 0},
                {"bar: line up", bar(QAbstractSlider::SliderSingleStepSub),
                 [&](long t) { return clamp(t - 1); }, 0},
                {"bar: page up", bar(QAbstractSlider::SliderPageStepSub),
                 [&](long t) { return clamp(t - 10); }, 0},
                {"bar: line down", bar(QAbstractSlider::SliderSingleStepAdd),
                 [&](long t) { return clamp(t + 1); }, 0},
                {"bar: page down", bar(QAbstractSlider::SliderPageStepAdd),
                 [&](long t) { return clamp(t + 10); }, 0},
                {"bar: top", bar(QAbstractSlider::SliderToMinimum), [](long) { return 0L; }, 0},
                {"bar: thumb dragged to 3 and released",
                 [&] {
                     b->ScrollBar1->setSliderDown(true);
                     b->ScrollBar1->setSliderPosition(3);
                     b->ScrollBar1->triggerAction(QAbstractSlider::SliderMove);
                     EXPECT_EQ(b->TopIndex, 0) << "tracking moved the rows";
                     b->ScrollBar1->setSliderDown(false);
                 },
                 [&](long) { return clamp(3); }, 0},
                {"bar: end of scroll", [b] { b->ScrollBar1Scroll(ScrollCode::EndScroll, 0); },
                 [](long t) { return t; }, 0},
            };
            for (const Paging& s : paging) {
                if (n <= 10 && QString(s.what).startsWith("bar")) continue;
                SCOPED_TRACE(s.what);
                const long want = s.top(b->TopIndex);
                s.act();
                EXPECT_EQ(b->TopIndex, want);
                EXPECT_EQ(shown(b), page(n, want));
                if (s.row) EXPECT_EQ(b->currentGridRow(), s.row);
                if (n > 10) EXPECT_EQ(b->ScrollBar1->value(), want);
                // A fill reads only the rows it shows.
                EXPECT_LE(b->lastFillReads(), 10);
            }
            b->Button3Click();
        });
        EXPECT_EQ(pickedIncome(), -1);
    }
}

TEST_F(BrowsersTest, TheIncomeLoopHighlightsWhatTheEditorHandedBack) {
    basics();
    add(true, reversed(25));
    auto* b = pickInc();
    TIncome* e = income();
    auto expectShown = [&](long top, int row, long recNo) {
        EXPECT_EQ(b->TopIndex, top);
        EXPECT_EQ(b->currentGridRow(), row);
        EXPECT_EQ(recordAtRow(b, row), recNo);
    };
    steps = {
        [&](QDialog*) {
            expectShown(15, 10, 1);
            sendKey(b->StringGrid1, Qt::Key_Home);
            b->setCurrentGridRow(3);
            b->Button1->click();
            EXPECT_EQ(pickedIncome(), 23);
        },
        [&](QDialog*) {
            e->Edit1->setText("edited");
            e->BtnSave->click();
        },
        // The edited record heads the page.
        [&](QDialog*) {
            expectShown(2, 1, 23);
            sendKey(b->StringGrid1, Qt::Key_End);
            b->setCurrentGridRow(5);
            sendKey(b->StringGrid1, Qt::Key_Return);
            EXPECT_EQ(pickedIncome(), 6);
        },
        [&](QDialog*) { e->BtnSave->click(); },
        // Among the last ten: the last page, with it current.
        [&](QDialog*) {
            expectShown(15, 5, 6);
            b->Button2->click();
        },
        // A new record in the middle of the date order.
        [&](QDialog*) {
            e->DateTimePicker1->setDate(DayToQDate(EncodeDate(2026, 1, 1) + 15));
            typeInto(e->MaskEdit2, "50");
            prompts.expect(PromptKind::Confirmation, "Add another income record?", BtnNo);
            e->BtnSave->click();
            EXPECT_EQ(incomeRecNo(), 26);
        },
        [&](QDialog*) {
            expectShown(8, 1, 26);
            emit b->StringGrid1->cellDoubleClicked(0, 0);
            EXPECT_EQ(pickedIncome(), 26);
        },
        [&](QDialog*) { e->BtnDelete->click(); },
        // After a delete, and after a new record cancelled: the last ten, the last current.
        [&](QDialog*) {
            EXPECT_EQ(b->RecList.size(), 25u);
            expectShown(15, 10, 1);
            b->Button2->click();
        },
        [&](QDialog*) { e->BtnCancel->click(); },
        [&](QDialog*) {
            expectShown(15, 10, 1);
            b->Button3->click();
        },
    };
    Control<QToolButton>(*main, "BtnIncome")->click();
    EXPECT_EQ(pickedIncome(), -1);
    EXPECT_EQ(
        platform.modalShown,
        std::vector<QString>({"TPickInc", "TIncome", "TPickInc", "TIncome", "TPickInc", "TIncome",
                              "TPickInc", "TIncome", "TPickInc", "TIncome", "TPickInc"}));
    const std::vector<Row> rows = stored(true);
    ASSERT_EQ(rows.size(), 25u);
    EXPECT_EQ(rows[22].text, "edited");
    EXPECT_EQ(code4errorCode(books().engine(), 0), 0);
    // The loop closed its tables.
    for (const char* alias : {"GSTINC1", "FOLDER", "ACCI"}) {
        DATA4* d = d4open(books().engine(), alias);
        EXPECT_NE(d, nullptr) << alias << " was left open";
        if (d) d4close(d);
    }
}

TEST_F(BrowsersTest, ExpensesOfTheDefaultFolderThatAreNotArchived) {
    basics();
    std::vector<Row> rows;
    for (int k = 1; k <= 12; ++k) {
        Row r;
        r.date = DateToKey(EncodeDate(2026, 1, 1) + k);
        r.folder = k % 2 ? 1 : 2;
        r.archived = k == 3 || k == 4;
        r.text = QString("payee %1").arg(k);
        r.check = 100 + k;
        r.acc = 2;
        r.amount = 1234.5;
        rows.push_back(r);
    }
    add(false, rows);
    auto* b = pickExp();
    auto listed = [&] { return std::vector<long>(b->RecList.begin(), b->RecList.end()); };

    pickedExpense() = 0;
    show("TPickExp", [&](QDialog* w) {
        EXPECT_EQ(w->windowTitle(), "Select Expense");
        EXPECT_EQ(listed(), std::vector<long>({1, 2, 5, 6, 7, 8, 9, 10, 11, 12}));
        EXPECT_TRUE(b->ScrollBar1->isHidden());
        QStringList cells;
        for (int c = 0; c < 7; ++c) cells << b->StringGrid1->item(9, c)->text().trimmed();
        EXPECT_EQ(
            cells,
            QStringList({DayToQDate(EncodeDate(2026, 1, 13)).toString(AppLocale().shortDateFormat),
                         "2", "2", "112", FormatNumber("%12.2n", 1234.5).trimmed(), "payee 12",
                         "12"}));
        b->BtnExit->click();
    });

    // A record moved by the editor out of the default folder is not listed
    // again: the first page comes back with its first row current.
    chooseDefaultFolder(1);
    TExpense* e = expense();
    steps = {
        [&](QDialog*) {
            EXPECT_EQ(listed(), std::vector<long>({1, 5, 7, 9, 11}));
            EXPECT_EQ(b->currentGridRow(), 5);
            b->setCurrentGridRow(2);
            sendKey(b->StringGrid1, Qt::Key_Enter);
        },
        [&](QDialog*) {
            EXPECT_EQ(e->MaskEdit1->text(), "     105");
            e->ComboBox2->setCurrentIndex(1);
            e->BtnSave->click();
        },
        [&](QDialog* w) {
            EXPECT_EQ(listed(), std::vector<long>({1, 7, 9, 11}));
            EXPECT_EQ(b->TopIndex, 0);
            EXPECT_EQ(b->currentGridRow(), 1);
            w->close();
        },
    };
    Control<QToolButton>(*main, "BtnExpense")->click();
    EXPECT_EQ(pickedExpense(), -1);
    EXPECT_EQ(stored(false)[4].folder, 2);
}

TEST_F(BrowsersTest, TheCloseBoxAndEscapeLeaveTheLoopAsExitDoes) {
    basics();
    struct Loop {
        const char* name;
        const char* button;
        const char* browser;
        const char* editor;
        testsupport::HandedOver recNo;  // the browser's
    } loops[] = {
        {"income", "BtnIncome", "TPickInc", "TIncome", pickedIncome()},
        {"expense", "BtnExpense", "TPickExp", "TExpense", pickedExpense()},
    };
    auto browser = [](QDialog* w) { return static_cast<TRecordBrowser*>(w); };
    auto pressNew = [](QDialog* w) {
        w->findChild<QPushButton*>(w->objectName() == "TPickInc" ? "Button2" : "BtnNew")->click();
    };
    for (const Loop& loop : loops) {
        SCOPED_TRACE(loop.name);
        // With nothing to list only New and Exit are there; the close box leaves at once.
        platform.modalShown.clear();
        steps = {[&](QDialog* w) {
            EXPECT_TRUE(browser(w)->StringGrid1->isHidden());
            w->close();
        }};
        Control<QToolButton>(*main, loop.button)->click();
        EXPECT_EQ(platform.modalShown, std::vector<QString>({loop.browser}));
        EXPECT_EQ(loop.recNo, -1);

        // New, the editor cancelled, then Escape in the browser.
        platform.modalShown.clear();
        steps = {pressNew, [](QDialog* w) { w->findChild<QPushButton*>("BtnCancel")->click(); },
                 [&](QDialog* w) { sendKey(browser(w)->StringGrid1, Qt::Key_Escape); }};
        Control<QToolButton>(*main, loop.button)->click();
        EXPECT_EQ(platform.modalShown,
                  std::vector<QString>({loop.browser, loop.editor, loop.browser}));
        EXPECT_EQ(loop.recNo, -1);

        // The editor's close box keeps the choice: the browser marks that record.
        add(QString(loop.name) == "income", reversed(3));
        platform.modalShown.clear();
        steps = {[&](QDialog* w) {
                     browser(w)->setCurrentGridRow(1);
                     sendKey(browser(w)->StringGrid1, Qt::Key_Return);
                 },
                 [](QDialog* w) { w->close(); },
                 [&](QDialog* w) {
                     EXPECT_EQ(browser(w)->currentGridRow(), 1);
                     EXPECT_EQ(loop.recNo, 3);
                     w->close();
                 }};
        Control<QToolButton>(*main, loop.button)->click();
        EXPECT_EQ(platform.modalShown,
                  std::vector<QString>({loop.browser, loop.editor, loop.browser}));
        EXPECT_EQ(loop.recNo, -1);
    }
}

// Shows a window for real, as its loop's modal showing does, with the keyboard in it.
void showForReal(QDialog* w) {
    w->show();
    w->activateWindow();
    QApplication::processEvents();
}

// The issue seen: back in a browser after a save, the focus stayed on the
// button used last, and Enter did nothing until the grid was clicked.
TEST_F(BrowsersTest, BackFromTheEditorEnterOpensTheCurrentRecord) {
    basics();
    add(false, reversed(3));
    TPickExp* b = pickExp();
    TExpense* e = expense();
    steps = {
        [&](QDialog*) {
            showForReal(b);
            EXPECT_EQ(QApplication::focusWidget(), b->StringGrid1);
            b->setCurrentGridRow(2);
            b->BtnSelect->setFocus();
            b->BtnSelect->click();
            b->hide();
        },
        [&](QDialog*) { e->BtnSave->click(); },
        [&](QDialog*) {
            showForReal(b);
            EXPECT_EQ(QApplication::focusWidget(), b->StringGrid1);
            const int row = b->currentGridRow();
            EXPECT_TRUE(b->StringGrid1->selectionModel()->isRowSelected(row - 1, {}));
            const long current = recordAtRow(b, row);
            sendKey(QApplication::focusWidget(), Qt::Key_Return);
            EXPECT_EQ(pickedExpense(), current);
            b->hide();
        },
        [&](QDialog*) { e->BtnCancel->click(); },
        [&](QDialog*) { b->BtnExit->click(); },
    };
    Control<QToolButton>(*main, "BtnExpense")->click();
    EXPECT_EQ(platform.modalShown,
              std::vector<QString>({"TPickExp", "TExpense", "TPickExp", "TExpense", "TPickExp"}));
}

}  // namespace
}  // namespace recordtest

namespace recordtest {
namespace {

// The issue seen: an empty browser was a large blank window with its
// buttons in a corner. Empty or full, a browser keeps its size.
TEST_F(BrowsersTest, AnEmptyBrowserKeepsItsSize) {
    basics();
    QSize full, empty;
    for (int n : {25, 0}) {
        Files(dir.path()).empty("GSTINC1");
        add(true, reversed(n));
        show("TPickInc", [&](QDialog* w) {
            w->show();
            QApplication::processEvents();
            (n ? full : empty) = w->size();
            w->hide();
            pickInc()->Button3Click();
        });
    }
    EXPECT_EQ(empty, full);
}

// What a grid needs to show a column's texts whole, as the grid itself
// measures it when asked to fit the column to its contents.
int widthNeeded(const QTableWidget* grid, int column) {
    struct Grid : QTableWidget {
        using QTableWidget::sizeHintForColumn;
    };
    const auto needed = &Grid::sizeHintForColumn;
    return (grid->*needed)(column);
}

// The issue seen: "3.200,…" in the Amount column under de_DE, and the window
// cannot be widened. Under every locale, the widest amount the field can
// hold, either way of zero, is shown whole in its column.
TEST_F(BrowsersTest, TheWidestAmountFitsItsColumnInEveryLocale) {
    basics();
    const double amounts[] = {3200, 999999999.99, -99999999.99};
    std::vector<Row> rows;
    for (double a : amounts) rows.push_back(record("20260105", 1, 1, "payee", a));
    add(true, rows);
    add(false, rows);
    struct Browser {
        const char* window;
        int amountColumn;
    };
    for (const char* name : {"C", "en_AU", "en_US", "de_DE", "fr_FR"}) {
        SCOPED_TRACE(name);
        const QLocale l(name);
        SetAppLocale(
            {l.decimalPoint().at(0), l.groupSeparator().at(0), l.dateFormat(QLocale::ShortFormat)});
        for (const Browser& b : {Browser{"TPickInc", 3}, Browser{"TPickExp", 4}}) {
            SCOPED_TRACE(b.window);
            show(b.window, [&](QDialog* w) {
                auto* browser = static_cast<TRecordBrowser*>(w);
                QTableWidget* grid = browser->StringGrid1;
                ASSERT_EQ(grid->rowCount(), 3);
                for (int row = 0; row < 3; ++row)
                    EXPECT_EQ(grid->item(row, b.amountColumn)->text(),
                              FormatNumber("%12.2n", amounts[row]));
                EXPECT_LE(widthNeeded(grid, b.amountColumn), grid->columnWidth(b.amountColumn));
                browser->FormClose();
                w->reject();
            });
        }
    }
}

}  // namespace
}  // namespace recordtest
