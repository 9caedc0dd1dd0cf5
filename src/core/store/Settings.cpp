#include "core/store/Settings.h"

#include "core/store/DataStore.h"
#include "core/store/TableAccess.h"

SettingsRecord Settings;

void LoadSettings() {
    if (d4recNo(Books().programSettings().data) <= 0) return;  // no record: the defaults stay
    Settings.FyMonth = f4int(Books().programSettings().FyMonth);
    Settings.FyDay = f4int(Books().programSettings().FyDay);
    Settings.FontName = FieldText(Books().programSettings().FontName);
    Settings.FontSize = f4int(Books().programSettings().FontSize);
    Settings.GSTRate = f4double2(Books().programSettings().GSTRate);
    Settings.GSTString = FieldText(Books().programSettings().GSTString);
}

Result SaveSettings() {
    DATA4* d = Books().programSettings().data;
    if (d4recNo(d) <= 0 && d4top(d) != 0 && d4appendBlank(d) != 0)
        return Result::failure(EngineFailure());
    bool ok = f4assignInt(Books().programSettings().FyMonth, Settings.FyMonth) == 0 &&
              f4assignInt(Books().programSettings().FyDay, Settings.FyDay) == 0 &&
              f4assign(Books().programSettings().FontName, Settings.FontName.left(59).toLatin1().constData()) == 0 &&
              f4assignInt(Books().programSettings().FontSize, Settings.FontSize) == 0 &&
              f4assignDouble(Books().programSettings().GSTRate, Settings.GSTRate) == 0 &&
              f4assign(Books().programSettings().GSTString, Settings.GSTString.left(59).toLatin1().constData()) == 0;
    if (ok) return Result::ok();
    const QString why = EngineFailure();
    d4discard(d);
    return Result::failure(why);
}

Result SaveSettingsToTable() {
    if (Result opened = Books().open(TableId::ProgramSettings); !opened) return opened;
    Result assigned = SaveSettings();
    Result closed = CloseTable(Books().programSettings());
    return assigned ? closed : assigned;
}
