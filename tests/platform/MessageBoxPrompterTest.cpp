// The prompts as real message boxes: the buttons asked for, and the one that
// Enter presses.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "core/seams/Prompts.h"
#include "gui/platform/MessageBoxPrompter.h"
#include "support/SeamGuards.h"

namespace {

// Shows the prompt in a message box and presses Enter in it; the answer.
int answerWithEnter(int buttons, QStringList* shown) {
    MessageBoxPrompter prompter;
    const testsupport::PrompterGuard inPlace(&prompter);
    QTimer::singleShot(0, [shown] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            ADD_FAILURE() << "no message box shown";
            return;
        }
        for (QAbstractButton* b : box->buttons()) *shown << b->text().remove('&');
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(box, &enter);
    });
    return ShowPrompt(PromptKind::Warning, "Delete it?", buttons);
}

TEST(MessageBoxPrompterTest, EnterPressesTheDefaultButtonNamed) {
    struct Case {
        int buttons;
        int answer;
    } cases[] = {
        {BtnYes | BtnNo, BtnYes},  // the box's own choice
        {BtnYes | BtnNo | DefaultButton(BtnNo), BtnNo},
        {BtnOk | BtnCancel | DefaultButton(BtnCancel), BtnCancel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.buttons);
        QStringList shown;
        EXPECT_EQ(answerWithEnter(c.buttons, &shown), c.answer);
        // The default is no button of its own.
        EXPECT_EQ(shown.size(), 2) << shown.join(", ").toStdString();
    }
}

}  // namespace
