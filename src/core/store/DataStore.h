// The books: the one owner of the engine context, the table handles, the
// in-memory records and the settings. It makes the context on the folder of
// the tables and releases it, opens a table with its field and tag handles,
// and closes tables; a closed table leaves no handle behind (its struct is
// emptied), so that a handle is null or one of an open table.
//
// No books belong to the whole process: whoever puts a program together
// owns its books and hands them on (the desktop program's main to the main
// window and the windows it makes, each command of tallywick-cli, each test).
#pragma once

#include <QString>
#include <string>

#include "core/Result.h"
#include "core/safety/FolderSettings.h"
#include "core/store/Records.h"
#include "core/store/Settings.h"
#include "xbase/CodeBase.h"

// The handles of each table: its data, its fields and its tags.
struct AccountTable {  // ACC (expense accounts) and ACCI (income accounts)
    DATA4* data = nullptr;
    FIELD4* AccNo = nullptr;
    FIELD4* AcDesc = nullptr;
    FIELD4* AcDed = nullptr;
    TAG4* tag = nullptr;  // AccTag in ACC, AcciTag in ACCI
    bool closed() const { return !data && !AccNo && !AcDesc && !AcDed && !tag; }
};

struct FolderTable {
    DATA4* data = nullptr;
    FIELD4* FolNo = nullptr;
    FIELD4* FolName = nullptr;
    TAG4* FolTag = nullptr;
    bool closed() const { return !data && !FolNo && !FolName && !FolTag; }
};

struct ExpenseTable {  // GSTEXP1
    DATA4* data = nullptr;
    FIELD4* ExpDate = nullptr;
    FIELD4* CheckNo = nullptr;
    FIELD4* AccNo = nullptr;
    FIELD4* FolNo = nullptr;
    FIELD4* PayTo = nullptr;
    FIELD4* Amount = nullptr;
    FIELD4* LGSTE = nullptr;
    FIELD4* GSTE = nullptr;
    FIELD4* EMemo = nullptr;
    FIELD4* Archive = nullptr;
    TAG4* eDate = nullptr;
    TAG4* eAcc = nullptr;
    bool closed() const {
        return !data && !ExpDate && !CheckNo && !AccNo && !FolNo && !PayTo && !Amount && !LGSTE &&
               !GSTE && !EMemo && !Archive && !eDate && !eAcc;
    }
};

struct IncomeTable {  // GSTINC1
    DATA4* data = nullptr;
    FIELD4* IncAcc = nullptr;
    FIELD4* IncImp = nullptr;
    FIELD4* IncDate = nullptr;
    FIELD4* IncDesc = nullptr;
    FIELD4* IncAmt = nullptr;
    FIELD4* lGstI = nullptr;
    FIELD4* GstI = nullptr;
    FIELD4* FolNo = nullptr;
    FIELD4* Archive = nullptr;
    struct {
        TAG4* IncDate = nullptr;
        TAG4* IncAcc = nullptr;
    } tags;
    bool closed() const {
        return !data && !IncAcc && !IncImp && !IncDate && !IncDesc && !IncAmt && !lGstI && !GstI &&
               !FolNo && !Archive && !tags.IncDate && !tags.IncAcc;
    }
};

struct SettingsTable {  // ZORN1
    DATA4* data = nullptr;
    FIELD4* FyMonth = nullptr;
    FIELD4* FyDay = nullptr;
    FIELD4* FontName = nullptr;
    FIELD4* FontSize = nullptr;
    FIELD4* GSTRate = nullptr;
    FIELD4* GSTString = nullptr;
    bool closed() const {
        return !data && !FyMonth && !FyDay && !FontName && !FontSize && !GSTRate && !GSTString;
    }
};

// The six tables: ACC, ACCI, FOLDER, GSTEXP1, GSTINC1 and ZORN1.
enum class TableId { ExpenseAccounts, IncomeAccounts, Folders, Expenses, Income, ProgramSettings };

class DataStore {
  public:
    DataStore() = default;
    DataStore(const DataStore&) = delete;
    DataStore& operator=(const DataStore&) = delete;
    ~DataStore();

