// Where the task windows show: centred over the main window the first
// time, then where the user last left them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QMainWindow>

#include "gui/platform/TaskWindows.h"

namespace {

TEST(TaskWindowsTest, AWindowShowsCentredFirstAndThenWhereItWasLeft) {
    QMainWindow main;
    main.setGeometry(100, 80, 800, 600);
    main.show();
    auto* dialog = new QDialog(&main);
    dialog->resize(200, 100);
    PlaceTaskWindow(dialog);
    dialog->show();
    QApplication::processEvents();
    // Centred, give or take the rounding of the frames.
    const QPoint off = dialog->frameGeometry().center() - main.frameGeometry().center();
    EXPECT_LE(off.manhattanLength(), 4) << off.x() << "," << off.y();
    // The user moves it and closes it; the next showing is where it was left.
    dialog->move(30, 40);
    const QPoint left = dialog->pos();
    dialog->hide();
    RememberPlace(dialog);
    dialog->move(500, 500);  // as the platform may do between showings
    PlaceTaskWindow(dialog);
    EXPECT_EQ(dialog->pos(), left);
    // Another window has a place of its own.
    QDialog other(&main);
    other.resize(100, 50);
    PlaceTaskWindow(&other);
    EXPECT_NE(other.pos(), left);
}

}  // namespace
