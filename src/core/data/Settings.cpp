/*
 * Loads and saves the program settings held in the single record of the ZORN1 table, through the
 * shared Settings record that the rest of the program reads. LoadSettings copies the record the
 * table stands on into Settings and leaves the defaults when there is none. SaveSettings writes
 * Settings into the current or a new record. SaveSettingsToTable opens the table itself, saves and
 * closes it again.
 */
#include "data/Settings.h"

#include "data/DataStore.h"
#include "data/dbFiles.h"

SettingsRecord Settings;

void LoadSettings() {
    // A record number of 0 or below means the table stands on no record, as in an empty table.
    if (d4recNo(ZORN1.data) <= 0) return;  // no record: the defaults stay
    Settings.FyMonth = f4int(ZORN1.FyMonth);
    Settings.FyDay = f4int(ZORN1.FyDay);
    Settings.FontName = FieldText(ZORN1.FontName);
    Settings.FontSize = f4int(ZORN1.FontSize);
    Settings.GSTRate = f4double2(ZORN1.GSTRate);
    Settings.GSTString = FieldText(ZORN1.GSTString);
}

Result SaveSettings() {
    DATA4* d = ZORN1.data;
    // With no current record the table is first moved to its top; only when that finds no record
    // is a blank one appended, and only a failed append ends the save here.
    if (d4recNo(d) <= 0 && d4top(d) != 0 && d4appendBlank(d) != 0)
        return Result::failure(EngineFailure());
    bool ok = f4assignInt(ZORN1.FyMonth, Settings.FyMonth) == 0 &&
              f4assignInt(ZORN1.FyDay, Settings.FyDay) == 0 &&
              f4assign(ZORN1.FontName, Settings.FontName.left(59).toLatin1().constData()) == 0 &&
              f4assignInt(ZORN1.FontSize, Settings.FontSize) == 0 &&
              f4assignDouble(ZORN1.GSTRate, Settings.GSTRate) == 0 &&
              f4assign(ZORN1.GSTString, Settings.GSTString.left(59).toLatin1().constData()) == 0;
    if (ok) return Result::ok();
    // The engine's description is taken before d4discard, so the call that follows cannot replace
    // it.
    const QString why = EngineFailure();
    d4discard(d);
    return Result::failure(why);
}

Result SaveSettingsToTable() {
    if (Result opened = Books().open(TableId::ProgramSettings); !opened) return opened;
    Result assigned = SaveSettings();
    // The table is closed even when the assignment failed.
    Result closed = CloseTable(ZORN1);
    // A failed assignment is reported in preference to a failed close; otherwise the close decides
    // the result.
    return assigned ? closed : assigned;
}
