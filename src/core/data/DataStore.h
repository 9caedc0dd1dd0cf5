// The books: the one owner of the engine context and of the table handles.
// It makes the context on the folder of the tables and releases it, opens a
// table with its field and tag handles, and closes tables; a closed table
// leaves no handle behind (its struct is emptied), so that a handle is null
// or one of an open table. The handles themselves keep the program's names
// (ACC, GSTEXP1, ... in dbFiles.h), and only this object sets them.
#pragma once

#include <QString>
#include <string>

#include "data/Result.h"
#include "xbase/CodeBase.h"

// The six tables: ACC, ACCI, FOLDER, GSTEXP1, GSTINC1 and ZORN1.
enum class TableId { ExpenseAccounts, IncomeAccounts, Folders, Expenses, Income, ProgramSettings };

class DataStore {
  public:
    // Makes the engine context on the folder of the tables (EngineContext).
    void start(const QString& dir);
    // The folder of the tables given to start; empty before.
    const QString& dir() const { return dir_; }
    // Closes every table and releases the context.
    void stop();
    CODE4* engine() const;
    // What the engine context calls when the program must end on an error it
    // does not handle (error4exitTest, code4exit); kept for every context
    // start makes. The desktop program tells the user, then ends; without
    // one the engine writes the error to standard error and ends.
    void setEngineExitHandler(ExitHandler handler);

    // Opens a table with its field and tag handles, selects its first tag
    // and goes to the top. On failure nothing stays open; the failure holds
    // the engine's description and names the file that could not be opened
    // (Result::unopenedFile).
    Result open(TableId id);
    // Closes one table and empties its handles. Fails with the engine's
    // description when a change could not be written; closed either way.
    Result close(TableId id);
    // Closes every table and empties every handle; fails as close does.
    Result closeAll();
    // Closes every open table and empties its handles, as close does, but
    // leaves the end of the work (closeAll) to come: what the closes leave
    // for it is then taken over by the next opening of their tables, such
    // as a pack's.
    Result closeHandles();
    bool isOpen(TableId id) const;
    // True when no handle of any table is set.
    bool noHandles() const;

  private:
    ExitHandler exitHandler_;
    QString dir_;
};

// The program's books.
DataStore& Books();
