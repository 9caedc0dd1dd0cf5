// What the bank statement windows share: the drop-downs of accounts, folders
// and record kinds, and a statement's refusal as the user reads it.
#pragma once

#include <QString>
#include <vector>

#include "core/bank/BankImport.h"

class QComboBox;
class QDialog;
class QPushButton;

// "Income" or "Expense", the record kind as the windows name it.
QString KindText(RecordKind kind);
// Income and Expense, with the kind as each item's data.
void FillKindBox(QComboBox* box, RecordKind current);
RecordKind ChosenKind(const QComboBox* box);

// "N - Description" for each account, the number as the item's data; an
// empty item (0) first when none is chosen yet (current 0 or not listed).
void FillAccountBox(QComboBox* box, const std::vector<AccountChoice>& accounts, int current);
// "N - Name" for each folder, likewise.
void FillFolderBox(QComboBox* box, const std::vector<FolderChoice>& folders, int current);
// The number the box's chosen item stands for; 0 for none.
int ChosenItemNumber(const QComboBox* box);

// "Line 7: " and what is wrong there, as a sentence; what is wrong alone for
// the file as a whole (line 0) or when the reader's words name the line.
QString RefusalText(int line, const QString& problem);

// The help topic of the bank statement windows.
constexpr int kBankImportHelp = 525;
// The window's help button ("BitBtn1", Alt+H); it and F1 anywhere in the
// window open the bank import's topic.
QPushButton* BankHelpButton(QDialog* window);
