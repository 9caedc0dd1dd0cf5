// The six tables of a new installation, empty or with the sample business.
// The program itself never creates a table; the command-line tool does.
#pragma once

#include <QString>

#include "core/Result.h"

// Writes ACC, ACCI, FOLDER, GSTEXP1, GSTINC1 and ZORN1 with their index
// files into dir. Existing tables are replaced only with force. With sample,
// the tables hold about 18 months of a small business's books up to today;
// without, only the settings record. Fails with the reason.
Result CreateTables(const QString& dir, bool sample, bool force);
