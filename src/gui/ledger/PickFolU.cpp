#include "ledger/PickFolU.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "data/SharedState.h"
#include "data/dbFiles.h"
#include "ledger/LedgerWindows.h"

namespace {

constexpr int kColumns = 3;
constexpr int kGridWidth = 289;
constexpr int kRowLimit = 9;  // rows, heading included, that fit without the scroll bar

}  // namespace

TPickFol::TPickFol(QWidget* parent) : QDialog(parent) {
    setObjectName("TPickFol");
    setWindowTitle("PickFol");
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

    connect(StringGrid1, &QTableWidget::cellClicked, this, &TPickFol::StringGrid1Click);
    connect(StringGrid1, &QTableWidget::cellDoubleClicked, this, &TPickFol::StringGrid1DblClick);
    connect(BtnSelect, &QPushButton::clicked, this, &TPickFol::BtnSelectClick);
    connect(BtnNew, &QPushButton::clicked, this, &TPickFol::BtnNewClick);
    connect(BtnExit, &QPushButton::clicked, this, &TPickFol::BtnExitClick);
}

void TPickFol::FormShow() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ledger::SetUpPickerGrid(StringGrid1, {"Number", "Description", ""}, {48, 240, 0}, kGridWidth);
    int filled = 0;
    if (FOLDER.data != nullptr) {
        d4tagSelect(FOLDER.data, FOLDER.FolTag);
        for (int rc = d4top(FOLDER.data); rc == 0; rc = d4skip(FOLDER.data, 1)) {
            if (d4deleted(FOLDER.data)) continue;
            LoadFolderRec();
            ledger::FillPickerRow(StringGrid1, filled,
                                  {QString::number(FolderRec.FolNo), FolderRec.FolName,
                                   QString::asprintf("%ld", d4recNo(FOLDER.data))});
            ++filled;
        }
    }
    // The list always starts on the first folder.
    ledger::FinishPickerGrid(StringGrid1, filled, 0, BtnSelect, kRowLimit);
    QApplication::restoreOverrideCursor();
}

void TPickFol::FormClose() {
    StringGrid1->clearContents();
    StringGrid1->setColumnCount(kColumns);
    StringGrid1->setRowCount(1);
}

void TPickFol::selectRow() {
    long recNo = ledger::PickedRecNo(StringGrid1);
    if (recNo < 0) return;
    FolderRecNo = recNo;
    accept();
}

void TPickFol::StringGrid1Click() {
    StringGrid1->viewport()->update();
}

void TPickFol::StringGrid1DblClick() {
    selectRow();
}

void TPickFol::StringGrid1KeyPress(QChar key) {
    if (key == QChar(13)) selectRow();
}

void TPickFol::BtnSelectClick() {
    selectRow();
}

void TPickFol::BtnNewClick() {
    FolderRecNo = 0;
    accept();
}

void TPickFol::BtnExitClick() {
    FolderRecNo = -1;
    QDialog::reject();
}

void TPickFol::done(int result) {
    FormClose();
    QDialog::done(result);
}

// Escape and the close box leave the setup loop as Exit does: keeping the
// answer would show the definition window again, with no way out.
void TPickFol::reject() {
    BtnExitClick();
}

void TPickFol::closeEvent(QCloseEvent* event) {
    BtnExitClick();
    QDialog::closeEvent(event);
}

void TPickFol::showEvent(QShowEvent* event) {
    FormShow();
    QDialog::showEvent(event);
}

bool TPickFol::eventFilter(QObject* watched, QEvent* event) {
    if (watched == StringGrid1 && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            StringGrid1KeyPress(QChar(13));
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
