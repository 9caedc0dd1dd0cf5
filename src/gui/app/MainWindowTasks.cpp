// The pictures of the Income and Expenses page, and those of File
// Maintenance but backup, restore and undo (MainWindowBackup.cpp): each
// opens the tables its task needs, shows the task's windows in a loop until
// the user leaves them, and closes the tables again.
#include <QDialog>

#include "gui/app/MainU.h"
#include "core/store/BulkChange.h"
#include "core/store/DataStore.h"
#include "core/store/Maintenance.h"
#include "core/seams/Prompts.h"
#include "core/store/SharedState.h"
#include "core/store/TableAccess.h"
#include "gui/platform/DataFailures.h"
#include "gui/platform/Platform.h"
#include "gui/platform/TaskWindows.h"

bool TFormMain::showWindow(const char* name) {
    QDialog* w = TaskWindow(name);
    if (w == nullptr) return false;
    Platform().showModal(w);
    return true;
}

void TFormMain::BtnIncomeClick() {
    if (!OpenGSTINC1() || !OpenFOLDER() || !OpenACCI()) return;
    IncomeRecNo = 0;
    do {
        if (!showWindow("TPickInc")) IncomeRecNo = -1;
        if (IncomeRecNo >= 0) showWindow("TIncome");
    } while (IncomeRecNo >= 0);
    closeTables();
}

void TFormMain::BtnExpenseClick() {
    if (!OpenGSTEXP1() || !OpenFOLDER() || !OpenACC()) return;
    ExpenseRecNo = 0;
    do {
        if (!showWindow("TPickExp")) ExpenseRecNo = -1;
        if (ExpenseRecNo >= 0) showWindow("TExpense");
    } while (ExpenseRecNo >= 0);
    closeTables();
}

void TFormMain::accountLoop(bool income) {
    auto open = [income] { return income ? OpenACCI() : OpenACC(); };
    if (!open()) return;
    AccountType = income ? "I" : "E";
    long& recNo = income ? IncAccRecNo : ExpAccRecNo;
    recNo = 0;
    do {
        if (!showWindow("TPickAcc")) recNo = -1;
        if (recNo >= 0) showWindow("TAccount");
        if (PackNeeded) {
            packAndCloseTables();
            PackNeeded = false;
            if (!open()) return;
            error4exitTest(Books().engine());
        }
    } while (recNo >= 0);
    closeTables();
}

void TFormMain::BtnAccountIClick() {
    accountLoop(true);
}
void TFormMain::BtnAccountEClick() {
    accountLoop(false);
}

void TFormMain::BtnFoldersClick() {
    if (!OpenFOLDER()) return;
    FolderRecNo = 0;
    do {
        if (!showWindow("TPickFol")) FolderRecNo = -1;
        if (FolderRecNo >= 0) showWindow("TFolderF");
        if (PackNeeded) {
            packAndCloseTables();
            PackNeeded = false;
            if (!OpenFOLDER()) return;
            error4exitTest(Books().engine());
        }
    } while (FolderRecNo >= 0);
    closeTables();
    FolderListStale = true;
    RefillFolderList();
}

void TFormMain::BtnImportClick() {
    if (!OpenGSTINC1() || !OpenFOLDER() || !OpenACCI()) return;
    showWindow("TPmtImport");
    if (PackNeeded) {
        // The import is stored before this pack: a pack that fails does not undo it.
        if (Result r = Books().closeHandles(); !r.isOk())
            ShowPrompt(PromptKind::Warning, "The data files could not be written:\n" + r.message(),
                       BtnOk);
        if (Result r = PackAll(); !r.isOk())
            ShowPrompt(PromptKind::Warning,
                       "The payments were imported, but the earlier imports of the range could "
                       "not be removed; they stay marked deleted and out of every report:\n" +
                           r.message(),
                       BtnOk);
        closeTables();
    } else {
        closeTables();
    }
    PackNeeded = false;
}

