#include "records/PickExpU.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include "data/AppLocale.h"
#include "data/DbUtil.h"
#include "data/SharedState.h"
#include "data/dbFiles.h"
#include "platform/QtDates.h"

TPickExp::TPickExp(QWidget* parent) : TRecordBrowser(parent, "TPickExp", "Select Expense") {
    BtnSelect = new QPushButton("Select", this);
    BtnSelect->setObjectName("BtnSelect");
    BtnNew = new QPushButton("New", this);
    BtnNew->setObjectName("BtnNew");
    BtnExit = new QPushButton("Exit", this);
    BtnExit->setObjectName("BtnExit");
    for (QPushButton* b : {BtnSelect, BtnNew, BtnExit}) b->setAutoDefault(false);

    auto* gridRow = new QHBoxLayout;
    gridRow->setSpacing(0);
    gridRow->addWidget(StringGrid1);
    gridRow->addWidget(ScrollBar1, 0, Qt::AlignTop);
    gridRow->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BtnSelect);
    buttons->addWidget(BtnNew);
    buttons->addWidget(BtnExit);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(gridRow);
    layout->addLayout(buttons);
    layout->addStretch(1);
    setTabOrder(StringGrid1, BtnSelect);
    setTabOrder(BtnSelect, BtnNew);
    setTabOrder(BtnNew, BtnExit);
    setTabOrder(BtnExit, ScrollBar1);

    connect(BtnSelect, &QPushButton::clicked, this, &TPickExp::BtnSelectClick);
    connect(BtnNew, &QPushButton::clicked, this, &TPickExp::BtnNewClick);
    connect(BtnExit, &QPushButton::clicked, this, &TPickExp::BtnExitClick);
}

void TPickExp::showEvent(QShowEvent* event) {
    FormShow();
    TRecordBrowser::showEvent(event);
}

void TPickExp::FormShow() {
    build({{64, "Date"},
           {32, "Acc#"},
           {32, "Fol#"},
           {64, "Check#"},
           {72, "Amount"},
           {240, "Paid To"},
           {0, ""}},
          GSTEXP1.data, GSTEXP1.FolNo, GSTEXP1.Archive, BtnSelect);
}

long& TPickExp::handOver() {
    return ExpenseRecNo;
}

void TPickExp::fillRow(int row, long recNo) {
    d4go(GSTEXP1.data, recNo);
    LoadExpenseRec();
    const ExpenseRecord& r = ExpenseRec;
    setCell(row, 0, DayToQDate(r.ExpDate).toString(AppLocale().shortDateFormat));
    setCell(row, 1, QString::number(r.AccNo));
    setCell(row, 2, QString::number(r.FolNo));
    setCell(row, 3, QString::number(r.CheckNo));
    setCell(row, 4, FormatNumber("%12.2n", r.Amount), true);
    setCell(row, 5, r.PayTo);
    setCell(row, 6, QString::number(recNo));
}

void TPickExp::BtnSelectClick() {
    SelectRow();
}

void TPickExp::BtnNewClick() {
    finish(0);
}

void TPickExp::BtnExitClick() {
    finish(-1);
}
