/*
 * Exports income and expense records as a journal: one date-ordered table of both kinds, and a
 * second table listing the accounts and folders. WriteJournal first reads the account and folder
 * names into maps, keeping their table order. It then merges the two record tables by stepping
 * along their date tags, always taking the earlier date, and filters by folder. Progress is
 * reported per day. The lists go to a second sink, which can be the same sink when writing a
 * workbook. ExportJournal picks the output: one workbook, or two CSV files written in a single
 * pass.
 */
#include "core/exports/Journal.h"

#include <climits>
#include <cmath>
#include <unordered_map>

#include "core/conversions/DbUtil.h"
#include "core/exports/DataTable.h"
#include "core/exports/Workbook.h"
#include "core/reports/ReportExport.h"
#include "core/reports/ReportLines.h"
#include "core/seams/StatusLine.h"
#include "core/store/TableAccess.h"

using namespace rpt;

namespace {

struct Named {
    std::string name;
    bool flag = false;
};

// An account or folder table by number: the names the journal's rows carry.
bool readNames(DATA4* data, FIELD4* number, FIELD4* name, FIELD4* flag,
               std::unordered_map<int, Named>* out, std::vector<int>* order) {
    // A table that is not open adds no names and is not a failure.
    if (data == nullptr) return true;
    int rc = d4top(data);
    // The walk follows whatever tag the caller selected, so order lists the numbers in that order;
    // deleted records are passed over.
    for (; rc == 0; rc = d4skip(data, 1)) {
        if (d4deleted(data)) continue;
        const int n = static_cast<int>(FieldInt(number));
        (*out)[n] = Named{FieldUtf8(name, true), flag != nullptr && f4true(flag) != 0};
        order->push_back(n);
    }
    return !ReadFailed(rc);
}

// One record table as the journal reads it, in date order.
struct Side {
    DATA4* data;
    FIELD4* date;
    FIELD4* folder;
    FIELD4* account;
    FIELD4* amount;
    FIELD4* tax;
    FIELD4* includesTax;
    FIELD4* archive;
    FIELD4* text;   // payee or description
    FIELD4* check;  // expenses only
    FIELD4* memo;   // expenses only
    // The date of the record the table stands on; INT_MAX means no more records, so that side is
    // never chosen and never stays within the range.
    int next = INT_MAX;
    int rc = 0;
};

bool startSide(Side& side, TAG4* tag, const QString& fromKey) {
    d4tagSelect(side.data, tag);
    side.rc = d4seek(side.data, fromKey.toLatin1().constData());
    if (ReadFailed(side.rc)) return false;
    // XB_AFTER means the seek stopped on the first later date, which is still a record to read;
    // any other result leaves nothing from this side.
    side.next = side.rc == 0 || side.rc == XB_AFTER ? FieldYmd(side.date) : INT_MAX;
    return true;
}

const char* yesNo(bool b) {
    return b ? "yes" : "no";
}

}  // namespace

QList<TableId> JournalTables() {
    return {TableId::Folders, TableId::Expenses, TableId::ExpenseAccounts, TableId::Income,
            TableId::IncomeAccounts};
}

