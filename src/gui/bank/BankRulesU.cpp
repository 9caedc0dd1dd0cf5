/*
 * Edits the bank rules in two dialogs: TBankRules shows a working copy of the memory's rules in a
 * grid, in the order they are tried, and TBankRule edits one rule for it. Add and Edit pass a rule
 * to editRule, which shows TBankRule modally and copies back the rule its OK built. Remove, Up and
 * Down change the copy and redraw it through showRules, naming the row to select. proposeRule has
 * to come before FormShow, or the showing starts from the memory's own list. Only OK writes back:
 * it saves a copy of the memory holding the new list, and replaces the memory only when that save
 * went through.
 */
#include "gui/bank/BankRulesU.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/seams/Prompts.h"
#include "gui/bank/BankChoices.h"
#include "gui/platform/Platform.h"
#include "gui/platform/TaskWindows.h"
#include "gui/records/RecordWindows.h"

namespace {

// Names the widget and hands the same pointer back, so that a widget can be made, named and stored
// in one expression.
template <typename W>
W* Named(W* w, const char* name) {
    w->setObjectName(name);
    return w;
}

// Gives the number and description when preview knows the account for that kind, otherwise the
// bare number, or an empty cell for 0; an unknown account 5 shows as "5".
QString AccountText(const ImportPreview& preview, RecordKind kind, int number) {
    const AccountChoice* a = preview.account(kind, number);
    if (a == nullptr) return number == 0 ? QString() : QString::number(number);
    return QString::number(a->number) + " - " + a->description;
}

// Same form as AccountText, found by a linear search of preview.folders in which the first
// matching number wins.
QString FolderText(const ImportPreview& preview, int number) {
    for (const FolderChoice& f : preview.folders)
        if (f.number == number) return QString::number(f.number) + " - " + f.name;
    return number == 0 ? QString() : QString::number(number);
}

}  // namespace

// ---- One rule ------------------------------------------------------------------

