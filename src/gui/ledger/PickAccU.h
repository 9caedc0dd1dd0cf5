// TPickAcc: the list of the expense or income accounts (AccountType), from
// which the setup loop and the account detail reports take one account, or
// ask for a new one. The answer goes back in ExpAccRecNo or IncAccRecNo: the
// chosen row's record number, 0 for New, -1 for Exit.
#pragma once

#include <QDialog>

class QPushButton;
class QTableWidget;

class TPickAcc : public QDialog {
    Q_OBJECT
  public:
    explicit TPickAcc(QWidget* parent = nullptr);

    // Row i of the list (1 for the first account) is row i - 1 of the
    // table; the heading row is the table's header. The last column, never
    // shown, holds each row's record number.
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
    long& answer();
    void SelectAccountRow();
};
