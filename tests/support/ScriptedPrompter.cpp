/*
 * Installs itself as the current prompter and puts back the one it replaced when it goes. Each ask
 * is recorded and handed to whenAsked, then matched in order against the queue of expectations;
 * any expectation still queued at destruction fails the test.
 */
#include "ScriptedPrompter.h"

#include <gtest/gtest.h>

namespace testsupport {

ScriptedPrompter::ScriptedPrompter() : replaced_(CurrentPrompter()) {
    SetPrompter(this);
}

ScriptedPrompter::~ScriptedPrompter() {
    SetPrompter(replaced_);
    for (const Expected& e : expected_)
        ADD_FAILURE() << "expected prompt never shown: " << e.text.toStdString();
}

void ScriptedPrompter::expect(PromptKind kind, const QString& text, int answer, int buttons) {
    expected_.push_back({kind, text, answer, buttons});
}

int ScriptedPrompter::ask(PromptKind kind, const QString& text, int buttons) {
    seen_.push_back({kind, text, buttons});
    if (whenAsked) whenAsked(seen_.back());
    if (expected_.empty()) {
        if (!allowAny_)
            ADD_FAILURE() << "unexpected prompt (" << PromptKindName(kind)
                          << "): " << text.toStdString();
        // With nothing expected, the answer is the first of Ok, Yes, No, Cancel whose bit is in
        // buttons, or Ok when none is; for example BtnYes | BtnNo answers BtnYes.
        for (int b : {BtnOk, BtnYes, BtnNo, BtnCancel})
            if (buttons & b) return b;
        return BtnOk;
    }
    Expected e = expected_.front();
    expected_.pop_front();
    EXPECT_EQ(PromptKindName(kind), std::string(PromptKindName(e.kind))) << text.toStdString();
    EXPECT_EQ(text.toStdString(), e.text.toStdString());
    if (e.buttons != 0) EXPECT_EQ(buttons, e.buttons) << text.toStdString();
    return e.answer;
}

}  // namespace testsupport
