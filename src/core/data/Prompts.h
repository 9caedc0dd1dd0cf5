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
