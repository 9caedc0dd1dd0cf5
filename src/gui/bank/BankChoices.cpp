/*
 * Fills and reads the combo boxes the bank statement windows share, and words a reader's refusal
 * for the user. Each item carries its record kind or number as data, so the Chosen functions read
 * the choice back from the data, not from the shown text. Account and folder boxes go through one
 * template, which differs only in the text beside the number. The help button is the same in every
 * bank window and opens one help topic.
 */
#include "gui/bank/BankChoices.h"

#include <QComboBox>
#include <QDialog>
#include <QPushButton>
#include <QShortcut>

#include "gui/platform/Platform.h"

namespace {

// When no choice has the current number, a blank item with data 0 goes first and is selected. For
// example, current 9 with accounts 3 and 5 gives "", "3 - …" and "5 - …" with the blank one
// chosen.
template <typename Choice, typename TextOf>
void fillNumbered(QComboBox* box, const std::vector<Choice>& choices, int current, TextOf textOf) {
    box->clear();
    bool listed = false;
    for (const Choice& c : choices) listed = listed || c.number == current;
    // A row that has none yet shows none rather than the first of the list.
    if (!listed) box->addItem(QString(), 0);
    for (const Choice& c : choices)
        box->addItem(QString::number(c.number) + " - " + textOf(c), c.number);
    // When the current number is not listed, findData(0) finds the blank item. Otherwise it finds
    // the first item with that number.
    box->setCurrentIndex(box->findData(listed ? current : 0));
}

}  // namespace

QString KindText(RecordKind kind) {
    return kind == RecordKind::Income ? QStringLiteral("Income") : QStringLiteral("Expense");
}

void FillKindBox(QComboBox* box, RecordKind current) {
    box->clear();
    for (RecordKind k : {RecordKind::Income, RecordKind::Expense})
        box->addItem(KindText(k), static_cast<int>(k));
    box->setCurrentIndex(box->findData(static_cast<int>(current)));
}

// Any data other than Income's reads as Expense.
RecordKind ChosenKind(const QComboBox* box) {
    return box->currentData().toInt() == static_cast<int>(RecordKind::Income) ? RecordKind::Income
                                                                              : RecordKind::Expense;
}

void FillAccountBox(QComboBox* box, const std::vector<AccountChoice>& accounts, int current) {
    fillNumbered(box, accounts, current, [](const AccountChoice& a) { return a.description; });
}

void FillFolderBox(QComboBox* box, const std::vector<FolderChoice>& folders, int current) {
    fillNumbered(box, folders, current, [](const FolderChoice& f) { return f.name; });
}

// An index of -1 means no item is chosen and gives 0. The blank item also gives 0 through its
// data.
int ChosenItemNumber(const QComboBox* box) {
    return box->currentIndex() < 0 ? 0 : box->currentData().toInt();
}

// The readers word their refusals in two ways: a sentence that names the
// line itself (QIF, OFX), or what is wrong alone (CSV). Both reach the user
// as one sentence that names the line once.
QString RefusalText(int line, const QString& problem) {
    QString text = problem.trimmed();
    const bool namesLine =
        line <= 0 || text.contains("line " + QString::number(line), Qt::CaseInsensitive);
    if (!namesLine) text = "Line " + QString::number(line) + ": " + text;
    if (!text.isEmpty()) text[0] = text[0].toUpper();
    if (!text.endsWith('.')) text += '.';
    return text;
}

QPushButton* BankHelpButton(QDialog* window) {
    auto* help = new QPushButton(QIcon(":/icons/help.svg"), "&Help", window);
    help->setObjectName("BitBtn1");
    QObject::connect(help, &QPushButton::clicked, window,
                     [] { Platform().showHelpTopic(kBankImportHelp); });
    // The shortcut belongs to the window, so F1 pressed in any of its widgets clicks the button
    // and opens the same topic.
    auto* key = new QShortcut(QKeySequence::HelpContents, window);
    QObject::connect(key, &QShortcut::activated, help, &QPushButton::click);
    return help;
}
