#include "ledger/PickFolU.h"

#include <QTableWidget>

#include "data/SharedState.h"
#include "data/dbFiles.h"
#include "ledger/LedgerWindows.h"

TPickFol::TPickFol(QWidget* parent) : TLedgerPicker(parent, "TPickFol", "PickFol", 3) {}

TLedgerPicker::GridLayout TPickFol::gridLayout() const {
    return {{"Number", "Description", ""}, {48, 240, 0}, 289, 9};
}

long& TPickFol::answer() {
    return FolderRecNo;
}

int TPickFol::fillRows(int* current) {
    *current = 0;  // the first folder, whatever was chosen before
    int filled = 0;
    if (FOLDER.data == nullptr) return 0;
    d4tagSelect(FOLDER.data, FOLDER.FolTag);
    for (int rc = d4top(FOLDER.data); rc == 0; rc = d4skip(FOLDER.data, 1)) {
        if (d4deleted(FOLDER.data)) continue;
        LoadFolderRec();
        ledger::FillPickerRow(StringGrid1, filled,
                              {QString::number(FolderRec.FolNo), FolderRec.FolName,
                               QString::asprintf("%ld", d4recNo(FOLDER.data))});
        ++filled;
    }
    return filled;
}
