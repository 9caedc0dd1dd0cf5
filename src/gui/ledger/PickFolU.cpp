/*
 * Lists every folder that ForEachFolder visits as number, name and a hidden record number, loading
 * each into the store's folder record before reading it. Unlike the account picker, no earlier
 * answer is looked for.
 */
#include "gui/ledger/PickFolU.h"

#include <QTableWidget>

#include "core/store/TableAccess.h"
#include "gui/ledger/LedgerWindows.h"

TPickFol::TPickFol(DataStore& books, QWidget* parent)
    : TLedgerPicker(parent, "TPickFol", "PickFol", 3), books_(books) {}

TLedgerPicker::GridLayout TPickFol::gridLayout() const {
    return {{"Number", "Description", ""}, {48, 240, 0}, 289, 9};
}

int TPickFol::fillRows(int* current) {
    *current = 0;  // the first folder, whatever was chosen before
    int filled = 0;
    ForEachFolder(books_, [&](long recNo) {
        LoadFolderRec(books_);
        ledger::FillPickerRow(StringGrid1, filled,
                              {QString::number(books_.folderRec().FolNo),
                               books_.folderRec().FolName, QString::asprintf("%ld", recNo)});
        ++filled;
        return true;
    });
    return filled;
}
