/*
 * Shows a prompt as a modal message box over the active window, titled with the application's
 * display name and given an icon that matches the prompt kind. One table maps the program's button
 * flags to Qt's standard buttons. That table is used three times: to add the buttons, to pick the
 * default button, and to turn the clicked button back into the program's flag.
 */
#include "gui/platform/MessageBoxPrompter.h"

#include <QApplication>
#include <QMessageBox>

int MessageBoxPrompter::ask(PromptKind kind, const QString& text, int buttons) {
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(QApplication::applicationDisplayName());
    box.setText(text);
    switch (kind) {
        case PromptKind::Information:
            box.setIcon(QMessageBox::Information);
            break;
        case PromptKind::Warning:
            box.setIcon(QMessageBox::Warning);
            break;
        case PromptKind::Confirmation:
            box.setIcon(QMessageBox::Question);
            break;
        case PromptKind::Error:
            box.setIcon(QMessageBox::Critical);
            break;
    }
    struct Map {
        int ours;
        QMessageBox::StandardButton qt;
    } map[] = {{BtnOk, QMessageBox::Ok},
               {BtnYes, QMessageBox::Yes},
               {BtnNo, QMessageBox::No},
               {BtnCancel, QMessageBox::Cancel}};
    for (const Map& m : map)
        if (buttons & m.ours) box.addButton(m.qt);
    // When none of the four flags is set, an OK button is still added, so the box always has a
    // button to close it with.
    if ((buttons & (BtnOk | BtnCancel | BtnYes | BtnNo)) == 0) box.addButton(QMessageBox::Ok);
    // The default is set only when its button was actually added, so a default flag without its
    // button flag is ignored.
    for (const Map& m : map)
        if (DefaultButtonOf(buttons) == m.ours && box.button(m.qt) != nullptr)
            box.setDefaultButton(m.qt);
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    for (const Map& m : map)
        if (clicked == box.button(m.qt)) return m.ours;
    // Closed without a button (Escape): the answer that changes nothing.
    if (buttons & BtnCancel) return BtnCancel;
    if (buttons & BtnNo) return BtnNo;
    return BtnOk;
}
