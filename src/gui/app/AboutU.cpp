/*
 * Builds the About dialog: a logo, one line of text and an OK button that accepts. Its caption and
 * whether OK shows are set afresh at each showing, from pointers the owner keeps, so the same
 * dialog serves both as the splash and as the About box.
 */
#include "gui/app/AboutU.h"

#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

// Only the pointers are kept, so the version string and the flag must live as long as the dialog
// does.
TAboutForm::TAboutForm(QWidget* parent, const QString* versionText, const bool* splashMode)
    : QDialog(parent), versionText_(versionText), splashMode_(splashMode) {
    setObjectName("TAboutForm");
    setWindowTitle("About");
    // No window buttons: the splash closes itself and the about box through OK.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* layout = new QVBoxLayout(this);
    // Room around the picture and the text, in the font's measure.
    const int room = fontMetrics().height();
    layout->setContentsMargins(2 * room, room, 2 * room, room);
    layout->setSpacing(room);
    auto* logo = new QLabel(this);
    logo->setObjectName("Image1");
    logo->setPixmap(QIcon(":/icons/logo.svg").pixmap(160, 160));
    logo->setFixedSize(160, 160);
    layout->addWidget(logo, 0, Qt::AlignHCenter);
    auto* text = new QLabel(this);
    text->setObjectName("Label1");
    text->setAlignment(Qt::AlignCenter);
    text->setText("A cash book for a small business that accounts for GST or VAT.");
    text->setWordWrap(true);
    layout->addWidget(text);
    Button1 = new QPushButton("OK", this);
    Button1->setObjectName("Button1");
    Button1->setMinimumWidth(6 * room);
    layout->addWidget(Button1, 0, Qt::AlignHCenter);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    // The width is at least 380 pixels, or 30 average characters when the font is larger.
    setFixedWidth(std::max(380, 30 * fontMetrics().averageCharWidth()));
}

void TAboutForm::FormShow() {
    setWindowTitle("About Tallywick " + *versionText_);
    // In splash mode the OK button is hidden; the splash is closed by its owner.
    Button1->setVisible(!*splashMode_);
}

void TAboutForm::showEvent(QShowEvent* event) {
    // FormShow runs before the base showEvent, so the caption and the button are already right
    // when the window appears.
    FormShow();
    QDialog::showEvent(event);
}