    // Makes the engine context on the folder of the tables.
    void start(const QString& dir);
    // Makes a reading context of its own on the folder instead, for work on
    // another thread beside the program's books: nothing is ever written
    // through it, and it shares no state with the process's other contexts
    // (code4initApartP), so that it may run while they work.
    void startApart(const QString& dir);
    // The folder of the tables given to start, or named before it by setDir
    // (the program's launcher names the folder it was started in or given);
    // empty before either. It stays after stop.
    const QString& dir() const { return dir_; }
    void setDir(const QString& dir) { dir_ = dir; }
    // Closes every table and releases the context.
    void stop();
    // The engine context; null before start and after stop.
    CODE4* engine() const { return engine_; }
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
    // The data of a table; null while it is closed.
    DATA4* data(TableId id) const;

    // Each table's handles, renewed each time it is opened and emptied when
    // it is closed: ACC, ACCI, FOLDER, GSTEXP1, GSTINC1 and ZORN1.
    AccountTable& expenseAccounts() { return expenseAccounts_; }
    AccountTable& incomeAccounts() { return incomeAccounts_; }
    FolderTable& folders() { return folders_; }
    ExpenseTable& expenses() { return expenses_; }
    IncomeTable& income() { return income_; }
    SettingsTable& programSettings() { return programSettings_; }

    // The settings of the folder of the tables (the lock of filed periods
    // among them), loaded when the engine is started on the folder
    // (InitEngine) and kept up to date by whatever saves them.
    FolderSettings& folderSettings() { return folderSettings_; }

    // The in-memory records: each table's current record as a load left it
    // or as a window is about to store it (core/store/Records.h), and the
    // program's settings, the one record of ZORN1 (core/store/Settings.h).
    AccountRecord& expAccRec() { return expAccRec_; }
    AccountRecord& incAccRec() { return incAccRec_; }
    FolderRecord& folderRec() { return folderRec_; }
    ExpenseRecord& expenseRec() { return expenseRec_; }
    IncomeRecord& incomeRec() { return incomeRec_; }
    SettingsRecord& settings() { return settings_; }

    // Whether the operations of these books make restore points; the
    // benchmarks of the windows turn them off (SetRestorePointsOff).
    bool restorePointsOff() const { return restorePointsOff_; }
    void setRestorePointsOff(bool off) { restorePointsOff_ = off; }

  private:
    void startOn(const QString& dir, CODE4* (*makeContext)());
    AccountTable* accounts(TableId id);
    Result openAccounts(TableId id);
    Result openFolders();
    Result openExpenses();
    Result openIncome();
    Result openSettings();

    CODE4* engine_ = nullptr;
    ExitHandler exitHandler_;
    QString dir_;
    AccountTable expenseAccounts_;
    AccountTable incomeAccounts_;
    FolderTable folders_;
    ExpenseTable expenses_;
    IncomeTable income_;
    SettingsTable programSettings_;
    FolderSettings folderSettings_;
    AccountRecord expAccRec_;
    AccountRecord incAccRec_;
    FolderRecord folderRec_;
    ExpenseRecord expenseRec_;
    IncomeRecord incomeRec_;
    SettingsRecord settings_;
    bool restorePointsOff_ = false;
};

// Contexts apart (DataStore::startApart) keep the files of the tables open
// while they read, which work that replaces or packs a table cannot have.
// While a SoleUse lives, no context apart reads: its making waits for the
// readings under way to end, and a reading begun meanwhile waits for its
// end. Pack, zap, index rebuilds, restore and undo hold one; a reading on
// a context apart holds an ApartReading. Either may be held on any thread.
class SoleUse {
  public:
    SoleUse();
    ~SoleUse();
    SoleUse(const SoleUse&) = delete;
    SoleUse& operator=(const SoleUse&) = delete;
};
class ApartReading {
  public:
    ApartReading();
    ~ApartReading();
    ApartReading(const ApartReading&) = delete;
    ApartReading& operator=(const ApartReading&) = delete;
};

