// Placeholder until the manual lands.
#include "platform/HelpWindow.h"

// Made on the first call and kept from then on, so every call returns the same window and the
// topic it last showed.
HelpWindow* HelpWindow::instance() {
    static HelpWindow* w = new HelpWindow;
    return w;
}
HelpWindow::HelpWindow(QWidget* parent) : QWidget(parent) {}
void HelpWindow::showTopic(int contextNumber) {
    current_ = contextNumber;
    show();
}
void HelpWindow::showContents() {
    current_ = 0;
    show();
}
int HelpWindow::currentTopic() const { return current_; }
