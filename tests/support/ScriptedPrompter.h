// A prompter for tests: records every message and answers from a queue of
// expected prompts. A prompt nobody expected fails the test at once.
#pragma once

#include <QString>
#include <deque>
#include <functional>
#include <vector>

#include "core/seams/Prompts.h"

namespace testsupport {

struct SeenPrompt {
    PromptKind kind;
    QString text;
    int buttons;
};

class ScriptedPrompter : public Prompter {
  public:
    ScriptedPrompter();
    // Puts back the prompter it replaced; fails if expectations are left.
    ~ScriptedPrompter() override;

    // The next prompt must have this kind and text (and buttons, when given,
    // with the default button they name: BtnYes | BtnNo | DefaultButton(BtnNo));
    // it is answered with answer.
    void expect(PromptKind kind, const QString& text, int answer = BtnOk, int buttons = 0);
    // Any prompt is accepted and answered with its first button.
    void allowAny() { allowAny_ = true; }
    // Runs at every prompt, before it is answered: to look at what else the
    // program shows at that moment.
    std::function<void(const SeenPrompt&)> whenAsked;

    int ask(PromptKind kind, const QString& text, int buttons) override;

    const std::vector<SeenPrompt>& seen() const { return seen_; }
    bool done() const { return expected_.empty(); }

  private:
    struct Expected {
        PromptKind kind;
        QString text;
        int answer;
        int buttons;
    };
    std::deque<Expected> expected_;
    std::vector<SeenPrompt> seen_;
    bool allowAny_ = false;
    Prompter* replaced_;
};

}  // namespace testsupport
