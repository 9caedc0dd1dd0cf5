#include "gui/ledger/PickFolU.h"

#include <QTableWidget>

#include "core/store/TableAccess.h"
#include "gui/ledger/LedgerWindows.h"

TPickFol::TPickFol(QWidget* parent) : TLedgerPicker(parent, "TPickFol", "PickFol", 3) {}

TLedgerPicker::GridLayout TPickFol::gridLayout() const {
    return {{"Number", "Description", ""}, {48, 240, 0}, 289, 9};
}

int TPickFol::fillRows(int* current) {
    *current = 0;  // the first folder, whatever was chosen before
    int filled = 0;
    ForEachFolder(Books(), [&](long recNo) {
        LoadFolderRec(Books());
        ledger::FillPickerRow(StringGrid1, filled,
                              {QString::number(Books().folderRec().FolNo),
                               Books().folderRec().FolName, QString::asprintf("%ld", recNo)});
        ++filled;
        return true;
    });
    return filled;
}
