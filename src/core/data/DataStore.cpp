/*
 * Owns the engine context and the six handle structs declared in dbFiles.h. Each open helper opens
 * its table through the engine, binds the field handles in the schema's order and looks up the
 * tags. finish then selects the first tag, goes to the top and only then copies the struct into
 * the global, so a failed open leaves the global as it was. start must come before any open; close
 * empties one struct before closing it, and closeAll and stop empty them all.
 */
#include "data/DataStore.h"

#include <initializer_list>

#include "data/dbFiles.h"

namespace {

// A table that could not be opened whole: what went wrong, and nothing left open.
Result openFailed(DATA4* d, const char* fileText) {
    // The description is read before the close; setting the code to 0 then clears the pending
    // error for later engine calls.
    const QString detail = EngineFailure();
    if (d != nullptr) d4close(d);
    code4errorCode(EngineContext, 0);
    return Result::openFailure(fileText, detail);
}

// An error the engine left pending, left pending for openFailed to take.
bool errorPending() {
    // code4errorCode sets a code and returns the old one, so reading the code clears it. The
    // second call puts it back for EngineFailure in openFailed; only negative codes count as
    // errors.
    const int code = code4errorCode(EngineContext, 0);
    code4errorCode(EngineContext, code);
    return code < 0;
}

// Each handle set to the field the schema names in the same place: the
// names are written once, in data/Schema.cpp.
void bindFields(DATA4* d, const char* alias, std::initializer_list<FIELD4**> handles) {
    // Handles are matched to fields by position, so each list must follow the order of that
    // table's fields in the schema.
    const std::vector<FIELD4INFO>& fields = FindTable(alias)->fields;
    std::size_t i = 0;
    for (FIELD4** handle : handles) *handle = d4field(d, fields[i++].name);
}

template <typename Table>
Result finish(Table* out, Table t, TAG4* first) {
    d4tagSelect(t.data, first);
    d4top(t.data);
    *out = t;
    return Result::ok();
}

Result openAccounts(AccountTable* out, const char* alias, const char* fileText, const char* tag,
                    const char* tagText) {
    AccountTable t;
    t.data = d4open(EngineContext, alias);
    // A table that opened while the engine still reports an error counts as failed and is closed
    // again.
    if (t.data == nullptr || errorPending()) return openFailed(t.data, fileText);
    bindFields(t.data, alias, {&t.AccNo, &t.AcDesc, &t.AcDed});
    t.tag = d4tag(t.data, tag);
    if (t.tag == nullptr) return openFailed(t.data, tagText);
    return finish(out, t, t.tag);
}

Result openFolders() {
    FolderTable t;
    t.data = d4open(EngineContext, "FOLDER");
    if (t.data == nullptr) return openFailed(nullptr, "FOLDER.DBF");
    bindFields(t.data, "FOLDER", {&t.FolNo, &t.FolName});
    t.FolTag = d4tag(t.data, "FolTag");
    if (t.FolTag == nullptr) return openFailed(t.data, "FolTag.Ntx");
    return finish(&FOLDER, t, t.FolTag);
}

Result openExpenses() {
    ExpenseTable t;
    t.data = d4open(EngineContext, "GSTEXP1");
    if (t.data == nullptr) return openFailed(nullptr, "GSTEXP1.DBF");
    bindFields(t.data, "GSTEXP1",
               {&t.ExpDate, &t.CheckNo, &t.AccNo, &t.FolNo, &t.PayTo, &t.Amount, &t.LGSTE, &t.GSTE,
                &t.EMemo, &t.Archive});
    t.eDate = d4tag(t.data, "eDate");
    if (t.eDate == nullptr) return openFailed(t.data, "eDate.Ntx");
    t.eAcc = d4tag(t.data, "eAcc");
    if (t.eAcc == nullptr) return openFailed(t.data, "eAcc.Ntx");
    return finish(&GSTEXP1, t, t.eDate);
}

Result openIncome() {
    IncomeTable t;
    t.data = d4open(EngineContext, "GSTINC1");
    if (t.data == nullptr) return openFailed(nullptr, "GSTINC1.DBF");
    bindFields(t.data, "GSTINC1",
               {&t.IncAcc, &t.IncImp, &t.IncDate, &t.IncDesc, &t.IncAmt, &t.lGstI, &t.GstI,
                &t.FolNo, &t.Archive});
    t.tags.IncDate = d4tag(t.data, "IncDate");
    if (t.tags.IncDate == nullptr) return openFailed(t.data, "IncDate.Ntx");
    t.tags.IncAcc = d4tag(t.data, "IncAcc");
    if (t.tags.IncAcc == nullptr) return openFailed(t.data, "IncAcc.Ntx");
    return finish(&GSTINC1, t, t.tags.IncDate);
}

Result openSettings() {
    SettingsTable t;
    // The settings table has no index group.
    int oldAuto = code4autoOpen(EngineContext, 0);
    t.data = d4open(EngineContext, "ZORN1");
    code4autoOpen(EngineContext, oldAuto);
    if (t.data == nullptr) return openFailed(nullptr, "ZORN1.DBF");
    bindFields(t.data, "ZORN1",
               {&t.FyMonth, &t.FyDay, &t.FontName, &t.FontSize, &t.GSTRate, &t.GSTString});
    // Checked after binding, so an error from the open or from a field lookup refuses the table.
    if (errorPending()) return openFailed(t.data, "ZORN1.DBF");
    d4top(t.data);
    ZORN1 = t;
    return Result::ok();
}

}  // namespace

