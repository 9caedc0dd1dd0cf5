// Small books for tax returns, whose every box the tax tests work out by
// hand: four income and four expense accounts covering each return
// category, a refund on each side, an archived record, records on both
// edges of the quarter January to March 2026 and just outside it. Written
// with the engine into books whose tables exist and are closed.
#pragma once

#include <gtest/gtest.h>

#include "core/conversions/DbUtil.h"
#include "core/store/DataStore.h"
#include "core/store/TableAccess.h"
#include "core/tax/TaxReturn.h"

namespace taxtest {

inline double day(int y, int m, int d) {
    return EncodeDate(y, m, d);
}

// The quarter of the returns: January to March 2026.
const double kFrom = day(2026, 1, 1), kThrough = day(2026, 3, 31);

inline void AddAccount(DataStore& store, TableId id, int number, const char* name, bool flag) {
    ASSERT_TRUE(store.open(id));
    AccountTable& t =
        id == TableId::IncomeAccounts ? store.incomeAccounts() : store.expenseAccounts();
    ASSERT_EQ(d4appendBlank(t.data), 0);
    f4assignInt(t.AccNo, number);
    f4assign(t.AcDesc, name);
    f4assign(t.AcDed, flag ? "T" : "F");
    ASSERT_TRUE(store.close(id));
}

inline void AddIncome(DataStore& store, double date, int account, double amount, double tax,
                      bool archived = false) {
    ASSERT_TRUE(store.open(TableId::Income));
    const IncomeTable& t = store.income();
    ASSERT_EQ(d4appendBlank(t.data), 0);
    f4assign(t.IncDate, DateToKey(date).toLatin1().constData());
    f4assignInt(t.IncAcc, account);
    f4assignInt(t.FolNo, 1);
    f4assignDouble(t.IncAmt, amount);
    f4assignDouble(t.GstI, tax);
    f4assign(t.lGstI, tax != 0 ? "T" : "F");
    f4assign(t.IncDesc, "Sale");
    f4assign(t.Archive, archived ? "T" : "F");
    ASSERT_TRUE(store.close(TableId::Income));
}

inline void AddExpense(DataStore& store, double date, int account, double amount, double tax) {
    ASSERT_TRUE(store.open(TableId::Expenses));
    const ExpenseTable& t = store.expenses();
    ASSERT_EQ(d4appendBlank(t.data), 0);
    f4assign(t.ExpDate, DateToKey(date).toLatin1().constData());
    f4assignInt(t.AccNo, account);
    f4assignInt(t.FolNo, 2);
    f4assignDouble(t.Amount, amount);
    f4assignDouble(t.GSTE, tax);
    f4assign(t.LGSTE, tax != 0 ? "T" : "F");
    f4assign(t.PayTo, "Supplier");
    ASSERT_TRUE(store.close(TableId::Expenses));
}

// The accounts and records; the categories chosen beyond the flags' defaults
// go into *categories (the caller saves them when the books should keep them).
inline void WriteTaxBooks(DataStore& store, AccountCategories* categories) {
    AddAccount(store, TableId::IncomeAccounts, 1, "Sales", true);
    AddAccount(store, TableId::IncomeAccounts, 2, "Exports", false);
    AddAccount(store, TableId::IncomeAccounts, 3, "Interest", false);
    AddAccount(store, TableId::IncomeAccounts, 4, "Grants", false);
    AddAccount(store, TableId::ExpenseAccounts, 1, "Stock", true);
    AddAccount(store, TableId::ExpenseAccounts, 2, "Wages", false);
    AddAccount(store, TableId::ExpenseAccounts, 3, "Van", true);
    AddAccount(store, TableId::ExpenseAccounts, 4, "Fresh food", false);
    categories->choose(true, 2, ReturnCategory::ExportSales);
    categories->choose(true, 3, ReturnCategory::InputTaxedSales);
    categories->choose(true, 4, ReturnCategory::NotReported);
    categories->choose(false, 3, ReturnCategory::CapitalPurchases);
    categories->choose(false, 4, ReturnCategory::PurchasesWithoutTax);
    // Income: taxable sales 1,760.55 with 160.05 tax (an archived sale
    // and a refund among them), exports 2,000.00, interest 45.67, a grant
    // of 5,000.00 not reported; two sales just outside the quarter.
    AddIncome(store, day(2026, 1, 1), 1, 1100.00, 100.00);
    AddIncome(store, day(2026, 3, 31), 1, 550.55, 50.05);
    AddIncome(store, day(2026, 2, 10), 1, -110.00, -10.00);
    AddIncome(store, day(2026, 3, 1), 1, 220.00, 20.00, true);
    AddIncome(store, day(2026, 2, 11), 2, 2000.00, 0);
    AddIncome(store, day(2026, 2, 12), 3, 45.67, 0);
    AddIncome(store, day(2026, 2, 13), 4, 5000.00, 0);
    AddIncome(store, day(2025, 12, 31), 1, 999.99, 90.91);
    AddIncome(store, day(2026, 4, 1), 1, 888.88, 80.81);
    // Expenses: stock 297.33 with 27.03 tax (a refund among it), wages
    // 4,000.00 not reported, a van 22,000.00 with 2,000.00 tax, fresh
    // food 77.70 without tax.
    AddExpense(store, day(2026, 1, 15), 1, 330.33, 30.03);
    AddExpense(store, day(2026, 3, 6), 1, -33.00, -3.00);
    AddExpense(store, day(2026, 2, 15), 2, 4000.00, 0);
    AddExpense(store, day(2026, 2, 20), 3, 22000.00, 2000.00);
    AddExpense(store, day(2026, 3, 5), 4, 77.70, 0);
}

}  // namespace taxtest
