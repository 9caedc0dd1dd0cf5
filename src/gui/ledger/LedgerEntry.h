// What the account and folder definition windows share: the number and
// description fields, the buttons, and the whole of a save (add, same
// number, renumber or merge, with their questions) and of a delete. Each
// window adds its own fields and texts and calls its own ledger changes.
#pragma once

#include <QDialog>

#include "core/ledger/LedgerOps.h"
#include "gui/platform/TaskWindows.h"

class DataStore;
class MaskEdit;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;

class TLedgerEntry : public QDialog, public RecordHandOver {
    Q_OBJECT
  public:
    MaskEdit* MaskEdit1;  // the number
    QLineEdit* Edit1;     // the description or name
    QPushButton* BtnSave;
    QPushButton* BtnDelete;
    QPushButton* BtnCancel;
    QPushButton* BitBtn1;

    // The texts that tell the twins apart.
    struct Texts {
        const char* objectName;  // "TAccount"
        const char* caption;     // "Account Definition"
        int helpContext;
        const char* entry;         // "account", as in "Add another account?" and, capitalised,
                                   // "Account Number must be greater than zero."
        const char* renumberHead;  // up to the old number of the renumber question
        const char* moved;         // " will be moved to account number "
        const char* mergeHead;     // " all expenses in account "
        const char* mergedInto;    // " will be merged into account "
        const char* deleteWarning;
        bool zeroRefusedOnLeaving;  // a number below 1 is refused as the field is left
    };

    Q_INVOKABLE void FormShow();
    void MaskEdit1Exit();
    void BtnSaveClick();
    void BtnDeleteClick();
    void BtnCancelClick();
    void BitBtn1Click();
    // A merge or delete left records marked deleted: the tables want a pack.
    // Cleared by each showing.
    bool packNeeded() const { return packNeeded_; }

  protected:
    TLedgerEntry(DataStore& books, QWidget* parent, const Texts& texts);
    // The texts from now on (an account window serves both kinds).
    void setTexts(const Texts& texts) { texts_ = texts; }

    // The grid the windows lay their fields out in: the number in row 0 and
    // the description in row 1 (labels given); rows from 2 on are the
    // window's own (ownFields, top to bottom), then the buttons. Tab visits
    // them in that order.
    QGridLayout* const grid;
    void layOut(QLabel* numberLabel, QLabel* textLabel, int buttonRow,
                std::initializer_list<QWidget*> ownFields = {});
    void showNumber(int number);

    // Before each showing (the kind of account, say).
    virtual void prepare() {}
    // The table; the record number handed in and given back.
    virtual DATA4* data() const = 0;
    long& recNo() { return handOver_; }
    // The in-memory record: loaded from the current record, or made new; its
    // number, and its number and text set from the screen.
    virtual void loadEntry() = 0;
    virtual void newEntry() = 0;
    virtual int entryNumber() const = 0;
    virtual void showEntry() = 0;
    // The screen's text and flags into the record (the number goes to add).
    virtual void readEntry() = 0;
    // The record number of the other entry that holds n; 0 when n is free.
    virtual long holderOf(int n) = 0;
    // Whether n may be saved; false when the user was told it may not.
    virtual bool numberAllowed(int n) = 0;
    // The ledger changes.
    virtual LedgerResult add(int n) = 0;
    virtual LedgerResult save() = 0;
    virtual LedgerResult renumber(int n) = 0;
    virtual LedgerResult merge(long holder, int n, bool* marked) = 0;
    virtual LedgerResult erase() = 0;
    // After the entry was written under number n (added, saved, renumbered
    // from `from`, or merged into n), and after it was deleted (n 0): what
    // the entry keeps outside its table follows. Nothing by default.
    virtual void entryWritten(int /*from*/, int /*n*/) {}
    // Where the keyboard starts on a new entry.
    virtual QWidget* newEntryField() const = 0;
    // Asks whether to delete the entry: true for Yes. The warning of the
    // texts, Yes or No.
    virtual bool confirmDelete();
    const Texts& texts() const { return texts_; }

    // Later, so that the focus is not taken back while it is still moving away.
    void focusLater(QWidget* widget);

    int loadedNo() const { return loadedNo_; }

    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // "Account" or "Folder".
    QString entryWord() const;
    Texts texts_;
    int loadedNo_ = 0;  // the entry's number when the window was shown
    bool windowLeft_ = false;
    bool packNeeded_ = false;

  protected:
    DataStore& books_;  // the books the window works on
};
