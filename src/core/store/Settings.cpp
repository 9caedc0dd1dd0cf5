/*
 * Moves the program settings between the single record of ZORN1 and the books' in-memory
 * SettingsRecord. LoadSettings reads the fields. SaveSettings assigns them and, on failure,
 * discards the partial change. SaveSettingsToTable wraps the assignment in an open and a close,
 * and it is the close that writes to the file.
 */
#include "core/store/Settings.h"

#include "core/store/DataStore.h"
#include "core/store/TableAccess.h"

void LoadSettings(DataStore& books) {
    // A record number of 0 or less means the table stands on no record (an empty table), so the
    // defaults, such as fiscal month 7 and day 1, stay in place.
    if (d4recNo(books.programSettings().data) <= 0) return;  // no record: the defaults stay
    books.settings().FyMonth = f4int(books.programSettings().FyMonth);
    books.settings().FyDay = f4int(books.programSettings().FyDay);
    books.settings().FontName = FieldText(books.programSettings().FontName);
    books.settings().FontSize = f4int(books.programSettings().FontSize);
    books.settings().GSTRate = f4double2(books.programSettings().GSTRate);
    books.settings().GSTString = FieldText(books.programSettings().GSTString);
}

Result SaveSettings(DataStore& books) {
    DATA4* d = books.programSettings().data;
    // The table is moved to the top only when it has no current record. If the move fails, a blank
    // record is appended; if the append fails too, nothing is assigned.
    if (d4recNo(d) <= 0 && d4top(d) != 0 && d4appendBlank(d) != 0)
        return Result::failure(EngineFailure(books));
    // The && chain stops at the first assignment that fails, so the fields after it are left
    // unassigned.
    bool ok = f4assignInt(books.programSettings().FyMonth, books.settings().FyMonth) == 0 &&
              f4assignInt(books.programSettings().FyDay, books.settings().FyDay) == 0 &&
              f4assign(books.programSettings().FontName,
                       books.settings().FontName.left(59).toLatin1().constData()) == 0 &&
              f4assignInt(books.programSettings().FontSize, books.settings().FontSize) == 0 &&
              f4assignDouble(books.programSettings().GSTRate, books.settings().GSTRate) == 0 &&
              f4assign(books.programSettings().GSTString,
                       books.settings().GSTString.left(59).toLatin1().constData()) == 0;
    if (ok) return Result::ok();
    // The engine's text is taken before d4discard runs, so the message is the one the failed
    // assignment left.
    const QString why = EngineFailure(books);
    d4discard(d);
    return Result::failure(why);
}

Result SaveSettingsToTable(DataStore& books) {
    // When the open fails, its failure is returned as it is and nothing has been assigned.
    if (Result opened = books.open(TableId::ProgramSettings); !opened) return opened;
    Result assigned = SaveSettings(books);
    Result closed = books.close(TableId::ProgramSettings);
    // The close runs even after a failed assignment, so the table is never left open. An
    // assignment failure takes priority; otherwise the close's result tells whether the record was
    // written.
    return assigned ? closed : assigned;
}
