// The pictures of the Income and Expenses page, and those of File
// Maintenance but backup, restore and undo (MainWindowBackup.cpp): each
// opens the tables its task needs, shows the task's windows in a loop until
// the user leaves them, and closes the tables again.
#include <QDialog>

#include "core/seams/Prompts.h"
#include "core/store/BulkChange.h"
#include "core/store/DataStore.h"
#include "core/store/Maintenance.h"
#include "core/store/TableAccess.h"
#include "gui/app/MainU.h"
#include "gui/bank/BankImportU.h"
#include "gui/ledger/AccountU.h"
#include "gui/ledger/PickAccU.h"
#include "gui/period/ArchiveU.h"
#include "gui/period/PmtImportU.h"
#include "gui/platform/DataFailures.h"
#include "gui/platform/Platform.h"
#include "gui/platform/TaskWindows.h"
#include "gui/records/RecordBrowser.h"
#include "gui/records/RecordEditor.h"
#include "gui/reports/AccountantExportU.h"

bool TFormMain::showWindow(const char* name) {
    QDialog* w = TaskWindow(name);
    if (w == nullptr) return false;
    Platform().showModal(w);
    return true;
}

long TFormMain::showRecordWindow(const char* name, long recNo) {
    QDialog* w = TaskWindow(name);
    if (auto* browser = dynamic_cast<TRecordBrowser*>(w)) browser->setDefaultFolder(DefaultFolder);
    auto* editor = dynamic_cast<TRecordEditor*>(w);
    if (editor != nullptr) editor->setDefaultFolder(DefaultFolder);
    const long answer = ShowHandingOver(w, recNo);
    if (editor != nullptr && editor->packNeeded()) PackNeeded = true;
    if (auto* entry = dynamic_cast<TLedgerEntry*>(w); entry != nullptr && entry->packNeeded())
        PackNeeded = true;
    return answer;
}

long TFormMain::showAccountWindow(const char* name, bool income, long recNo) {
    const AccountKind kind = income ? AccountKind::Income : AccountKind::Expense;
    QDialog* w = TaskWindow(name);
    if (auto* picker = qobject_cast<TPickAcc*>(w)) picker->setKind(kind);
    if (auto* entry = qobject_cast<TAccount*>(w)) entry->setKind(kind);
    return showRecordWindow(name, recNo);
}

void TFormMain::BtnIncomeClick() {
    if (!OpenGSTINC1(books_) || !OpenFOLDER(books_) || !OpenACCI(books_)) return;
    long IncomeRecNo = 0;
    do {
        IncomeRecNo = showRecordWindow("TPickInc", IncomeRecNo);
        if (IncomeRecNo >= 0) IncomeRecNo = showRecordWindow("TIncome", IncomeRecNo);
    } while (IncomeRecNo >= 0);
    closeTables();
}

void TFormMain::BtnExpenseClick() {
    if (!OpenGSTEXP1(books_) || !OpenFOLDER(books_) || !OpenACC(books_)) return;
    long ExpenseRecNo = 0;
    do {
        ExpenseRecNo = showRecordWindow("TPickExp", ExpenseRecNo);
        if (ExpenseRecNo >= 0) ExpenseRecNo = showRecordWindow("TExpense", ExpenseRecNo);
    } while (ExpenseRecNo >= 0);
    closeTables();
}

