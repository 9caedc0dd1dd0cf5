#include "core/store/Settings.h"

#include "core/store/DataStore.h"
#include "core/store/TableAccess.h"

void LoadSettings() {
    if (d4recNo(Books().programSettings().data) <= 0) return;  // no record: the defaults stay
    Books().settings().FyMonth = f4int(Books().programSettings().FyMonth);
    Books().settings().FyDay = f4int(Books().programSettings().FyDay);
    Books().settings().FontName = FieldText(Books().programSettings().FontName);
    Books().settings().FontSize = f4int(Books().programSettings().FontSize);
    Books().settings().GSTRate = f4double2(Books().programSettings().GSTRate);
    Books().settings().GSTString = FieldText(Books().programSettings().GSTString);
}

Result SaveSettings() {
    DATA4* d = Books().programSettings().data;
    if (d4recNo(d) <= 0 && d4top(d) != 0 && d4appendBlank(d) != 0)
        return Result::failure(EngineFailure());
    bool ok = f4assignInt(Books().programSettings().FyMonth, Books().settings().FyMonth) == 0 &&
              f4assignInt(Books().programSettings().FyDay, Books().settings().FyDay) == 0 &&
              f4assign(Books().programSettings().FontName,
                       Books().settings().FontName.left(59).toLatin1().constData()) == 0 &&
              f4assignInt(Books().programSettings().FontSize, Books().settings().FontSize) == 0 &&
              f4assignDouble(Books().programSettings().GSTRate, Books().settings().GSTRate) == 0 &&
              f4assign(Books().programSettings().GSTString,
                       Books().settings().GSTString.left(59).toLatin1().constData()) == 0;
    if (ok) return Result::ok();
    const QString why = EngineFailure();
    d4discard(d);
    return Result::failure(why);
}

Result SaveSettingsToTable() {
    if (Result opened = Books().open(TableId::ProgramSettings); !opened) return opened;
    Result assigned = SaveSettings();
    Result closed = Books().close(TableId::ProgramSettings);
    return assigned ? closed : assigned;
}
