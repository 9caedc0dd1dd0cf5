// TFolderF: defines one folder. It adds a folder under the first free
// number, renames one, gives it another number (its income and expenses
// move along), merges it into another folder, and deletes it with all its
// income and expenses. The record number handed in (FolderRecNo) names the
// folder on entry (0: a new one); the saved one is given back.
#pragma once

#include "gui/ledger/LedgerEntry.h"

class TFolderF : public TLedgerEntry {
    Q_OBJECT
  public:
    explicit TFolderF(DataStore& books, QWidget* parent = nullptr);

    QLabel* Label2;  // "Folder Number:"
    QLabel* Label1;  // "Description:"

  protected:
    DATA4* data() const override;
    void loadEntry() override;
    void newEntry() override;
    int entryNumber() const override;
    void showEntry() override;
    void readEntry() override;
    long holderOf(int n) override;
    bool numberAllowed(int n) override;
    LedgerResult add(int n) override;
    LedgerResult save() override;
    LedgerResult renumber(int n) override;
    LedgerResult merge(long holder, int n, bool* marked) override;
    LedgerResult erase() override;
    QWidget* newEntryField() const override;
    bool confirmDelete() override;
};
