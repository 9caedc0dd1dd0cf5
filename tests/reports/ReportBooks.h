// The small set of books the report builders are checked on: three folders
// (and a deleted one), a few accounts, and records placed on the edges of
// March 2024 with a fiscal year from 1 July: before the fiscal year, in it
// before the period, on the period's first and last days and the day after,
// a deleted record, a record without a date, an account with no records, a
// refund that cancels two payments, an income record whose account is gone,
// an income of 0, and income and expenses on the same day.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <string>
#include <vector>

#include "core/store/NewTables.h"
#include "xbase/CodeBase.h"

namespace reporttest {

struct BookAccount {
    int no;
    const char* desc;
    bool ded;
};

struct BookExpense {
    const char* date;  // yyyymmdd, "" for none
    long check;
    int acc, folder;
    const char* payTo;
    const char* amount;
    const char* gst;
    const char* memo;
    bool deleted = false;
};

struct BookIncome {
    int acc;
    const char* date;
    const char* desc;
    const char* amount;
    const char* gst;
    int folder;
    bool deleted = false;
};

struct BookSet {
    std::vector<std::pair<int, const char*>> folders;  // a negative number: deleted
    std::vector<BookAccount> expenseAccounts, incomeAccounts;
    std::vector<BookExpense> expenses;
    std::vector<BookIncome> income;
};

inline BookSet MarchBooks() {
    BookSet b;
    b.folders = {{1, "Shop"}, {2, "Online"}, {3, "Markets"}, {-4, "Closed"}};
    b.expenseAccounts = {
        {1, "Rent", true}, {2, "Wages", false}, {3, "Phone", true}, {5, "Supplies", true}};
    b.incomeAccounts = {{1, "Sales", true}, {2, "Interest", false}};
    b.expenses = {
        {"20230630", 0, 1, 1, "Landlord", "1000.00", "90.91", "June rent"},
        {"20230810", 0, 1, 1, "Landlord", "1000.00", "90.91", "August rent"},
        {"20240301", 101, 1, 1, "Landlord", "1000.00", "90.91", "March rent"},
        {"20240305", 0, 2, 2, "Staff", "500.00", "0.00", ""},
        {"20240305", 0, 5, 1, "Stationer", "10.10", "0.92", ""},
        {"20240312", 102, 5, 2, "Stationer", "20.20", "1.84", ""},
        {"20240315", 0, 1, 1, "Deleted payee", "999.00", "90.82", "", true},
        {"20240320", 0, 5, 1, "Stationer refund", "-30.30", "-2.76", "Returned"},
        {"20240331", 0, 2, 3, "Staff", "250.00", "0.00", ""},
        {"20240401", 0, 1, 1, "Landlord", "1000.00", "90.91", "April rent"},
        {"", 0, 2, 1, "Undated", "42.00", "0.00", ""},
    };
    b.income = {
        {1, "20230610", "June sales", "100.00", "9.09", 1},
        {1, "20230810", "August sales", "200.00", "18.18", 1},
        {1, "20240305", "March sales", "1234.50", "112.23", 2},
        {2, "20240310", "Bank interest", "5.25", "0.00", 1},
        {9, "20240315", "Old account", "50.00", "4.55", 1},
        {1, "20240320", "Zero sale", "0.00", "0.00", 1},
        {1, "20240331", "Market day", "80.00", "7.27", 3},
        {1, "20240402", "April sales", "400.00", "36.36", 1},
    };
    return b;
}

inline void WriteBooks(const std::string& dir, const BookSet& b) {
    const Result made = CreateTables(QString::fromStdString(dir), false, true);
    ASSERT_TRUE(made) << made.message().toStdString();
    CODE4* c4 = code4initP();
    code4directory(c4, dir);
    auto put = [](DATA4* d, const char* field, const std::string& text) {
        ASSERT_EQ(f4assign(d4field(d, field), text.c_str()), 0) << field << " " << text;
    };
    auto table = [&](const char* alias) {
        DATA4* d = d4open(c4, alias);
        EXPECT_NE(d, nullptr) << code4errorText(c4);
        return d;
    };
    DATA4* d = table("FOLDER");
    for (const auto& [no, name] : b.folders) {
        d4appendBlank(d);
        put(d, "FOLNO", std::to_string(no < 0 ? -no : no));
        put(d, "FOLNAME", name);
        if (no < 0) d4delete(d);
    }
    d4close(d);
    for (const char* alias : {"ACC", "ACCI"}) {
        d = table(alias);
        for (const BookAccount& a :
             std::string(alias) == "ACC" ? b.expenseAccounts : b.incomeAccounts) {
            d4appendBlank(d);
            put(d, "ACCNO", std::to_string(a.no));
            put(d, "ACDESC", a.desc);
            put(d, "ACDED", a.ded ? "T" : "F");
        }
        d4close(d);
    }
    d = table("GSTEXP1");
    for (const BookExpense& e : b.expenses) {
        d4appendBlank(d);
        put(d, "EXPDATE", e.date);
        put(d, "CHECKNO", std::to_string(e.check));
        put(d, "ACCNO", std::to_string(e.acc));
        put(d, "FOLNO", std::to_string(e.folder));
        put(d, "PAYTO", e.payTo);
        put(d, "AMOUNT", e.amount);
        put(d, "LGSTE", "T");
        put(d, "GSTE", e.gst);
        put(d, "EMEMO", e.memo);
        put(d, "ARCHIVE", "F");
        if (e.deleted) d4delete(d);
    }
    d4close(d);
    d = table("GSTINC1");
    for (const BookIncome& i : b.income) {
        d4appendBlank(d);
        put(d, "INCACC", std::to_string(i.acc));
        put(d, "INCDATE", i.date);
        put(d, "INCDESC", i.desc);
        put(d, "INCAMT", i.amount);
        put(d, "LGSTI", "T");
        put(d, "GSTI", i.gst);
        put(d, "FOLNO", std::to_string(i.folder));
        put(d, "INCIMP", "F");
        put(d, "ARCHIVE", "F");
        if (i.deleted) d4delete(d);
    }
    d4close(d);
    code4initUndoP(c4);
}

}  // namespace reporttest
