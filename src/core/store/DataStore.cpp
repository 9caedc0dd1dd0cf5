/*
 * Owns the engine context and opens each table by the same steps: open the data file, bind the
 * field handles in schema order, look up its tags, then select the first tag and go to the top. A
 * failure on the way closes the half-open data and clears the engine's error, so a table is either
 * wholly open or leaves no handle. Closing empties the handle struct whatever the engine reports.
 * SoleUse and ApartReading share one pair of counters under a mutex, letting readings on contexts
 * apart run together but never beside a SoleUse.
 */
#include "core/store/DataStore.h"

#include <condition_variable>
#include <mutex>

#include <initializer_list>

#include "core/store/TableAccess.h"

namespace {

// A table that could not be opened whole: what went wrong, and nothing left open.
Result openFailed(CODE4* engine, DATA4* d, const char* fileText) {
    // The description is read while the error is still pending; setting the code to 0 afterwards
    // lets the next engine call start clean.
    const QString detail = EngineFailure(engine);
    if (d != nullptr) d4close(d);
    code4errorCode(engine, 0);
    return Result::openFailure(fileText, detail);
}

// An error the engine left pending, left pending for openFailed to take.
bool errorPending(CODE4* engine) {
    // code4errorCode sets a code and returns the old one, so reading it means setting 0 and
    // putting the old code straight back; a negative code is an error.
    const int code = code4errorCode(engine, 0);
    code4errorCode(engine, code);
    return code < 0;
}

// Each handle set to the field the schema names in the same place: the
// names are written once, in core/store/Schema.cpp.
void bindFields(DATA4* d, const char* alias, std::initializer_list<FIELD4**> handles) {
    // Handles are matched by position to the schema's field list, so the list given must follow
    // the schema's order and be no longer than it.
    const std::vector<FIELD4INFO>& fields = FindTable(alias)->fields;
    std::size_t i = 0;
    for (FIELD4** handle : handles) *handle = d4field(d, fields[i++].name);
}

template <typename Table>
Result finish(Table* out, Table t, TAG4* first) {
    // The local struct is copied into the member only after every handle is bound, so a failed
    // open leaves the member as it was.
    d4tagSelect(t.data, first);
    d4top(t.data);
    *out = t;
    return Result::ok();
}

}  // namespace

DataStore::~DataStore() {
    stop();
}

AccountTable* DataStore::accounts(TableId id) {
    // Any id other than IncomeAccounts gives the expense accounts table.
    return id == TableId::IncomeAccounts ? &incomeAccounts_ : &expenseAccounts_;
}

Result DataStore::openAccounts(TableId id) {
    const bool income = id == TableId::IncomeAccounts;
    const char* alias = income ? "ACCI" : "ACC";
    const char* fileText = income ? "ACCI.DBF" : "ACC.DBF";
    AccountTable t;
    t.data = d4open(engine_, alias);
    // Here an error left pending by the open also counts as a failure, even when data came back.
    if (t.data == nullptr || errorPending(engine_)) return openFailed(engine_, t.data, fileText);
    bindFields(t.data, alias, {&t.AccNo, &t.AcDesc, &t.AcDed});
    t.tag = d4tag(t.data, income ? "AcciTag" : "AccTag");
    // The failure names the index file rather than the table, so Result::unopenedFile points at
    // the missing tag.
    if (t.tag == nullptr) return openFailed(engine_, t.data, income ? "AcciTag.Ntx" : "AccTag.Ntx");
    return finish(accounts(id), t, t.tag);
}

Result DataStore::openFolders() {
    FolderTable t;
    t.data = d4open(engine_, "FOLDER");
    if (t.data == nullptr) return openFailed(engine_, nullptr, "FOLDER.DBF");
    bindFields(t.data, "FOLDER", {&t.FolNo, &t.FolName});
    t.FolTag = d4tag(t.data, "FolTag");
    if (t.FolTag == nullptr) return openFailed(engine_, t.data, "FolTag.Ntx");
    return finish(&folders_, t, t.FolTag);
}

