// TMultFol: the choice of the folders a report includes, when there are two
// or more. The folders chosen come back in SelectedFolders(), in list
// order; empty when the user cancels or runs with nothing chosen.
#pragma once

#include <QDialog>
#include <QList>

class DataStore;
class QListWidget;
class QPushButton;

class TMultFol : public QDialog {
    Q_OBJECT
  public:
    explicit TMultFol(DataStore& books, QWidget* parent = nullptr);

    // One item a folder: its number right-aligned in four characters,
    // " - ", its name as stored. A click, or Space on the current item,
    // toggles that item.
    QListWidget* ListBox1;
    QPushButton* BtnRun;
    QPushButton* BtnAll;
    QPushButton* BtnCancel;

    // With FOLDER open: the folders not marked deleted, in FolTag order,
    // none selected; SelectedFolders() emptied.
    Q_INVOKABLE void FormShow();
    void BtnRunClick();
    void BtnAllClick();
    void BtnCancelClick();

    // The folders of the last Run since the window was shown, in list order.
    const QList<int>& SelectedFolders() const { return selectedFolders_; }

  protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QList<int> selectedFolders_;

    DataStore& books_;  // the books the window works on
};
