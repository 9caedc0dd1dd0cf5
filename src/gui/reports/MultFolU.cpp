/*
 * A dialog that lists the folders for multiple selection. Each showing refills the list from the
 * folder table and clears the previous result. Run turns the selected items back into folder
 * numbers by parsing the first four characters of each item's text. A key filter on the list makes
 * Space toggle only the current item, and Cancel leaves the result empty because showing already
 * cleared it.
 */
#include "gui/reports/MultFolU.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/conversions/DbUtil.h"
#include "core/store/TableAccess.h"
#include "gui/platform/TaskWindows.h"

TMultFol::TMultFol(DataStore& books, QWidget* parent) : QDialog(parent), books_(books) {
    setObjectName("TMultFol");
    setWindowTitle("Select Folder(s) to Include");
    auto* layout = new QVBoxLayout(this);
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName("ListBox1");
    ListBox1->setSelectionMode(QAbstractItemView::MultiSelection);
    // The numbers are right-aligned with blanks: they line up in a fixed pitch.
    ListBox1->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    ListBox1->setMinimumSize(300, 200);
    // The dialog itself filters the list's keys; see eventFilter.
    ListBox1->installEventFilter(this);
    layout->addWidget(ListBox1, 1);
    auto* buttons = new QHBoxLayout;
    BtnRun = new QPushButton("Run", this);
    BtnRun->setObjectName("BtnRun");
    BtnAll = new QPushButton("All", this);
    BtnAll->setObjectName("BtnAll");
    BtnCancel = new QPushButton("Cancel", this);
    BtnCancel->setObjectName("BtnCancel");
    for (QPushButton* b : {BtnRun, BtnAll, BtnCancel}) {
        // No button becomes the default just by taking the focus.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    SetTabOrder({ListBox1, BtnRun, BtnAll, BtnCancel});

    connect(BtnRun, &QPushButton::clicked, this, &TMultFol::BtnRunClick);
    connect(BtnAll, &QPushButton::clicked, this, &TMultFol::BtnAllClick);
    connect(BtnCancel, &QPushButton::clicked, this, &TMultFol::BtnCancelClick);
}

void TMultFol::showEvent(QShowEvent* event) {
    // The list is filled before the base show, so the first paint already shows every folder.
    FormShow();
    QDialog::showEvent(event);
}

// Space toggles the current item and goes no further. The list would also
// take the typed blank as the start of an item to look for, and every item
// starts with one: the next item became current and was chosen as well.
bool TMultFol::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ListBox1 && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Space with any modifier, e.g. Shift+Space, is left to the list's own handling.
        if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier) {
            // The key is consumed even when there is no current item.
            if (QListWidgetItem* item = ListBox1->currentItem())
                item->setSelected(!item->isSelected());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TMultFol::FormShow() {
    ListBox1->clear();
    selectedFolders_.clear();
    // Each folder visited is loaded into folderRec before its fields are read; returning true
    // continues the walk.
    ForEachFolder(books_, [this](long) {
        LoadFolderRec(books_);
        // Folder 12 appears as "  12 - " followed by its name; BtnRunClick relies on this
        // four-character width.
        ListBox1->addItem(PadNumber(books_.folderRec().FolNo, 4) + " - " +
                          books_.folderRec().FolName);
        return true;
    });
}

void TMultFol::BtnAllClick() {
    ListBox1->selectAll();
}

void TMultFol::BtnRunClick() {
    selectedFolders_.clear();
    for (int i = 0; i < ListBox1->count(); ++i) {
        const QListWidgetItem* item = ListBox1->item(i);
        // "  12 - Rent" gives "  12", then "12", then 12. Items are read in list order, so the
        // result keeps that order.
        if (item->isSelected()) selectedFolders_ << item->text().left(4).trimmed().toInt();
    }
    accept();
}

void TMultFol::BtnCancelClick() {
    reject();
}
