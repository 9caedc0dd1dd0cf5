// TPmtImport: turns the payments of the invoicing program's payment table
// (gstpmt.dbf) dated in a range into income records of one account and
// folder, replacing the earlier imports of that range. The main window opens
// GSTINC1, FOLDER and ACCI before showing it, closes them afterwards and
// packs the tables when the import marked records deleted.
#pragma once

#include <QDialog>
#include <QString>

class DataStore;
class QComboBox;
class DatePicker;
class QLineEdit;
class QPushButton;

class TPmtImport : public QDialog {
    Q_OBJECT
  public:
    explicit TPmtImport(DataStore& books, QWidget* parent = nullptr);

    QPushButton* BtnBrowse;
    QLineEdit* Edit1;      // the payment table's path, for information
    QComboBox* ComboBox1;  // income accounts
    QComboBox* ComboBox2;  // folders
    QPushButton* BtnImport;
    QPushButton* BtnCancel;
    QPushButton* BitBtn1;
    DatePicker* DateTimePicker1;
    DatePicker* DateTimePicker2;

    // The chosen payment table: a bare file name when it lies in the current
    // directory, spelled as on disk; empty when none is chosen.
    QString PaymentFilePath;

    // The import marked earlier imports deleted: the tables want a pack.
    // Cleared by each showing.
    bool packNeeded() const { return packNeeded_; }

    Q_INVOKABLE void FormShow();
    void BtnBrowseClick();
    void BtnImportClick();
    void BtnCancelClick();
    void BitBtn1Click();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    bool packNeeded_ = false;

    DataStore& books_;  // the books the window works on
};
