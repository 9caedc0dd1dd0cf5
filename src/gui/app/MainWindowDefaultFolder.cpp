// The Income and Expenses page's default folder: the list of folders, filled
// again whenever the folders may have changed, and the choice made in it.
#include <QComboBox>
#include <QTimer>

#include "core/conversions/DbUtil.h"
#include "core/store/TableAccess.h"
#include "gui/app/MainU.h"
#include "gui/platform/DataFailures.h"

void TFormMain::paintEvent(QPaintEvent* event) {
    QMainWindow::paintEvent(event);
    // The list is filled on a repaint, but never from inside the painting.
    if (FolderListStale && started_) QTimer::singleShot(0, this, &TFormMain::RefillFolderList);
}

void TFormMain::RefillFolderList() {
    if (!FolderListStale || !started_ || books_.engine() == nullptr) return;
    if (!OpenFOLDER(books_)) return;
    const QSignalBlocker block(FolderCBox);
    FolderCBox->clear();
    FolderCBox->addItem("  -1 - No Default");
    // The entry of the folder in force is found by its number: a folder
    // deleted before it moves it up the list.
    int inForce = 0;
    ForEachFolder(books_, [&](long) {
        if (FieldNumber(books_.folders().FolNo) == DefaultFolder) inForce = FolderCBox->count();
        FolderCBox->addItem(FieldText(books_.folders().FolNo) + " - " +
                            FieldText(books_.folders().FolName));
        return true;
    });
    closeTables();
    // A default folder that no longer exists is no default: the browsers show
    // every folder again and a new record gets no folder.
    DefaultFolderIndex = inForce;
    if (inForce == 0) DefaultFolder = -1;
    FolderCBox->setCurrentIndex(DefaultFolderIndex);
    FolderListStale = false;
    activateWindow();
}

void TFormMain::FolderCBoxChange(int index) {
    DefaultFolderIndex = index;
    DefaultFolder = FolderCBox->itemText(index).left(4).trimmed().toInt();
    refreshOverview();
}