TBankRule::TBankRule(const ImportPreview& preview, QWidget* parent)
    : QDialog(parent), preview_(preview) {
    setObjectName("TBankRule");
    setWindowTitle("Bank Rule");
    ContainsEdit = Named(new QLineEdit(this), "ContainsEdit");
    // Wide enough for thirty '0' digits in the edit's own font.
    ContainsEdit->setMinimumWidth(ContainsEdit->fontMetrics().horizontalAdvance("0") * 30);
    KindBox = Named(new QComboBox(this), "KindBox");
    AccountBox = Named(new QComboBox(this), "AccountBox");
    FolderBox = Named(new QComboBox(this), "FolderBox");
    for (QComboBox* b : {KindBox, AccountBox, FolderBox}) {
        b->setMinimumContentsLength(30);
        DiscardTyping(b);
    }
    TaxBox = Named(new QCheckBox("Includes " + preview.taxName, this), "TaxBox");
    BtnOK = Named(new QPushButton("OK", this), "BtnOK");
    BtnCancel = Named(new QPushButton("Cancel", this), "BtnCancel");
    BitBtn1 = BankHelpButton(this);
    // No button may make itself the default when it takes focus, so Enter in a field does not
    // press one unasked.
    for (QPushButton* b : {BtnOK, BtnCancel, BitBtn1}) b->setAutoDefault(false);
    auto* form = new QFormLayout;
    form->addRow("Description &contains:", ContainsEdit);
    form->addRow("&Kind:", KindBox);
    form->addRow("&Account:", AccountBox);
    form->addRow("&Folder:", FolderBox);
    form->addRow(QString(), TaxBox);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(ButtonRow({BtnOK, BtnCancel}, BitBtn1));
    SetTabOrder({ContainsEdit, KindBox, AccountBox, FolderBox, TaxBox, BtnOK, BtnCancel, BitBtn1});
    // activated fires only for the user's choices and not for setCurrentIndex, so filling KindBox
    // in setRule keeps the rule's account.
    connect(KindBox, QOverload<int>::of(&QComboBox::activated), this, &TBankRule::kindChanged);
    connect(BtnOK, &QPushButton::clicked, this, &TBankRule::BtnOKClick);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// rule_ is set as well as the controls, so rule() gives back the rule unchanged when the dialog is
// cancelled.
void TBankRule::setRule(const BankRule& rule) {
    rule_ = rule;
    ContainsEdit->setText(rule.contains);
    FillKindBox(KindBox, rule.kind);
    FillAccountBox(AccountBox, preview_.accounts(rule.kind), rule.account);
    FillFolderBox(FolderBox, preview_.folders, rule.folder);
    TaxBox->setChecked(rule.taxIncluded);
}

// Accounts are of one kind: another kind offers its own.
void TBankRule::kindChanged() {
    // The account goes back to 0 because the old number belongs to the previous kind's list.
    FillAccountBox(AccountBox, preview_.accounts(ChosenKind(KindBox)), 0);
}

void TBankRule::BtnOKClick() {
    BankRule r;
    // Trimmed, so a description of only spaces counts as empty and is refused below.
    r.contains = ContainsEdit->text().trimmed();
    r.kind = ChosenKind(KindBox);
    r.account = ChosenItemNumber(AccountBox);
    r.folder = ChosenItemNumber(FolderBox);
    r.taxIncluded = TaxBox->isChecked();
    // The checks run in this order and each one stops at its first failure, leaving the dialog
    // open and rule_ unchanged.
    if (r.contains.isEmpty()) {
        ShowPrompt(PromptKind::Information, "Say what the description contains.", BtnOk);
        return;
    }
    if (r.account == 0) {
        ShowPrompt(PromptKind::Information, "Choose the account the rule files under.", BtnOk);
        return;
    }
    // A line without a folder cannot be imported: a rule always gives one.
    if (r.folder == 0) {
        ShowPrompt(PromptKind::Information, "Choose the folder the rule files in.", BtnOk);
        return;
    }
    // rule_ is replaced only after every check has passed.
    rule_ = r;
    accept();
}

// ---- The list ------------------------------------------------------------------

TBankRules::TBankRules(BankMemory* memory, const QString& dataDir, const ImportPreview& preview,
                       QWidget* parent)
    : QDialog(parent), memory_(memory), dataDir_(dataDir), preview_(preview) {
    setObjectName("TBankRules");
    setWindowTitle("Bank Rules");
    // Five columns, matching the five cells that showRules writes per rule.
    RulesGrid = Named(new QTableWidget(0, 5, this), "RulesGrid");
    RulesGrid->setHorizontalHeaderLabels(
        {"Description contains", "Kind", "Account", "Folder", "Includes " + preview.taxName});
    // The grid is read-only; every change goes through TBankRule or the side buttons.
    RulesGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    RulesGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    RulesGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    RulesGrid->verticalHeader()->setVisible(false);
    RulesGrid->horizontalHeader()->setStretchLastSection(true);
    RulesGrid->setMinimumSize(RulesGrid->fontMetrics().horizontalAdvance("0") * 80,
                              RulesGrid->fontMetrics().height() * 12);
    BtnAdd = Named(new QPushButton("&Add...", this), "BtnAdd");
    BtnEdit = Named(new QPushButton("&Edit...", this), "BtnEdit");
    BtnRemove = Named(new QPushButton("&Remove", this), "BtnRemove");
    BtnUp = Named(new QPushButton("&Up", this), "BtnUp");
    BtnDown = Named(new QPushButton("&Down", this), "BtnDown");
    BtnOK = Named(new QPushButton("OK", this), "BtnOK");
    BtnCancel = Named(new QPushButton("Cancel", this), "BtnCancel");
    BitBtn1 = BankHelpButton(this);
    for (QPushButton* b : {BtnAdd, BtnEdit, BtnRemove, BtnUp, BtnDown, BtnOK, BtnCancel, BitBtn1})
        b->setAutoDefault(false);
    auto* side = new QVBoxLayout;
    for (QPushButton* b : {BtnAdd, BtnEdit, BtnRemove, BtnUp, BtnDown}) side->addWidget(b);
    side->addStretch(1);
    auto* body = new QHBoxLayout;
    body->addWidget(RulesGrid, 1);
    body->addLayout(side);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addLayout(ButtonRow({BtnOK, BtnCancel}, BitBtn1));
    SetTabOrder({RulesGrid, BtnAdd, BtnEdit, BtnRemove, BtnUp, BtnDown, BtnOK, BtnCancel, BitBtn1});
    connect(BtnAdd, &QPushButton::clicked, this, &TBankRules::BtnAddClick);
    connect(BtnEdit, &QPushButton::clicked, this, &TBankRules::BtnEditClick);
    // A double click edits the selected row, the same as the Edit button; the cell's row and
    // column from the signal are dropped.
    connect(RulesGrid, &QTableWidget::cellDoubleClicked, this, &TBankRules::BtnEditClick);
    connect(BtnRemove, &QPushButton::clicked, this, &TBankRules::BtnRemoveClick);
    connect(BtnUp, &QPushButton::clicked, this, [this] { moveRule(-1); });
    connect(BtnDown, &QPushButton::clicked, this, [this] { moveRule(1); });
    connect(BtnOK, &QPushButton::clicked, this, &TBankRules::BtnOKClick);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// The memory's rules are copied now with newRule put in front, and proposed_ tells the next
// FormShow to keep this list and select row 0.
void TBankRules::proposeRule(const BankRule& newRule) {
    rules_ = memory_->rules;
    rules_.insert(rules_.begin(), newRule);
    proposed_ = true;
}

void TBankRules::FormShow() {
    // Without a proposal the list is read again from the memory, so edits left unsaved by an
    // earlier showing are dropped.
    if (!proposed_) rules_ = memory_->rules;
    showRules(proposed_ ? 0 : (rules_.empty() ? -1 : 0));
    // Cleared so that the next showing starts from the memory again.
    proposed_ = false;
    RulesGrid->setFocus();
}

// Rebuilds every row; a selected value outside the list, such as -1, clears the selection, and
// Edit and Remove are enabled only when a row is selected.
void TBankRules::showRules(int selected) {
    RulesGrid->setRowCount(int(rules_.size()));
    for (int i = 0; i < int(rules_.size()); ++i) {
        const BankRule& r = rules_[size_t(i)];
        const QString cells[] = {r.contains, KindText(r.kind),
                                 AccountText(preview_, r.kind, r.account),
                                 FolderText(preview_, r.folder), r.taxIncluded ? "Yes" : "No"};
        for (int c = 0; c < 5; ++c) RulesGrid->setItem(i, c, new QTableWidgetItem(cells[c]));
    }
    RulesGrid->resizeColumnsToContents();
    if (selected >= 0 && selected < int(rules_.size()))
        RulesGrid->selectRow(selected);
    else
        RulesGrid->clearSelection();
    const bool any = selected >= 0 && selected < int(rules_.size());
    BtnEdit->setEnabled(any);
    BtnRemove->setEnabled(any);
}

int TBankRules::selectedRule() const {
    const int row = RulesGrid->currentRow();
    // currentRow can stay valid after clearSelection, so a selection is required as well;
    // otherwise the answer is -1.
    return row >= 0 && row < int(rules_.size()) && RulesGrid->selectionModel()->hasSelection() ? row
                                                                                               : -1;
}

bool TBankRules::editRule(BankRule* rule) {
    TBankRule editor(preview_, this);
    editor.setRule(*rule);
    // The rule is written only when the editor was accepted; on cancel it is left as it was.
    if (Platform().showModal(&editor) != QDialog::Accepted) return false;
    *rule = editor.rule();
    return true;
}

void TBankRules::BtnAddClick() {
    BankRule r;
    if (!editRule(&r)) return;
    // A new rule goes to the end, so it is tried after all the others.
    rules_.push_back(r);
    showRules(int(rules_.size()) - 1);
}

void TBankRules::BtnEditClick() {
    const int at = selectedRule();
    if (at < 0) return;
    // The rule is edited in place in rules_, and the grid is redrawn only when the edit was
    // accepted.
    if (editRule(&rules_[size_t(at)])) showRules(at);
}

void TBankRules::BtnRemoveClick() {
    const int at = selectedRule();
    if (at < 0) return;
    rules_.erase(rules_.begin() + at);
    // Selects the row now in the same place, or the new last row: removing row 2 of 3 selects row
    // 1, and removing the only rule gives min(0, -1) = -1, which clears the selection.
    showRules(std::min(at, int(rules_.size()) - 1));
}

void TBankRules::moveRule(int by) {
    const int at = selectedRule();
    const int to = at + by;
    // At the first or last row the move does nothing; for example at = 0 with by = -1 gives to =
    // -1.
    if (at < 0 || to < 0 || to >= int(rules_.size())) return;
    std::swap(rules_[size_t(at)], rules_[size_t(to)]);
    // The selection follows the moved rule to its new place.
    showRules(to);
}

// The memory is replaced only after a successful save; on failure the user is warned and the
// window stays open with the memory untouched.
void TBankRules::BtnOKClick() {
    BankMemory kept = *memory_;
    kept.rules = rules_;
    if (Result saved = SaveBankMemory(dataDir_, kept); !saved) {
        ShowPrompt(PromptKind::Warning, "The rules could not be saved:\n" + saved.message(), BtnOk);
        return;
    }
    *memory_ = kept;
    accept();
}