void TFormMain::accountLoop(bool income) {
    auto open = [this, income] { return income ? OpenACCI(books_) : OpenACC(books_); };
    if (!open()) return;
    long recNo = 0;  // IncAccRecNo or ExpAccRecNo
    do {
        recNo = showAccountWindow("TPickAcc", income, recNo);
        if (recNo >= 0) recNo = showAccountWindow("TAccount", income, recNo);
        if (PackNeeded) {
            packAndCloseTables();
            PackNeeded = false;
            if (!open()) return;
            EngineEnds(books_);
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
    if (!OpenFOLDER(books_)) return;
    long FolderRecNo = 0;
    do {
        FolderRecNo = showRecordWindow("TPickFol", FolderRecNo);
        if (FolderRecNo >= 0) FolderRecNo = showRecordWindow("TFolderF", FolderRecNo);
        if (PackNeeded) {
            packAndCloseTables();
            PackNeeded = false;
            if (!OpenFOLDER(books_)) return;
            EngineEnds(books_);
        }
    } while (FolderRecNo >= 0);
    closeTables();
    FolderListStale = true;
    RefillFolderList();
}

void TFormMain::BtnImportClick() {
    if (!OpenGSTINC1(books_) || !OpenFOLDER(books_) || !OpenACCI(books_)) return;
    showWindow("TPmtImport");
    if (auto* import = qobject_cast<TPmtImport*>(TaskWindow("TPmtImport"));
        import && import->packNeeded())
        PackNeeded = true;
    if (PackNeeded) {
        // The import is stored before this pack: a pack that fails does not undo it.
        if (Result r = books_.closeHandles(); !r.isOk())
            ShowPrompt(PromptKind::Warning, "The data files could not be written:\n" + r.message(),
                       BtnOk);
        if (Result r = PackAll(books_); !r.isOk())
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

// The bank import reads and writes the tables itself; it is handed the
// books, and the default folder for the lines nothing else files.
void TFormMain::BtnBankImportClick() {
    TBankImport import(books_, this);
    if (import.Start(DefaultFolder > 0 ? DefaultFolder : 0)) Platform().showModal(&import);
    closeTables();
}

// The period starts as the report page's.
void TFormMain::BtnAccountantExportClick() {
    TAccountantExport window(books_, reportPeriod_, this);
    Platform().showModal(&window);
    closeTables();
}

void TFormMain::BtnRateChangeClick() {
    if (!OpenACC(books_) || !OpenGSTEXP1(books_)) return;
    showWindow("TRateChange");
    closeTables();
}

// The archive window opens its own tables.
void TFormMain::BtnArchiveClick() {
    if (auto* archive = qobject_cast<TArchive*>(TaskWindow("TArchive"))) archive->showFor(true);
}

void TFormMain::BtnDeArchiveClick() {
    if (auto* archive = qobject_cast<TArchive*>(TaskWindow("TArchive"))) archive->showFor(false);
}

void TFormMain::BtnReIndexClick() {
    if (Result r = RebuildIndexes(books_, false); !r.isOk()) EndOnDataFailure(r);
}

void TFormMain::BtnPackClick() {
    packAll();
    PackNeeded = false;
}

void TFormMain::closeTables() {
    if (Result r = CloseTables(books_); !r.isOk())
        ShowPrompt(PromptKind::Warning, "The data files could not be written:\n" + r.message(),
                   BtnOk);
    // Every task, operation and report ends here.
    emit booksChanged();
}

void TFormMain::packAll() {
    if (Result r = PackAll(books_); !r.isOk()) ShowPackFailure(r);
}

void TFormMain::packAndCloseTables() {
    if (Result r = books_.closeHandles(); !r.isOk())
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
    BulkChange change(books_);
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
    auto erase = [&, this](bool (*open)(DataStore&), DATA4* const* table) {
        if (failed || !open(books_)) return false;
        Result r = EraseRecords(books_, *table, [&] {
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
    const bool incomeErased =
        ok("ERASE ALL INCOME DATA?") && erase(OpenGSTINC1, &books_.income().data);
    const bool expensesErased =
        ok("ERASE ALL EXPENSE DATA?") && erase(OpenGSTEXP1, &books_.expenses().data);
    if (incomeErased && ok("ERASE ALL INCOME ACCOUNT DEFINITIONS?"))
        erase(OpenACCI, &books_.incomeAccounts().data);
    if (expensesErased && ok("ERASE ALL EXPENSE ACCOUNT DEFINITIONS?"))
        erase(OpenACC, &books_.expenseAccounts().data);
    if (incomeErased && expensesErased && ok("ERASE ALL FOLDER DEFINITIONS?"))
        erase(OpenFOLDER, &books_.folders().data);
    if (!failed)
        if (Result committed = change.commit(); !committed) takeBack(committed);
    FolderListStale = true;
    repaint();
    RefillFolderList();
}
