#include "records/PickIncU.h"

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

TPickInc::TPickInc(QWidget* parent) : TRecordBrowser(parent, "TPickInc", "Select Item") {
    Button1 = new QPushButton("Select", this);
    Button1->setObjectName("Button1");
    Button2 = new QPushButton("New", this);
    Button2->setObjectName("Button2");
    Button3 = new QPushButton("Exit", this);
    Button3->setObjectName("Button3");
    for (QPushButton* b : {Button1, Button2, Button3}) b->setAutoDefault(false);

    auto* gridRow = new QHBoxLayout;
    gridRow->setSpacing(0);
    gridRow->addWidget(StringGrid1);
    gridRow->addWidget(ScrollBar1, 0, Qt::AlignTop);
    gridRow->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    buttons->addWidget(Button3);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(gridRow);
    layout->addLayout(buttons);
    layout->addStretch(1);
    setTabOrder(StringGrid1, Button1);
    setTabOrder(Button1, Button2);
    setTabOrder(Button2, Button3);
    setTabOrder(Button3, ScrollBar1);

    connect(Button1, &QPushButton::clicked, this, &TPickInc::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TPickInc::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TPickInc::Button3Click);
    connect(StringGrid1, &QTableWidget::cellClicked, this, &TPickInc::StringGrid1Click);
}

void TPickInc::showEvent(QShowEvent* event) {
    FormShow();
    TRecordBrowser::showEvent(event);
}

void TPickInc::FormShow() {
    build(
        {{64, "Date"}, {32, "Acc#"}, {48, "Folder"}, {96, "Amount"}, {240, "Description"}, {0, ""}},
        GSTINC1.data, GSTINC1.FolNo, GSTINC1.Archive, Button1);
}

long& TPickInc::handOver() {
    return IncomeRecNo;
}

void TPickInc::fillRow(int row, long recNo) {
    d4go(GSTINC1.data, recNo);
    LoadIncomeRec();
    const IncomeRecord& r = IncomeRec;
    setCell(row, 0, DayToQDate(r.IncDate).toString(AppLocale().shortDateFormat));
    setCell(row, 1, QString::number(r.IncAcc));
    setCell(row, 2, QString::number(r.FolNo));
    setCell(row, 3, FormatNumber("%12.2n", r.IncAmt), true);
    setCell(row, 4, r.IncDesc);
    setCell(row, 5, QString::number(recNo));
}

void TPickInc::Button1Click() {
    SelectRow();
}

void TPickInc::Button2Click() {
    finish(0);
}

void TPickInc::Button3Click() {
    finish(-1);
}

void TPickInc::StringGrid1Click() {
    StringGrid1->viewport()->update();
}