Result DataStore::openExpenses() {
    ExpenseTable t;
    t.data = d4open(engine_, "GSTEXP1");
    if (t.data == nullptr) return openFailed(engine_, nullptr, "GSTEXP1.DBF");
    bindFields(t.data, "GSTEXP1",
               {&t.ExpDate, &t.CheckNo, &t.AccNo, &t.FolNo, &t.PayTo, &t.Amount, &t.LGSTE, &t.GSTE,
                &t.EMemo, &t.Archive});
    t.eDate = d4tag(t.data, "eDate");
    // Tags are checked one by one; the first missing one closes the data and is the file named.
    if (t.eDate == nullptr) return openFailed(engine_, t.data, "eDate.Ntx");
    t.eAcc = d4tag(t.data, "eAcc");
    if (t.eAcc == nullptr) return openFailed(engine_, t.data, "eAcc.Ntx");
    // eDate becomes the selected order, not eAcc.
    return finish(&expenses_, t, t.eDate);
}

Result DataStore::openIncome() {
    IncomeTable t;
    t.data = d4open(engine_, "GSTINC1");
    if (t.data == nullptr) return openFailed(engine_, nullptr, "GSTINC1.DBF");
    bindFields(t.data, "GSTINC1",
               {&t.IncAcc, &t.IncImp, &t.IncDate, &t.IncDesc, &t.IncAmt, &t.lGstI, &t.GstI,
                &t.FolNo, &t.Archive});
    t.tags.IncDate = d4tag(t.data, "IncDate");
    if (t.tags.IncDate == nullptr) return openFailed(engine_, t.data, "IncDate.Ntx");
    t.tags.IncAcc = d4tag(t.data, "IncAcc");
    if (t.tags.IncAcc == nullptr) return openFailed(engine_, t.data, "IncAcc.Ntx");
    return finish(&income_, t, t.tags.IncDate);
}

Result DataStore::openSettings() {
    SettingsTable t;
    // The settings table has no index group.
    int oldAuto = code4autoOpen(engine_, 0);
    t.data = d4open(engine_, "ZORN1");
    code4autoOpen(engine_, oldAuto);
    if (t.data == nullptr) return openFailed(engine_, nullptr, "ZORN1.DBF");
    bindFields(t.data, "ZORN1",
               {&t.FyMonth, &t.FyDay, &t.FontName, &t.FontSize, &t.GSTRate, &t.GSTString});
    // ZORN1 has no tag to check, so errors left by the binding are checked here instead.
    if (errorPending(engine_)) return openFailed(engine_, t.data, "ZORN1.DBF");
    d4top(t.data);
    // No finish: without a tag there is nothing to select, only the move to the top.
    programSettings_ = t;
    return Result::ok();
}

void DataStore::start(const QString& dir) {
    startOn(dir, code4initP);
}

void DataStore::startApart(const QString& dir) {
    startOn(dir, code4initApartP);
}

void DataStore::startOn(const QString& dir, CODE4* (*makeContext)()) {
    // A context is made only once: a later start or startApart only points it at another folder
    // and keeps the kind it was made as.
    if (engine_ == nullptr) {
        engine_ = makeContext();
        // A handler set before start is installed when the context is made.
        if (exitHandler_) code4exitHandler(engine_, exitHandler_);
    }
    code4directory(engine_, dir.toStdString());
    dir_ = dir;
}

void DataStore::stop() {
    // Stopping stopped books does nothing; dir_ is kept.
    if (engine_ == nullptr) return;
    static_cast<void>(closeAll());
    // A failed close is ignored: the context is released either way.
    code4initUndoP(engine_);
    engine_ = nullptr;
}

void DataStore::setEngineExitHandler(ExitHandler handler) {
    exitHandler_ = std::move(handler);
    // An empty handler is stored but not passed to a running context.
    if (engine_ != nullptr && exitHandler_) code4exitHandler(engine_, exitHandler_);
}

Result DataStore::open(TableId id) {
    switch (id) {
        case TableId::ExpenseAccounts:
        case TableId::IncomeAccounts:
            return openAccounts(id);
        case TableId::Folders:
            return openFolders();
        case TableId::Expenses:
            return openExpenses();
        case TableId::Income:
            return openIncome();
        case TableId::ProgramSettings:
            return openSettings();
    }
    // Reached only for an id outside the enum.
    return Result::failure("no such table");
}

