// The program's settings: the one record of the settings table ZORN1.
#pragma once

#include <QString>

#include "core/Result.h"

class DataStore;

struct SettingsRecord {
    int FyMonth = 7;     // month in which the fiscal year starts
    int FyDay = 1;       // its first day
    QString FontName;    // report font; blank = keep the starting font
    int FontSize = 0;    // points; 0 or less = keep the starting size
    double GSTRate = 0;  // percent
    QString GSTString;   // the name the tax goes by
};

// With the books' ZORN1 open and on its record: reads the record into their
// settings (books.settings()).
void LoadSettings(DataStore& books);
// With ZORN1 open: assigns the books' settings to its record (texts cut to 59
// characters; a table without a record gets one). Fails, with the engine's
// description, when a value cannot be assigned.
Result SaveSettings(DataStore& books);
// The whole save: open the settings table, assign, close. Succeeds only
// when the record reached the file.
Result SaveSettingsToTable(DataStore& books);
