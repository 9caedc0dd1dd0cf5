/*
 * Lists the expense or income accounts in the picker grid that TLedgerPicker supplies. showFor
 * records the kind and hands over to ShowHandingOver. gridLayout and fillRows give the columns and
 * rows, with each row's record number in the hidden last column.
 */
#include "gui/ledger/PickAccU.h"

#include <QTableWidget>

#include "core/ledger/LedgerOps.h"
#include "core/store/TableAccess.h"
#include "gui/ledger/LedgerWindows.h"

TPickAcc::TPickAcc(DataStore& books, QWidget* parent)
    : TLedgerPicker(parent, "TPickAcc", "Select Account", 4), books_(books) {}

// The third heading depends on the kind. The shown widths add up to the width: 48 + 240 + 48 =
// 336. The last column is 0 wide.
TLedgerPicker::GridLayout TPickAcc::gridLayout() const {
    const bool expense = kind_ == AccountKind::Expense;
    return {
        {"Number", "Description", expense ? "Deduct" : "Taxable", ""}, {48, 240, 48, 0}, 336, 10};
}

long TPickAcc::showFor(AccountKind kind, long recNo) {
    kind_ = kind;
    return ShowHandingOver(this, recNo);
}

int TPickAcc::fillRows(int* current) {
    const AccountKind kind = kind_;
    AccountTable& t = AccountTableOf(books_, kind);
    const AccountRecord& rec = AccountRecOf(books_, kind);
    int filled = 0;
    // Accounts marked deleted are listed: the setup loop packs before each list.
    ForEachAccount(t, [&](long recNo) {
        // rec is a reference to the store's account record, so each load refreshes what rec reads
        // for this recNo.
        LoadAccountRec(books_, kind);
        ledger::FillPickerRow(StringGrid1, filled,
                              {QString::number(rec.AccNo), rec.AcDesc, rec.AcDed ? "Yes" : "No",
                               QString::asprintf("%ld", recNo)});
        // The row whose record number equals answer() becomes current. If none matches, *current
        // keeps whatever the caller gave.
        if (recNo == answer()) *current = filled;
        ++filled;
    });
    return filled;
}