void TFormMain::BtnRateChangeClick() {
    if (!OpenACC() || !OpenGSTEXP1()) return;
    showWindow("TRateChange");
    closeTables();
}

// The archive window opens its own tables.
void TFormMain::BtnArchiveClick() {
    ArchiveMode = true;
    showWindow("TArchive");
}

void TFormMain::BtnDeArchiveClick() {
    ArchiveMode = false;
    showWindow("TArchive");
}

void TFormMain::BtnReIndexClick() {
    if (Result r = RebuildIndexes(false); !r.isOk()) EndOnDataFailure(r);
}

void TFormMain::BtnPackClick() {
    packAll();
    PackNeeded = false;
}

void TFormMain::closeTables() {
    if (Result r = CloseTables(); !r.isOk())
        ShowPrompt(PromptKind::Warning, "The data files could not be written:\n" + r.message(),
                   BtnOk);
}

void TFormMain::packAll() {
    if (Result r = PackAll(); !r.isOk()) ShowPackFailure(r);
}

void TFormMain::packAndCloseTables() {
    if (Result r = Books().closeHandles(); !r.isOk())
        ShowPrompt(PromptKind::Warning, "The data files could not be written:\n" + r.message(),
                   BtnOk);
    packAll();
    closeTables();
}

// Income, expenses, then the account definitions whose records went, then
// the folders when both record tables were emptied.
void TFormMain::BtnEraseDataClick() {
    // The restore point comes after the lock's check of the first table to be
    // emptied and before it changes; without it nothing is erased. The whole
    // erase is one change over it: a table that cannot be emptied takes back
    // those emptied before it.
    BulkChange change;
    bool pointMade = false, refused = false, failed = false;
    auto ok = [&refused](const char* question) {
        return !refused &&
               ShowPrompt(PromptKind::Information, question, BtnOk | BtnCancel) == BtnOk;
    };
    // A table that cannot be opened ends the program, as everywhere; one that
    // cannot be emptied is named, and what depends on it stays.
    auto takeBack = [&](const Result& why) {
        failed = true;
        Result back = change.rollBack("The data could not be erased.", why.message());
        if (change.begun())
            EndOnDataFailure(back);
        else
            ShowPrompt(PromptKind::Warning, back.message(), BtnOk);
    };
    auto erase = [&, this](bool (*open)(), DATA4* const* table) {
        if (failed || !open()) return false;
        Result r = EraseRecords(*table, [&] {
            if (pointMade) return Result::ok();
            Result point = change.begin("Erase all data");
            pointMade = point.isOk();
            refused = !pointMade;
            return point;
        });
        closeTables();
        if (refused)
            ShowPrompt(PromptKind::Warning, r.message(), BtnOk);
        else if (!r.isOk() && change.begun())
            takeBack(r);
        else if (!r.isOk())
            ShowPrompt(PromptKind::Warning, "The data could not be erased:\n" + r.message(), BtnOk);
        return r.isOk();
    };
    const bool incomeErased = ok("ERASE ALL INCOME DATA?") && erase(OpenGSTINC1, &Books().income().data);
    const bool expensesErased = ok("ERASE ALL EXPENSE DATA?") && erase(OpenGSTEXP1, &Books().expenses().data);
    if (incomeErased && ok("ERASE ALL INCOME ACCOUNT DEFINITIONS?")) erase(OpenACCI, &Books().incomeAccounts().data);
    if (expensesErased && ok("ERASE ALL EXPENSE ACCOUNT DEFINITIONS?")) erase(OpenACC, &Books().expenseAccounts().data);
    if (incomeErased && expensesErased && ok("ERASE ALL FOLDER DEFINITIONS?"))
        erase(OpenFOLDER, &Books().folders().data);
    if (!failed)
        if (Result committed = change.commit(); !committed) takeBack(committed);
    FolderListStale = true;
    repaint();
    RefillFolderList();
}
