// What the income and expense editors share: the date, amount, tax box and
// tax amount, the text, the account and folder lists, the buttons, and the
// whole of showing, saving and deleting a record. Each editor adds its own
// fields, lays the window out, and reads and writes its own record.
#pragma once

#include <QDialog>

#include "core/Result.h"
#include "core/store/DataStore.h"
#include "gui/platform/MaskEdit.h"
#include "gui/platform/TaskWindows.h"

class QCheckBox;
class QComboBox;
class DatePicker;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
struct DATA4;
struct FIELD4;

class TRecordEditor : public QDialog, public RecordHandOver {
    Q_OBJECT
  public:
    DatePicker* DateTimePicker1;
    QCheckBox* CheckBox1;
    QLineEdit* Edit1;
    QComboBox* ComboBox1;  // accounts
    QComboBox* ComboBox2;  // folders
    QPushButton* BtnSave;
    QPushButton* BtnDelete;
    QPushButton* BtnCancel;
    QPushButton* BitBtn1;

    Q_INVOKABLE void FormShow();
    // The folder a new record is filed under; -1 for none.
    void setDefaultFolder(int folder) { defaultFolder_ = folder; }
    // A deleted record stayed marked: the tables want a pack. Cleared by each showing.
    bool packNeeded() const { return packNeeded_; }
    void CheckBox1Click();
    void BtnSaveClick();
    void BtnDeleteClick();
    void BtnCancelClick();
    void BitBtn1Click();
    void RecalcGst();

  protected:
    // What tells the twins apart.
    struct Kind {
        // "Income": the caption, and (as "TIncome") the object name; the
        // messages say "Income Records", "Income Accounts" and "Add another
        // income record?".
        const char* noun;
        int helpContext;
        TableId table;
        const char* alias;       // "GSTINC1"
        const char* amountName;  // object names of the amount, tax amount and its label
        const char* taxName;
        const char* taxLabelName;
    };
    TRecordEditor(DataStore& books, QWidget* parent, const Kind& kind);

    MaskEdit* const amountEdit;
    MaskEdit* const taxEdit;
    QLabel* const taxLabel;
    // The fields' grid, which each editor fills; then the window is laid out
    // with the buttons under it and the tab order given.
    QGridLayout* const grid;
    void finishLayout(std::initializer_list<QWidget*> tabOrder);
    // "Date:" and the like: a label whose shortcut goes to its field.
    QLabel* label(const char* text, QWidget* buddy);

    // The amount or tax field was left: the amount re-laid, the tax
    // recomputed when the amount changed.
    void amountLeft();
    void taxLeft();

    // The table and its open handles; the record number handed in and given back.
    virtual DATA4* data() const = 0;
    virtual DATA4* accounts() const = 0;
    virtual FIELD4* accountNumber() const = 0;
    virtual FIELD4* accountText() const = 0;
    long& handOver() { return handOver_; }
    // The in-memory record: loaded from the current record, or made new
    // with the date, folder and tax flag given; its fields on the screen.
    virtual void loadRecord() = 0;
    virtual void newRecord(double now, int folder, bool includesTax) = 0;
    virtual void showRecord() = 0;
    virtual int recordAccount() const = 0;
    virtual int recordFolder() const = 0;
    virtual double& recordAmount() = 0;
    virtual double recordDate() const = 0;
    // Save's first step: the screen into the record; false when a value
    // does not convert (the user is then told).
    virtual bool readScreen() = 0;
    virtual Result storeRecord() = 0;
    // "Add another": the fields a next record starts without.
    virtual void clearForAnother() = 0;
    // Where the keyboard starts.
    virtual QWidget* firstField() const = 0;

    void showEvent(QShowEvent* event) override;

  private:
    void reopen();
    void focusWhole(QWidget* field);
    bool taxRefused();
    // The lock of filed periods refuses the change (the user has been told).
    bool lockRefuses(double newDate);
    Kind kind_;
    double storedDate_ = 0;  // the shown record's date in the table; 0 for a new record
    int defaultFolder_ = -1;
    bool packNeeded_ = false;

  protected:
    DataStore& books_;  // the books the window works on
};