void DataStore::start(const QString& dir) {
    // The context is made once, and a later start only changes the folder. A handler set before
    // start is installed here.
    if (EngineContext == nullptr) {
        EngineContext = code4initP();
        if (exitHandler_) code4exitHandler(EngineContext, exitHandler_);
    }
    code4directory(EngineContext, dir.toStdString());
    dir_ = dir;
}

void DataStore::stop() {
    if (EngineContext == nullptr) return;
    // A failure to close is dropped. The context is released and set to null either way, so start
    // can make a new one.
    static_cast<void>(closeAll());
    code4initUndoP(EngineContext);
    EngineContext = nullptr;
}

CODE4* DataStore::engine() const {
    return EngineContext;
}

void DataStore::setEngineExitHandler(ExitHandler handler) {
    exitHandler_ = std::move(handler);
    if (EngineContext != nullptr && exitHandler_) code4exitHandler(EngineContext, exitHandler_);
}

Result DataStore::open(TableId id) {
    switch (id) {
        case TableId::ExpenseAccounts:
            return openAccounts(&ACC, "ACC", "ACC.DBF", "AccTag", "AccTag.Ntx");
        case TableId::IncomeAccounts:
            return openAccounts(&ACCI, "ACCI", "ACCI.DBF", "AcciTag", "AcciTag.Ntx");
        case TableId::Folders:
            return openFolders();
        case TableId::Expenses:
            return openExpenses();
        case TableId::Income:
            return openIncome();
        case TableId::ProgramSettings:
            return openSettings();
    }
    return Result::failure("no such table");
}

namespace {
template <typename Table>
Result closeTable(Table& t) {
    DATA4* d = t.data;
    // The struct is emptied before the close, so no handle stays set even when d4close fails.
    t = Table{};
    if (d == nullptr || d4close(d) == 0) return Result::ok();
    return Result::failure(EngineFailure());
}
}  // namespace

Result DataStore::close(TableId id) {
    switch (id) {
        case TableId::ExpenseAccounts:
            return closeTable(ACC);
        case TableId::IncomeAccounts:
            return closeTable(ACCI);
        case TableId::Folders:
            return closeTable(FOLDER);
        case TableId::Expenses:
            return closeTable(GSTEXP1);
        case TableId::Income:
            return closeTable(GSTINC1);
        case TableId::ProgramSettings:
            return closeTable(ZORN1);
    }
    return Result::ok();
}

Result DataStore::closeHandles() {
    Result first = Result::ok();
    // Every table is closed even after a failure, and the first failure is the one returned.
    for (TableId id : {TableId::ProgramSettings, TableId::Income, TableId::Expenses,
                       TableId::Folders, TableId::IncomeAccounts, TableId::ExpenseAccounts}) {
        Result closed = close(id);
        if (!closed && first) first = std::move(closed);
    }
    return first;
}

Result DataStore::closeAll() {
    // code4close closes every table of the context, and the structs are emptied whether it
    // succeeds or not.
    const bool closed = EngineContext == nullptr || code4close(EngineContext) == 0;
    ACC = ACCI = AccountTable{};
    FOLDER = FolderTable{};
    GSTEXP1 = ExpenseTable{};
    GSTINC1 = IncomeTable{};
    ZORN1 = SettingsTable{};
    return closed ? Result::ok() : Result::failure(EngineFailure());
}

bool DataStore::isOpen(TableId id) const {
    switch (id) {
        case TableId::ExpenseAccounts:
            return ACC.data != nullptr;
        case TableId::IncomeAccounts:
            return ACCI.data != nullptr;
        case TableId::Folders:
            return FOLDER.data != nullptr;
        case TableId::Expenses:
            return GSTEXP1.data != nullptr;
        case TableId::Income:
            return GSTINC1.data != nullptr;
        case TableId::ProgramSettings:
            return ZORN1.data != nullptr;
    }
    return false;
}

bool DataStore::noHandles() const {
    return ACC.closed() && ACCI.closed() && FOLDER.closed() && GSTEXP1.closed() &&
           GSTINC1.closed() && ZORN1.closed();
}

DataStore& Books() {
    static DataStore books;
    return books;
}

Result CloseTable(AccountTable& table) {
    // ACC and ACCI share a type, so the address tells them apart; any other account table counts
    // as the expense accounts.
    return Books().close(&table == &ACCI ? TableId::IncomeAccounts : TableId::ExpenseAccounts);
}
Result CloseTable(FolderTable&) {
    return Books().close(TableId::Folders);
}
Result CloseTable(ExpenseTable&) {
    return Books().close(TableId::Expenses);
}
Result CloseTable(IncomeTable&) {
    return Books().close(TableId::Income);
}
Result CloseTable(SettingsTable&) {
    return Books().close(TableId::ProgramSettings);
}