bool WriteJournal(DataStore& books, const ReportRequest& request, DataSink& journal,
                  DataSink& lists, QString* why) {
    std::unordered_map<int, Named> expenseAccounts, incomeAccounts, folders;
    std::vector<int> expenseOrder, incomeOrder, folderOrder;
    const AccountTable& ea = books.expenseAccounts();
    const AccountTable& ia = books.incomeAccounts();
    const FolderTable& ft = books.folders();
    // The tags are selected before reading so the lists come out in number order.
    if (ea.data != nullptr) d4tagSelect(ea.data, ea.tag);
    if (ia.data != nullptr) d4tagSelect(ia.data, ia.tag);
    if (ft.data != nullptr) d4tagSelect(ft.data, ft.FolTag);
    if (!readNames(ea.data, ea.AccNo, ea.AcDesc, ea.AcDed, &expenseAccounts, &expenseOrder) ||
        !readNames(ia.data, ia.AccNo, ia.AcDesc, ia.AcDed, &incomeAccounts, &incomeOrder) ||
        !readNames(ft.data, ft.FolNo, ft.FolName, nullptr, &folders, &folderOrder)) {
        *why = FailedOutcome(books).message;
        return false;
    }
    // An empty folder list in the request means every folder is included.
    const bool everyFolder = request.folders.isEmpty();
    const FolderSet chosen(request.folders);

    // The tax name from the settings labels three of the columns, such as "Amount Without "
    // followed by that name.
    const QString taxName = books.settings().GSTString.trimmed();
    if (!journal.begin("Journal", {{"Kind", DataType::Text},
                                   {"Date", DataType::Date},
                                   {"Check No", DataType::Integer},
                                   {"Payee / Description", DataType::Text},
                                   {"Memo", DataType::Text},
                                   {"Account", DataType::Integer},
                                   {"Account Name", DataType::Text},
                                   {"Folder", DataType::Integer},
                                   {"Folder Name", DataType::Text},
                                   {"Amount", DataType::Money},
                                   {taxName, DataType::Money},
                                   {"Amount Without " + taxName, DataType::Money},
                                   {"Includes " + taxName, DataType::Text},
                                   {"Archived", DataType::Text}}))
        return false;

    const IncomeTable& it = books.income();
    const ExpenseTable& et = books.expenses();
    Side inc{it.data,  it.IncDate, it.FolNo,   it.IncAcc, it.IncAmt, it.GstI,
             it.lGstI, it.Archive, it.IncDesc, nullptr,   nullptr};
    Side exp{et.data,  et.ExpDate, et.FolNo, et.AccNo,   et.Amount, et.GSTE,
             et.LGSTE, et.Archive, et.PayTo, et.CheckNo, et.EMemo};
    const QString fromKey = DateToKey(request.from);
    if (!startSide(inc, it.tags.IncDate, fromKey) || !startSide(exp, et.eDate, fromKey)) {
        *why = FailedOutcome(books).message;
        return false;
    }
    // toYmd is compared with the yyyymmdd dates in next, so a record dated after the end of the
    // range stops its side.
    const int toYmd = DayYmd(request.to);
    static const Named kUnknown;
    DataRow row;
    FieldBuffer text, memo;
    Progress progress;
    progress.start("Exporting");
    const double firstDay = std::floor(request.from);
    const auto days = static_cast<long long>(std::floor(request.to) - firstDay) + 1;
    int lastDay = -1;
    while (exp.next <= toYmd || inc.next <= toYmd) {
        // The earlier date wins and a tie goes to income: with income at 20260105 and an expense
        // at 20260103, the expense comes first.
        Side& side = inc.next > exp.next ? exp : inc;
        const bool income = &side == &inc;
        const int folder = static_cast<int>(FieldInt(side.folder));
        // A record outside the chosen folders is still stepped over below, so the merge moves on.
        if (everyFolder || chosen.has(folder)) {
            const int account = static_cast<int>(FieldInt(side.account));
            const auto& accounts = income ? incomeAccounts : expenseAccounts;
            const auto a = accounts.find(account);
            const auto f = folders.find(folder);
            const long long amount = FieldCents(side.amount), tax = FieldCents(side.tax);
            row.clear();
            row.text(income ? "Income" : "Expense").date(side.next);
            const long check = side.check != nullptr ? FieldInt(side.check) : 0;
            // A check number of 0, and every income row, leave the cell empty.
            if (check != 0)
                row.integer(check);
            else
                row.empty();
            row.text(text.read(side.text, true));
            row.text(side.memo != nullptr ? memo.read(side.memo, true) : std::string_view());
            // An account or folder number with no match in the lists gets an empty name from
            // kUnknown.
            row.integer(account).text((a != accounts.end() ? a->second : kUnknown).name);
            row.integer(folder).text((f != folders.end() ? f->second : kUnknown).name);
            // The third amount is amount minus tax: 11000 and 1000 cents give "100.00".
            row.money(amount).money(tax).money(amount - tax);
            row.text(yesNo(f4true(side.includesTax) != 0)).text(yesNo(f4true(side.archive) != 0));
            if (!journal.row(row)) return false;
        }
        // The next record on the chosen side is read after the row is written.
        side.rc = d4skip(side.data, 1);
        if (ReadFailed(side.rc)) {
            *why = FailedOutcome(books).message;
            return false;
        }
        const int day = side.next;
        side.next = side.rc == 0 ? FieldYmd(side.date) : INT_MAX;
        // Progress and the stop request are checked once per new day, not per record; a stop
        // returns false with why left as it was.
        if (day != lastDay) {
            lastDay = day;
            // Progress is the day number within the range: with a range of 31 days, a record on
            // the third day gives 3 of 31.
            progress.at(static_cast<long long>(YmdDay(day) - firstDay) + 1, days);
            if (StopAsked()) return false;
        }
    }
    progress.clear();

    if (!lists.begin("Accounts", {{"Kind", DataType::Text},
                                  {"Number", DataType::Integer},
                                  {"Name", DataType::Text},
                                  {"Taxable or Deductible", DataType::Text}}))
        return false;
    // names.at cannot miss, because every number in an order list was stored in its map by the
    // same readNames call.
    const auto list = [&](const char* kind, const std::vector<int>& order,
                          const std::unordered_map<int, Named>& names, bool flagged) {
        for (int n : order) {
            row.clear();
            row.text(kind).integer(n).text(names.at(n).name);
            if (flagged)
                row.text(yesNo(names.at(n).flag));
            else
                row.empty();
            if (!lists.row(row)) return false;
        }
        return true;
    };
    // Income accounts are listed first, then expense accounts, then folders.
    return list("Income account", incomeOrder, incomeAccounts, true) &&
           list("Expense account", expenseOrder, expenseAccounts, true) &&
           list("Folder", folderOrder, folders, false);
}