namespace {
template <typename Table>
Result closeTable(CODE4* engine, Table& t) {
    DATA4* d = t.data;
    // The struct is emptied before d4close, so its handles are gone even when the close fails.
    t = Table{};
    // Closing a table that is not open succeeds.
    if (d == nullptr || d4close(d) == 0) return Result::ok();
    return Result::failure(EngineFailure(engine));
}
}  // namespace

Result DataStore::close(TableId id) {
    switch (id) {
        case TableId::ExpenseAccounts:
        case TableId::IncomeAccounts:
            return closeTable(engine_, *accounts(id));
        case TableId::Folders:
            return closeTable(engine_, folders_);
        case TableId::Expenses:
            return closeTable(engine_, expenses_);
        case TableId::Income:
            return closeTable(engine_, income_);
        case TableId::ProgramSettings:
            return closeTable(engine_, programSettings_);
    }
    return Result::ok();
}

Result DataStore::closeHandles() {
    Result first = Result::ok();
    // Settings first, the expense accounts last; every table is closed even after a failure, and
    // only the first failure is returned.
    for (TableId id : {TableId::ProgramSettings, TableId::Income, TableId::Expenses,
                       TableId::Folders, TableId::IncomeAccounts, TableId::ExpenseAccounts}) {
        Result closed = close(id);
        if (!closed && first) first = std::move(closed);
    }
    return first;
}

Result DataStore::closeAll() {
    // code4close closes the context's data files in one call; the structs are emptied whatever it
    // reports, and a null engine counts as closed.
    const bool closed = engine_ == nullptr || code4close(engine_) == 0;
    expenseAccounts_ = incomeAccounts_ = AccountTable{};
    folders_ = FolderTable{};
    expenses_ = ExpenseTable{};
    income_ = IncomeTable{};
    programSettings_ = SettingsTable{};
    return closed ? Result::ok() : Result::failure(EngineFailure(engine_));
}

DATA4* DataStore::data(TableId id) const {
    switch (id) {
        case TableId::ExpenseAccounts:
            return expenseAccounts_.data;
        case TableId::IncomeAccounts:
            return incomeAccounts_.data;
        case TableId::Folders:
            return folders_.data;
        case TableId::Expenses:
            return expenses_.data;
        case TableId::Income:
            return income_.data;
        case TableId::ProgramSettings:
            return programSettings_.data;
    }
    return nullptr;
}

bool DataStore::isOpen(TableId id) const {
    return data(id) != nullptr;
}

bool DataStore::noHandles() const {
    // Checks every field and tag handle too, not only the data.
    return expenseAccounts_.closed() && incomeAccounts_.closed() && folders_.closed() &&
           expenses_.closed() && income_.closed() && programSettings_.closed();
}

namespace {

struct ReadersAndSoleUse {
    std::mutex mutex;
    std::condition_variable changed;
    // reading counts readings under way; sole counts SoleUse objects alive, those still waiting
    // included.
    int reading = 0, sole = 0;
};

ReadersAndSoleUse& turns() {
    static ReadersAndSoleUse t;
    return t;
}

}  // namespace

SoleUse::SoleUse() {
    ReadersAndSoleUse& t = turns();
    std::unique_lock<std::mutex> lock(t.mutex);
    // sole goes up before the wait, so readings that begin meanwhile wait too; several SoleUse may
    // be held at once, as none waits on sole.
    ++t.sole;
    t.changed.wait(lock, [&t] { return t.reading == 0; });
}

SoleUse::~SoleUse() {
    ReadersAndSoleUse& t = turns();
    {
        const std::lock_guard<std::mutex> lock(t.mutex);
        --t.sole;
    }
    // Waking everyone lets blocked readings see sole drop to 0.
    t.changed.notify_all();
}

ApartReading::ApartReading() {
    ReadersAndSoleUse& t = turns();
    std::unique_lock<std::mutex> lock(t.mutex);
    t.changed.wait(lock, [&t] { return t.sole == 0; });
    // A reading counts only once no SoleUse is alive or waiting.
    ++t.reading;
}

ApartReading::~ApartReading() {
    ReadersAndSoleUse& t = turns();
    {
        const std::lock_guard<std::mutex> lock(t.mutex);
        --t.reading;
    }
    // The last reading's end lets a waiting SoleUse go on.
    t.changed.notify_all();
}

