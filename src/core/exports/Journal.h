// The period's journal for the accountant: every income and expense record
// of the period, in date order, with its account's and folder's names, and
// the chart of accounts and the folders beside it.
#pragma once

#include <QList>
#include <QString>

#include "core/Result.h"
#include "core/reports/ReportData.h"
#include "core/reports/ReportWriter.h"
#include "core/store/DataStore.h"

class DataSink;

// The tables the journal reads, in the order to open them.
QList<TableId> JournalTables();

// Streams the journal of request's period and folders (empty: every folder)
// to journal, one row a record as it is read, and then the accounts and
// folders to lists (which may be the same sink: a workbook's second sheet).
// On the same day income comes before expenses, each in stored date order.
// The tables of JournalTables must be open. False when a sink refuses a row
// or a table cannot be read (*why then says which, when it can).
bool WriteJournal(DataStore& books, const ReportRequest& request, DataSink& journal,
                  DataSink& lists, QString* why);

// The journal into fileName: a workbook with the sheets "Journal" and
// "Accounts", or CSV, the accounts and folders then in a second file
// beside it (AccountsFileBeside). Old files are replaced only once the new
// ones are whole.
Result ExportJournal(DataStore& books, const ReportRequest& request, DataFormat format,
                     const QString& fileName);
// "books.csv" gives "books-accounts.csv".
QString AccountsFileBeside(const QString& journalFile);
