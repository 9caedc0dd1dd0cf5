#include "ledger/PickAccU.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "data/SharedState.h"
#include "data/dbFiles.h"
#include "ledger/LedgerOps.h"
#include "ledger/LedgerWindows.h"

namespace {

constexpr int kColumns = 4;
constexpr int kGridWidth = 336;
constexpr int kRowLimit = 10;  // rows, heading included, that fit without the scroll bar

}  // namespace

TPickAcc::TPickAcc(QWidget* parent) : QDialog(parent) {
    setObjectName("TPickAcc");
    setWindowTitle("Select Account");
    auto* layout = new QVBoxLayout(this);
    StringGrid1 = ledger::MakePickerGrid(this);
    StringGrid1->setColumnCount(kColumns);
    StringGrid1->setRowCount(1);
    StringGrid1->installEventFilter(this);
    layout->addWidget(StringGrid1, 1, Qt::AlignHCenter);
    auto* buttons = new QHBoxLayout;
    BtnSelect = new QPushButton("Select", this);
    BtnSelect->setObjectName("BtnSelect");
    BtnNew = new QPushButton("New", this);
    BtnNew->setObjectName("BtnNew");
    BtnExit = new QPushButton("Exit", this);
    BtnExit->setObjectName("BtnExit");
    for (QPushButton* b : {BtnSelect, BtnNew, BtnExit}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);

    connect(StringGrid1, &QTableWidget::cellClicked, this, &TPickAcc::StringGrid1Click);
    connect(StringGrid1, &QTableWidget::cellDoubleClicked, this, &TPickAcc::StringGrid1DblClick);
    connect(BtnSelect, &QPushButton::clicked, this, &TPickAcc::BtnSelectClick);
    connect(BtnNew, &QPushButton::clicked, this, &TPickAcc::BtnNewClick);
    connect(BtnExit, &QPushButton::clicked, this, &TPickAcc::BtnExitClick);
}

long& TPickAcc::answer() {
    return AccountKindOf(AccountType) == AccountKind::Expense ? ExpAccRecNo : IncAccRecNo;
}

void TPickAcc::FormShow() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const AccountKind kind = AccountKindOf(AccountType);
    ledger::SetUpPickerGrid(
        StringGrid1,
        {"Number", "Description", kind == AccountKind::Expense ? "Deduct" : "Taxable", ""},
        {48, 240, 48, 0}, kGridWidth);
    AccountTable& t = AccountTableOf(kind);
    const AccountRecord& rec = AccountRecOf(kind);
    int filled = 0, current = 0;
    if (t.data != nullptr) {
        d4tagSelect(t.data, t.tag);
        for (int rc = d4top(t.data); rc == 0; rc = d4skip(t.data, 1)) {
            LoadAccountRec(kind);
            const long recNo = d4recNo(t.data);
            ledger::FillPickerRow(StringGrid1, filled,
                                  {QString::number(rec.AccNo), rec.AcDesc, rec.AcDed ? "Yes" : "No",
                                   QString::asprintf("%ld", recNo)});
            if (recNo == answer()) current = filled;
            ++filled;
        }
    }
    ledger::FinishPickerGrid(StringGrid1, filled, current, BtnSelect, kRowLimit);
    QApplication::restoreOverrideCursor();
}

void TPickAcc::FormClose() {
    StringGrid1->clearContents();
    StringGrid1->setColumnCount(kColumns);
    StringGrid1->setRowCount(1);
}

void TPickAcc::SelectAccountRow() {
    long recNo = ledger::PickedRecNo(StringGrid1);
    if (recNo < 0) return;
    answer() = recNo;
    accept();
}

void TPickAcc::StringGrid1Click() {
    StringGrid1->viewport()->update();
}

void TPickAcc::StringGrid1DblClick() {
    SelectAccountRow();
}

void TPickAcc::StringGrid1KeyPress(QChar key) {
    if (key == QChar(13)) SelectAccountRow();
}

void TPickAcc::BtnSelectClick() {
    SelectAccountRow();
}

void TPickAcc::BtnNewClick() {
    answer() = 0;
    accept();
}

void TPickAcc::BtnExitClick() {
    answer() = -1;
    QDialog::reject();
}

void TPickAcc::done(int result) {
    FormClose();
    QDialog::done(result);
}

// Escape and the close box leave the setup loop as Exit does: keeping the
// answer would show the definition window again, with no way out.
void TPickAcc::reject() {
    BtnExitClick();
}

void TPickAcc::closeEvent(QCloseEvent* event) {
    BtnExitClick();
    QDialog::closeEvent(event);
}

void TPickAcc::showEvent(QShowEvent* event) {
    FormShow();
    QDialog::showEvent(event);
}

bool TPickAcc::eventFilter(QObject* watched, QEvent* event) {
    if (watched == StringGrid1 && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            StringGrid1KeyPress(QChar(13));
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
