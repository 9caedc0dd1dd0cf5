// The six tables of the books: their files, fields and index tags, the one
// list from which every table, tag and file name is taken.
//
// Field widths of the tables this program creates (the widths of tables made
// elsewhere are read from their headers):
//
//   ACC, ACCI  ACCNO N 4    ACDESC C 30   ACDED L
//   FOLDER     FOLNO N 4    FOLNAME C 30
//   GSTEXP1    EXPDATE D    CHECKNO N 8   ACCNO N 4      FOLNO N 4
//              PAYTO C 30   AMOUNT N 12.2 LGSTE L        GSTE N 12.2
//              EMEMO C 30   ARCHIVE L
//   GSTINC1    INCACC N 4   INCIMP L      INCDATE D      INCDESC C 30
//              INCAMT N 12.2 LGSTI L      GSTI N 12.2    FOLNO N 4  ARCHIVE L
//   ZORN1      FYMONTH N 2  FYDAY N 2     FONTNAME C 60  FONTSIZE N 4
//              GSTRATE N 9.4 GSTSTRING C 60
//
// Amounts take two decimals and up to nine integer digits: far more than the
// screens accept (six places with the sign), so no amount typed can overflow.
#pragma once

#include <QString>
#include <vector>

#include "xbase/CodeBase.h"

struct TableSchema {
    const char* alias;               // also the file name: alias + ".dbf"
    const char* openFailureText;     // named in the message when it cannot be opened
    std::vector<FIELD4INFO> fields;  // in handle order; ends with an empty entry
    const char* groupName;           // index group file: groupName + ".cgp"; null for none
    std::vector<TAG4INFO> tags;      // as created; ends with an empty entry
};

// ACC, ACCI, FOLDER, GSTEXP1, GSTINC1, ZORN1, in that order.
const std::vector<TableSchema>& AllTables();
const TableSchema* FindTable(const QString& alias);
// A field of a table as the books make it (type, width, decimals); null when
// the table has no field of that name.
const FIELD4INFO* FindField(const QString& alias, const QString& name);

// The filter every tag has.
extern const char* const kNotDeleted;
