/*
 * Builds the description of the books' tables once, on first use, and finds a table or one of its
 * fields by name with case ignored. Each table entry gives its alias, the text named when it
 * cannot be opened, its field list, its index group and its tags. Every lookup reads from the
 * single vector that AllTables keeps, so a pointer it hands out stays valid for the rest of the
 * program.
 */
#include "core/store/Schema.h"

// Every tag below carries this filter, so records marked deleted drop out of tag order until the
// pack removes them.
const char* const kNotDeleted = ".NOT. DELETED()";

namespace {

// An all-null entry ends each field and tag list, because lists passed on through data() carry no
// length and the engine stops at the null name.
const FIELD4INFO kEnd{nullptr, 0, 0, 0};
const TAG4INFO kNoTag{nullptr, nullptr, nullptr, 0, 0};

// ACC and ACCI share one field list, so both account tables have identical fields. GSTEXP1 has two
// orders, date then account and account then date; ZORN1 has no group and only the ending tag.
std::vector<TableSchema> makeSchema() {
    std::vector<FIELD4INFO> account{
        {"ACCNO", 'N', 4, 0}, {"ACDESC", 'C', 30, 0}, {"ACDED", 'L', 1, 0}, kEnd};
    return {
        {"ACC",
         "ACC.DBF",
         account,
         "Acc",
         {{"AccTag", "STR(ACCNO, 4)", kNotDeleted, 0, 0}, kNoTag}},
        {"ACCI",
         "ACCI.DBF",
         account,
         "AccI",
         {{"AccITag", "STR(ACCNO, 4)", kNotDeleted, 0, 0}, kNoTag}},
        {"FOLDER",
         "FOLDER.DBF",
         {{"FOLNO", 'N', 4, 0}, {"FOLNAME", 'C', 30, 0}, kEnd},
         "Folder",
         {{"FolTag", "FOLNO", kNotDeleted, 0, 0}, kNoTag}},
        {"GSTEXP1",
         "GSTEXP1.DBF",
         {{"EXPDATE", 'D', 8, 0},
          {"CHECKNO", 'N', 8, 0},
          {"ACCNO", 'N', 4, 0},
          {"FOLNO", 'N', 4, 0},
          {"PAYTO", 'C', 30, 0},
          {"AMOUNT", 'N', 12, 2},
          {"LGSTE", 'L', 1, 0},
          {"GSTE", 'N', 12, 2},
          {"EMEMO", 'C', 30, 0},
          {"ARCHIVE", 'L', 1, 0},
          kEnd},
         "GSTEXP1",
         {{"EDate", "DTOS(EXPDATE) + STR(ACCNO,4)", kNotDeleted, 0, 0},
          {"EAcc", "STR(ACCNO,4) + DTOS(EXPDATE)", kNotDeleted, 0, 0},
          kNoTag}},
        {"GSTINC1",
         "GSTINC1.DBF",
         {{"INCACC", 'N', 4, 0},
          {"INCIMP", 'L', 1, 0},
          {"INCDATE", 'D', 8, 0},
          {"INCDESC", 'C', 30, 0},
          {"INCAMT", 'N', 12, 2},
          {"LGSTI", 'L', 1, 0},
          {"GSTI", 'N', 12, 2},
          {"FOLNO", 'N', 4, 0},
          {"ARCHIVE", 'L', 1, 0},
          kEnd},
         "GSTINC1",
         {{"IncDate", "DTOS(INCDATE)", kNotDeleted, 0, 0},
          {"IncAcc", "Str(IncAcc,4,0)+DTOS(INCDATE)", kNotDeleted, 0, 0},
          kNoTag}},
        {"ZORN1",
         "ZORN1.DBF",
         {{"FYMONTH", 'N', 2, 0},
          {"FYDAY", 'N', 2, 0},
          {"FONTNAME", 'C', 60, 0},
          {"FONTSIZE", 'N', 4, 0},
          {"GSTRATE", 'N', 9, 4},
          {"GSTSTRING", 'C', 60, 0},
          kEnd},
         nullptr,
         {kNoTag}},
    };
}

}  // namespace

const std::vector<TableSchema>& AllTables() {
    // A function-local static is built on the first call only, and that build is thread-safe under
    // C++11; each later call returns the same vector.
    static const std::vector<TableSchema> schema = makeSchema();
    return schema;
}

// Linear search over the six tables in list order, returning the first alias that matches with
// case ignored, so "gstexp1" finds GSTEXP1.
const TableSchema* FindTable(const QString& alias) {
    for (const TableSchema& t : AllTables())
        if (alias.compare(t.alias, Qt::CaseInsensitive) == 0) return &t;
    return nullptr;
}

const FIELD4INFO* FindField(const QString& alias, const QString& name) {
    const TableSchema* table = FindTable(alias);
    if (table == nullptr) return nullptr;
    // The ending entry is part of the loop, so its null name is tested before the comparison; for
    // example FindField("gstexp1", "amount") returns the entry 'N', 12, 2.
    for (const FIELD4INFO& f : table->fields)
        if (f.name != nullptr && name.compare(f.name, Qt::CaseInsensitive) == 0) return &f;
    return nullptr;
}
