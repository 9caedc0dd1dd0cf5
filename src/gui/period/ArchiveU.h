// TArchive: marks the income and expense records of a date range archived
// (ArchiveMode true), which takes them out of the record browsers, or clears
// the mark (ArchiveMode false), as it is told when shown. It opens and closes
// the tables itself.
#pragma once

#include <QDialog>

class DataStore;
class DatePicker;
class QLabel;
class QPushButton;

class TArchive : public QDialog {
    Q_OBJECT
  public:
    explicit TArchive(DataStore& books, QWidget* parent = nullptr);

    QLabel* Label1;
    DatePicker* DateTimePicker1;  // From
    QLabel* Label2;
    DatePicker* DateTimePicker2;  // Through
    QPushButton* BtnOK;
    QPushButton* BtnCancel;
    QPushButton* BitBtn1;

    // Shows the window modally to archive (archiveMode true) or de-archive.
    void showFor(bool archiveMode);
    // The mode of the next showing.
    void setArchiveMode(bool archiveMode) { ArchiveMode = archiveMode; }

    Q_INVOKABLE void FormShow();
    void BtnOKClick();
    void BtnCancelClick();
    void BitBtn1Click();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    bool ArchiveMode = true;

    DataStore& books_;  // the books the window works on
};
