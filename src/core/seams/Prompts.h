// The one way the program puts a message in front of the user. The desktop
// program installs a prompter that shows a message box; the command-line
// tool one that writes to standard error; tests a scripted one that checks
// each text and answers from a queue.
#pragma once

#include <QString>

enum class PromptKind { Information, Warning, Confirmation, Error };

// Buttons, combined with |; ShowPrompt returns the one pressed.
enum PromptButton : int {
    BtnOk = 1,
    BtnCancel = 2,
    BtnYes = 4,
    BtnNo = 8,
};

// Added to the buttons, names the one that Enter presses, where that must
// not be the box's own choice (Yes or OK): a question whose Yes destroys
// records defaults to No. ShowPrompt(kind, text, BtnYes | BtnNo | DefaultButton(BtnNo)).
// A prompter that cannot mark a default may ignore it: the button bits stay
// as they were.
constexpr int DefaultButton(PromptButton button) {
    return static_cast<int>(button) << 8;
}
// The default button named in buttons, or 0 when none is.
constexpr int DefaultButtonOf(int buttons) {
    return (buttons >> 8) & 0xff;
}

class Prompter {
  public:
    virtual ~Prompter() = default;
    virtual int ask(PromptKind kind, const QString& text, int buttons) = 0;
};

// Shows a message and returns the button pressed.
int ShowPrompt(PromptKind kind, const QString& text, int buttons = BtnOk);

// Installs the prompter (not owned); null restores the default one, which
// writes the text to standard error and answers with the first button.
void SetPrompter(Prompter* prompter);
Prompter* CurrentPrompter();

const char* PromptKindName(PromptKind kind);
