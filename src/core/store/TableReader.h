// The tables read apart from the books, for printing and checking them
// (tallywick-cli dump and check): an engine context of its own on the
// folder, which reads and never writes, and through which nothing can end
// the process.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "core/Result.h"

struct CODE4;
struct DATA4;

class TableReader {
  public:
    explicit TableReader(const QString& dir);
    ~TableReader();
    TableReader(const TableReader&) = delete;
    TableReader& operator=(const TableReader&) = delete;

    // Opens the table alias, with its index files only when withTags:
    // record-number order needs none, so that a table whose tags are out of
    // date still reads. Fails with the engine's description; *indexFault
    // tells whether it was the index files that failed.
    Result open(const QString& alias, bool withTags, bool* indexFault);
    // What is wrong with the open table's header count, as "<file>: <fault>";
    // empty when nothing is.
    QString countFault() const;
    // Reads in the order of the tag name from here on; false when the table
    // has no tag of that name.
    bool selectTag(const QString& name);
    QStringList fieldNames() const;
    // Visits every record, deleted ones too, in the selected order with the
    // text of its fields (trimmed). Fails with the engine's description when
    // a read fails part way.
    Result forEachRecord(
        const std::function<void(long recNo, bool deleted, const QStringList& fields)>& visit);

  private:
    CODE4* c4_;
    DATA4* data_ = nullptr;
};

// What the check of one table found.
struct TableCheck {
    const char* alias = nullptr;
    // False when the table did not open at all (openProblem says why).
    bool opened = false;
    // Why the table did not open with its index files; empty when it did.
    QString openProblem;
    // It opened only without its group: its index files are out of date.
    bool indexesOutOfDate = false;
    // The program's tags the table's index files lack.
    QStringList missingTags;
    // The verification of the tags against the table found faults; report
    // describes them, a line each.
    bool faultsFound = false;
    QString report;
    long records = 0;
    QStringList tags;  // the tags the table opened with, by name
    bool inOrder() const { return !faultsFound && missingTags.isEmpty() && openProblem.isEmpty(); }
};

// Opens every table of dir and verifies each index tag against its table.
// Reads only.
std::vector<TableCheck> CheckTables(const QString& dir);