QString AccountsFileBeside(const QString& journalFile) {
    const qsizetype slash = journalFile.lastIndexOf('/');
    const qsizetype dot = journalFile.lastIndexOf('.');
    // The suffix goes before the extension: "/tmp/j.csv" gives "/tmp/j-accounts.csv". A name with
    // no extension, or one such as ".journal" whose only dot comes just after the slash, simply
    // gets "-accounts" appended.
    if (dot > slash + 1) return journalFile.left(dot) + "-accounts" + journalFile.mid(dot);
    return journalFile + "-accounts";
}

Result ExportJournal(DataStore& books, const ReportRequest& request, DataFormat format,
                     const QString& fileName) {
    if (format == DataFormat::Workbook)
        return SaveWorkbook(fileName, [&](DataSink& sink, QString* why) {
            // A workbook gets both tables as sheets of one file, so the same sink serves both.
            return WriteJournal(books, request, sink, sink, why);
        });
    // Both files are written in one pass over the records: the accounts'
    // CSV is made in memory (it is small) and saved after the journal.
    std::string listBytes;
    CsvSink lists([&listBytes](std::string_view bytes) {
        listBytes.append(bytes.data(), bytes.size());
        return true;
    });
    const Result journal = SaveCsv(fileName, [&](DataSink& sink, QString* w) {
        // lists.finish moves what is still buffered into listBytes once the journal rows are done.
        return WriteJournal(books, request, sink, lists, w) && lists.finish();
    });
    // When the journal fails, no accounts file is written.
    if (!journal) return journal;
    return SaveExportBytes(QByteArray(listBytes.data(), static_cast<qsizetype>(listBytes.size())),
                           AccountsFileBeside(fileName));
}
