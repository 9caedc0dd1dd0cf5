/*
 * Gives the shared definition window its folder side: the texts, the two labels in the shared
 * grid, and hooks that move the folder record between screen and memory and pass each change to
 * the ledger operations. The base window's save and delete call these hooks. Each change gets the
 * handed-in record number and the number shown when the window opened (loadedNo). confirmDelete is
 * replaced with a question that first counts the folder's records.
 */
#include "gui/ledger/FolderU.h"

#include <QLabel>
#include <QLineEdit>

#include "core/seams/Prompts.h"
#include "core/store/TableAccess.h"
#include "gui/ledger/LedgerWindows.h"
#include "gui/platform/MaskEdit.h"

// The texts follow the order of Texts' fields; the last one, false, lets the field be left with a
// number below 1, so only numberAllowed refuses it at Save.
TFolderF::TFolderF(DataStore& books, QWidget* parent)
    : TLedgerEntry(books, parent,
                   {"TFolderF", "Folder Definition", 570, "folder",
                    "FOLDER NUMBER CHANGED!\n\nIf you continue, all income and expenses in folder ",
                    " will be assigned to folder number ", " all income and expenses in folder ",
                    " will be merged into folder number ",
                    "WARNING: All income and expenses assigned to this folder will be deleted.\n\n"
                    "ARE YOU SURE YOU WANT TO DELETE THIS FOLDER?",
                    false}) {
    Label2 = new QLabel("Folder Number:", this);
    Label2->setObjectName("Label2");
    Label1 = new QLabel("Description:", this);
    Label1->setObjectName("Label1");
    // With no fields of its own, the buttons go in row 2, right under the description.
    layOut(Label2, Label1, 2);
}

DATA4* TFolderF::data() const {
    return books_.folders().data;
}

void TFolderF::loadEntry() {
    LoadFolderRec(books_);
}

// A new folder always takes the first free number.
void TFolderF::newEntry() {
    books_.folderRec().FolNo = FirstFreeFolderNumber(books_);
    books_.folderRec().FolName.clear();
}

int TFolderF::entryNumber() const {
    return books_.folderRec().FolNo;
}

void TFolderF::showEntry() {
    Edit1->setText(books_.folderRec().FolName.trimmed());
    // Only an existing folder's number can be edited; a new folder keeps the number newEntry gave
    // it.
    MaskEdit1->setEnabled(recNo() != 0);
}

void TFolderF::readEntry() {
    books_.folderRec().FolName = Edit1->text().trimmed();
}

long TFolderF::holderOf(int n) {
    return FolderNumberHolder(books_, n);
}

bool TFolderF::numberAllowed(int n) {
    // A folder numbered 0 or below would be handed out again as the first free number.
    if (recNo() != 0 && n < 1) {
        ShowPrompt(PromptKind::Information, "Folder Number must be greater than zero.", BtnOk);
        focusLater(MaskEdit1);
        // False stops BtnSaveClick before readEntry, so nothing in the record or the table
        // changes.
        return false;
    }
    return true;
}

LedgerResult TFolderF::add(int) {
    return AddFolder(books_);
}

LedgerResult TFolderF::save() {
    return SaveFolder(books_, recNo());
}

LedgerResult TFolderF::renumber(int n) {
    // loadedNo is the number the folder had when shown; n is the free number typed.
    return RenumberFolder(books_, recNo(), loadedNo(), n);
}

LedgerResult TFolderF::merge(long holder, int n, bool* marked) {
    // holder is the record number of the folder that already has n, as holderOf found it.
    return MergeFolder(books_, recNo(), holder, loadedNo(), n, marked);
}

LedgerResult TFolderF::erase() {
    return DeleteFolder(books_, recNo(), loadedNo());
}

QWidget* TFolderF::newEntryField() const {
    return Edit1;
}

// The warning says how many records go with the folder, and Enter answers
// No: a key pressed by habit must not take years of records along.
bool TFolderF::confirmDelete() {
    long n = 0;
    // When the count fails, Completed has told the user and the folder stays.
    if (!ledger::Completed(CountFolderRecords(books_, loadedNo(), &n),
                           "The count of the folder's records"))
        return false;
    QString question = texts().deleteWarning;
    question.chop(1);  // the question mark, which goes after the count
    // For 3 records the question ends "DELETE THIS FOLDER and its 3 income and expense records?".
    if (n == 0)
        question += "? It holds no income or expense records.";
    else if (n == 1)
        question += " and its 1 income or expense record?";
    else
        question += QString(" and its %1 income and expense records?").arg(n);
    // Every answer but Yes keeps the folder.
    return ShowPrompt(PromptKind::Warning, question, BtnYes | BtnNo | DefaultButton(BtnNo)) ==
           BtnYes;
}
