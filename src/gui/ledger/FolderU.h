// TFolderF: defines one folder. It adds a folder under the first free
// number, renames one, gives it another number (its income and expenses
// move along), merges it into another folder, and deletes it with all its
// income and expenses. FolderRecNo names the folder on entry (0: a new one)
// and the saved one on exit.
#pragma once

#include <QDialog>

class MaskEdit;
class QLabel;
class QLineEdit;
class QPushButton;

class TFolderF : public QDialog {
    Q_OBJECT
  public:
    explicit TFolderF(QWidget* parent = nullptr);

    QLabel* Label2;  // "Folder Number:"
    MaskEdit* MaskEdit1;
    QLabel* Label1;
    QLineEdit* Edit1;
    QPushButton* BtnSave;
    QPushButton* BtnDelete;
    QPushButton* BtnCancel;
    QPushButton* BitBtn1;

    Q_INVOKABLE void FormShow();
    void MaskEdit1Exit();
    void BtnSaveClick();
    void BtnDeleteClick();
    void BtnCancelClick();
    void BitBtn1Click();

  protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void focusLater(QWidget* widget);

    int loadedNo_ = 0;  // the folder's number when the window was shown
    bool windowLeft_ = false;
};
