// TPickFol: the list of the folders, from which the folder setup loop takes
// one folder or asks for a new one. The answer goes back in FolderRecNo: the
// chosen row's record number, 0 for New, -1 for Exit.
#pragma once

#include <QDialog>

class QPushButton;
class QTableWidget;

class TPickFol : public QDialog {
    Q_OBJECT
  public:
    explicit TPickFol(QWidget* parent = nullptr);

    // Rows as in TPickAcc: row i of the list is row i - 1 of the table, and
    // the hidden last column holds the record number.
    QTableWidget* StringGrid1;
    QPushButton* BtnSelect;
    QPushButton* BtnNew;
    QPushButton* BtnExit;

    Q_INVOKABLE void FormShow();
    void FormClose();
    void StringGrid1Click();
    void StringGrid1DblClick();
    void StringGrid1KeyPress(QChar key);
    void BtnSelectClick();
    void BtnNewClick();
    void BtnExitClick();

  public slots:
    void done(int result) override;
    void reject() override;

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void selectRow();
};
