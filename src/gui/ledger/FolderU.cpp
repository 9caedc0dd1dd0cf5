#include "ledger/FolderU.h"

#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "data/DbUtil.h"
#include "data/Prompts.h"
#include "data/SharedState.h"
#include "data/dbFiles.h"
#include "ledger/LedgerOps.h"
#include "ledger/LedgerWindows.h"
#include "platform/MaskEdit.h"
#include "platform/Platform.h"

TFolderF::TFolderF(QWidget* parent) : QDialog(parent) {
    setObjectName("TFolderF");
    setWindowTitle("Folder Definition");
    auto* grid = new QGridLayout(this);
    Label2 = new QLabel("Folder Number:", this);
    Label2->setObjectName("Label2");
    Label2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    MaskEdit1 = new MaskEdit("!9999;1;_", this);
    MaskEdit1->setObjectName("MaskEdit1");
    MaskEdit1->setFixedWidth(60);
    MaskEdit1->installEventFilter(this);
    Label1 = new QLabel("Description:", this);
    Label1->setObjectName("Label1");
    Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName("Edit1");
    Edit1->setMaxLength(30);
    Edit1->setMinimumWidth(240);
    Label2->setBuddy(MaskEdit1);
    Label1->setBuddy(Edit1);
    grid->addWidget(Label2, 0, 0);
    grid->addWidget(MaskEdit1, 0, 1, Qt::AlignLeft);
    grid->addWidget(Label1, 1, 0);
    grid->addWidget(Edit1, 1, 1);

    BtnSave = new QPushButton("Save", this);
    BtnSave->setObjectName("BtnSave");
    BtnDelete = new QPushButton("Delete", this);
    BtnDelete->setObjectName("BtnDelete");
    BtnCancel = new QPushButton("Cancel", this);
    BtnCancel->setObjectName("BtnCancel");
    BitBtn1 = ledger::MakeHelpButton(this);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {BtnSave, BtnDelete, BtnCancel, BitBtn1}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    grid->addLayout(buttons, 2, 0, 1, 2);

    connect(MaskEdit1, &MaskEdit::editingLeft, this, &TFolderF::MaskEdit1Exit);
    connect(BtnSave, &QPushButton::clicked, this, &TFolderF::BtnSaveClick);
    connect(BtnDelete, &QPushButton::clicked, this, &TFolderF::BtnDeleteClick);
    connect(BtnCancel, &QPushButton::clicked, this, &TFolderF::BtnCancelClick);
    connect(BitBtn1, &QPushButton::clicked, this, &TFolderF::BitBtn1Click);
}

// Later, so that the focus is not taken back while it is still moving away.
void TFolderF::focusLater(QWidget* widget) {
    QTimer::singleShot(0, widget, [widget] { widget->setFocus(); });
}

void TFolderF::FormShow() {
    windowLeft_ = false;
    const bool existing = FolderRecNo != 0;
    if (existing) {
        d4go(FOLDER.data, FolderRecNo);
        LoadFolderRec();
        BtnDelete->show();
    } else {
        FolderRec.FolNo = FirstFreeFolderNumber();
        FolderRec.FolName.clear();
        BtnDelete->hide();
    }
    loadedNo_ = FolderRec.FolNo;
    MaskEdit1->setText(QString::number(FolderRec.FolNo));
    Edit1->setText(FolderRec.FolName.trimmed());
    // A new folder always takes the first free number.
    MaskEdit1->setEnabled(existing);
    if (existing)
        MaskEdit1->setFocus();
    else
        Edit1->setFocus();
}

void TFolderF::MaskEdit1Exit() {
    // Switching to another program or closing the window is no leaving of the field.
    if (windowLeft_) {
        windowLeft_ = false;
        return;
    }
    int n = 0;
    if (!ledger::WholeNumber(MaskEdit1->text(), &n)) return;
    MaskEdit1->setText(PadNumber(n, 4));
}

void TFolderF::BtnSaveClick() {
    FolderRec.FolName = Edit1->text().trimmed();
    int n = 0;
    if (!ledger::WholeNumber(MaskEdit1->text(), &n)) return;
    const QString typed = MaskEdit1->text().trimmed();

    LedgerResult result = LedgerResult::Done;
    if (FolderRecNo == 0) {
        result = AddFolder();
    } else if (n < 1) {
        // A folder numbered 0 or below would be handed out again as the first free number.
        ShowPrompt(PromptKind::Information, "Folder Number must be greater than zero.", BtnOk);
        focusLater(MaskEdit1);
        return;
    } else if (n == loadedNo_) {
        result = SaveFolder(FolderRecNo);
    } else {
        const QString old = QString::number(loadedNo_);
        const long holder = FolderNumberHolder(n);
        if (holder == 0) {
            QString text =
                "FOLDER NUMBER CHANGED!\n\nIf you continue, all income and expenses in folder " +
                old + " will be assigned to folder number " + typed + " AND Folder Number " + old +
                " will no longer exist.";
            if (ShowPrompt(PromptKind::Information, text, BtnOk | ::BtnCancel) != BtnOk) return;
            result = RenumberFolder(FolderRecNo, loadedNo_, n);
        } else {
            QString text = "FOLDER NUMBER " + typed + " ALREADY EXISTS." + "\n" + "\n" +
                           "If you continue," + " all income and expenses in folder " + old +
                           " will be merged into folder number " + typed +
                           " which will be renamed to " + Edit1->text().trimmed();
            if (ShowPrompt(PromptKind::Information, text, BtnOk | ::BtnCancel) != BtnOk) return;
            bool marked = false;
            result = MergeFolder(FolderRecNo, holder, loadedNo_, n, &marked);
            if (marked) PackNeeded = true;
        }
    }
    if (!ledger::Completed(result, "The folder")) return;
    if (FolderRecNo == 0 &&
        ShowPrompt(PromptKind::Confirmation, "Add another folder?", BtnYes | BtnNo) == BtnYes) {
        FolderRec.FolNo = FirstFreeFolderNumber();
        FolderRec.FolName.clear();
        MaskEdit1->setText(QString::number(FolderRec.FolNo));
        Edit1->clear();
        Edit1->setFocus();
        return;
    }
    FolderRecNo = d4recNo(FOLDER.data);
    d4refresh(FOLDER.data);
    accept();
}

void TFolderF::BtnDeleteClick() {
    if (ShowPrompt(PromptKind::Warning,
                   "WARNING: All income and expenses assigned to this folder will be deleted.\n\n"
                   "ARE YOU SURE YOU WANT TO DELETE THIS FOLDER?",
                   BtnYes | BtnNo) != BtnYes)
        return;
    PackNeeded = true;
    if (!ledger::Completed(DeleteFolder(FolderRecNo, loadedNo_), "The deletion of the folder"))
        return;
    FolderRecNo = 0;
    accept();
}

void TFolderF::BtnCancelClick() {
    reject();
}

void TFolderF::BitBtn1Click() {
    Platform().showHelpTopic(570);
}

void TFolderF::showEvent(QShowEvent* event) {
    FormShow();
    QDialog::showEvent(event);
}

bool TFolderF::eventFilter(QObject* watched, QEvent* event) {
    if (watched == MaskEdit1 && event->type() == QEvent::FocusOut)
        windowLeft_ = static_cast<QFocusEvent*>(event)->reason() == Qt::ActiveWindowFocusReason;
    return QDialog::eventFilter(watched, event);
}
