// The books' record tables written and read with the engine directly,
// beside the program's own context: accounts, folders, and income and
// expense records as the window tests write and read them.
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <ostream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "xbase/CodeBase.h"

namespace testsupport {

// An income or expense record as the tests write and read it.
struct BookRow {
    QString date;  // yyyymmdd, empty for none
    int acc = 1;
    int folder = 1;
    QString text;  // description or payee
    double amount = 0;
    double tax = 0;
    bool included = true;
    bool imported = false;  // income only
    bool archived = false;
    bool deleted = false;
    long check = 0;  // expenses only
    QString memo;    // expenses only
    // Amounts and tax are compared with plain ==, so a written row equals its read-back only when
    // the table returns the very same double that was assigned.
    bool operator==(const BookRow& o) const {
        return date == o.date && acc == o.acc && folder == o.folder && text == o.text &&
               amount == o.amount && tax == o.tax && included == o.included &&
               imported == o.imported && archived == o.archived && deleted == o.deleted &&
               check == o.check && memo == o.memo;
    }
};

// GoogleTest calls this to show a BookRow in failure messages; each flag prints only when set, and
// check and memo print only when either holds something, so income rows show neither.
inline void PrintTo(const BookRow& r, std::ostream* os) {
    *os << "{" << r.date.toStdString() << " acc " << r.acc << " fol " << r.folder << " \""
        << r.text.toStdString() << "\" " << r.amount << " tax " << r.tax
        << (r.included ? " incl" : "") << (r.imported ? " imported" : "")
        << (r.archived ? " archived" : "") << (r.deleted ? " deleted" : "");
    if (r.check != 0 || !r.memo.isEmpty())
        *os << " check " << r.check << " \"" << r.memo.toStdString() << "\"";
    *os << "}";
}

class BookFiles {
  public:
    // Each BookFiles has its own engine context, aimed at dir, and the destructor undoes it;
    // copying is deleted because two copies would both undo the same context.
    explicit BookFiles(const std::string& dir) : c4_(code4initP()) { code4directory(c4_, dir); }
    ~BookFiles() { code4initUndoP(c4_); }
    BookFiles(const BookFiles&) = delete;
    BookFiles& operator=(const BookFiles&) = delete;

    // Appends one account to the table named by alias, always with ACDED set true, and closes it,
    // so the program sees the record on its next open.
    void addAccount(const char* alias, int no, const char* desc) {
        DATA4* d = open(alias);
        d4appendBlank(d);
        f4assignInt(d4field(d, "ACCNO"), no);
        f4assign(d4field(d, "ACDESC"), desc);
        f4assign(d4field(d, "ACDED"), "T");
        d4close(d);
    }
    void addFolder(int no, const char* name) {
        DATA4* d = open("FOLDER");
        d4appendBlank(d);
        f4assignInt(d4field(d, "FOLNO"), no);
        f4assign(d4field(d, "FOLNAME"), name);
        d4close(d);
    }
    // Income and expense tables name their columns differently; only FOLNO and ARCHIVE are shared,
    // and income alone has INCIMP while expenses alone have CHECKNO and EMEMO.
    void add(bool income, const std::vector<BookRow>& rows) {
        DATA4* d = open(income ? "GSTINC1" : "GSTEXP1");
        for (const BookRow& r : rows) {
            d4appendBlank(d);
            set(d, income ? "INCDATE" : "EXPDATE", r.date);
            f4assignInt(d4field(d, income ? "INCACC" : "ACCNO"), r.acc);
            f4assignInt(d4field(d, "FOLNO"), r.folder);
            set(d, income ? "INCDESC" : "PAYTO", r.text);
            f4assignDouble(d4field(d, income ? "INCAMT" : "AMOUNT"), r.amount);
            f4assignDouble(d4field(d, income ? "GSTI" : "GSTE"), r.tax);
            set(d, income ? "LGSTI" : "LGSTE", r.included ? "T" : "F");
            set(d, "ARCHIVE", r.archived ? "T" : "F");
            if (income) {
                set(d, "INCIMP", r.imported ? "T" : "F");
            } else {
                f4assignLong(d4field(d, "CHECKNO"), r.check);
                set(d, "EMEMO", r.memo);
            }
            // The record is marked deleted only after its fields are set, so it stays in the file,
            // and read returns it with deleted true.
            if (r.deleted) d4delete(d);
        }
        d4close(d);
    }
    // Every record of the file in record-number order.
    std::vector<BookRow> read(bool income) {
        std::vector<BookRow> out;
        // A reader, beside the program's own open of the table.
        code4autoOpen(c4_, 0);
        // Read-only is switched on just for this open and restored straight after, so later opens
        // through open() can still write.
        code4readOnly(c4_, 1);
        DATA4* d = d4open(c4_, income ? "GSTINC1" : "GSTEXP1");
        EXPECT_NE(d, nullptr) << code4errorText(c4_);
        code4readOnly(c4_, 0);
        code4autoOpen(c4_, 1);
        // Records are visited by number from 1 to the count, with no filter, so deleted records
        // are returned as well.
        for (long n = 1; d != nullptr && n <= d4recCountDo(d); ++n) {
            d4go(d, n);
            BookRow r;
            r.date = text(d, income ? "INCDATE" : "EXPDATE");
            r.acc = f4int(d4field(d, income ? "INCACC" : "ACCNO"));
            r.folder = f4int(d4field(d, "FOLNO"));
            r.text = text(d, income ? "INCDESC" : "PAYTO");
            r.amount = f4double2(d4field(d, income ? "INCAMT" : "AMOUNT"));
            r.tax = f4double2(d4field(d, income ? "GSTI" : "GSTE"));
            r.included = f4true(d4field(d, income ? "LGSTI" : "LGSTE")) != 0;
            r.archived = f4true(d4field(d, "ARCHIVE")) != 0;
            if (income) {
                r.imported = f4true(d4field(d, "INCIMP")) != 0;
            } else {
                r.check = f4long(d4field(d, "CHECKNO"));
                r.memo = text(d, "EMEMO");
            }
            r.deleted = d4deleted(d) != 0;
            out.push_back(r);
        }
        if (d != nullptr) d4close(d);
        return out;
    }
    // Empties one table.
    void empty(const char* alias) {
        DATA4* d = open(alias);
        // Removes records 1 through the current count, that is all of them.
        d4zap(d, 1, d4recCountDo(d));
        d4close(d);
    }
    // Every tag of the table checked against it; empty when all is well.
    std::string tagProblems(const char* alias) { return testsupport::tagProblems(c4_, alias); }

  private:
    DATA4* open(const char* alias) {
        DATA4* d = d4open(c4_, alias);
        EXPECT_NE(d, nullptr) << alias << ": " << code4errorText(c4_);
        return d;
    }
    static void set(DATA4* d, const char* field, const QString& value) {
        // Characters that Latin-1 cannot hold do not survive toLatin1, so test text should stay
        // within Latin-1.
        f4assign(d4field(d, field), value.toLatin1().constData());
    }
    static QString text(DATA4* d, const char* field) {
        // Trimmed, because fixed-width character fields come back padded with blanks.
        return QString::fromLatin1(QByteArray::fromStdString(f4str(d4field(d, field)))).trimmed();
    }
    CODE4* c4_;
};

}  // namespace testsupport
