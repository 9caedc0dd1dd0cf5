// TPickFol: the list of the folders, from which the folder setup loop takes
// one folder or asks for a new one. The answer is given back (FolderRecNo); the
// list always starts on the first folder.
#pragma once

#include "gui/ledger/LedgerPicker.h"

class DataStore;
class TPickFol : public TLedgerPicker {
    Q_OBJECT
  public:
    explicit TPickFol(DataStore& books, QWidget* parent = nullptr);

  protected:
    GridLayout gridLayout() const override;
    int fillRows(int* current) override;

  private:
    DataStore& books_;  // the books the window works on
};
