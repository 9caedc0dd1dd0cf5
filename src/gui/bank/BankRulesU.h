// TBankRules: the user's rules that file a bank statement's lines ("the
// description contains ... → this account and folder"), in the order they
// are tried: the first rule that matches a line files it. The window works
// on a copy; OK keeps the list with the books, Cancel drops the changes.
// TBankRule edits one rule.
#pragma once

#include <QDialog>
#include <QString>
#include <vector>

#include "core/bank/BankImport.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTableWidget;

class TBankRule : public QDialog {
    Q_OBJECT
  public:
    // The accounts and folders to choose from; preview must outlive the window.
    TBankRule(const ImportPreview& preview, QWidget* parent = nullptr);

    QLineEdit* ContainsEdit;
    QComboBox* KindBox;
    QComboBox* AccountBox;
    QComboBox* FolderBox;
    QCheckBox* TaxBox;
    QPushButton* BtnOK;
    QPushButton* BtnCancel;
    QPushButton* BitBtn1;  // help

    // Shows rule in the controls; rule() gives back what they hold.
    void setRule(const BankRule& rule);
    BankRule rule() const { return rule_; }
    void BtnOKClick();

  private:
    void kindChanged();

    const ImportPreview& preview_;
    BankRule rule_;
};

class TBankRules : public QDialog {
    Q_OBJECT
  public:
    // Edits memory's rules, saved in dataDir at OK; the accounts and folders
    // of preview to choose from. All must outlive the showing.
    TBankRules(BankMemory* memory, const QString& dataDir, const ImportPreview& preview,
               QWidget* parent = nullptr);

    QTableWidget* RulesGrid;
    QPushButton* BtnAdd;
    QPushButton* BtnEdit;
    QPushButton* BtnRemove;
    QPushButton* BtnUp;
    QPushButton* BtnDown;
    QPushButton* BtnOK;
    QPushButton* BtnCancel;
    QPushButton* BitBtn1;  // help

    // Starts the showing with the memory's rules and newRule put first (the
    // first rule that matches wins) and selected, for the user to confirm.
    void proposeRule(const BankRule& newRule);
    const std::vector<BankRule>& rules() const { return rules_; }

    Q_INVOKABLE void FormShow();
    void BtnAddClick();
    void BtnEditClick();
    void BtnRemoveClick();
    void moveRule(int by);
    void BtnOKClick();

  private:
    void showRules(int selected);
    int selectedRule() const;
    // Shows the rule editor on rule; false when it was cancelled.
    bool editRule(BankRule* rule);

    BankMemory* memory_;
    QString dataDir_;
    const ImportPreview& preview_;
    std::vector<BankRule> rules_;
    bool proposed_ = false;
};
