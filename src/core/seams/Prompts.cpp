/*
 * Sends every prompt to one installed Prompter, falling back to a built-in one that prints the
 * kind and text to standard error and answers at once.
 */
#include "core/seams/Prompts.h"

#include <cstdio>

namespace {

class StderrPrompter : public Prompter {
  public:
    int ask(PromptKind kind, const QString& text, int buttons) override {
        std::fprintf(stderr, "%s: %s\n", PromptKindName(kind), text.toLocal8Bit().constData());
        // Answers with the first button offered in the order OK, Yes, No, Cancel: 12 (Yes|No)
        // answers Yes, 6 (Cancel|Yes) answers Yes; default-button bits from bit 8 up are not
        // tested.
        for (int b : {BtnOk, BtnYes, BtnNo, BtnCancel})
            if (buttons & b) return b;
        return BtnOk;
    }
};

StderrPrompter g_default;
Prompter* g_prompter = &g_default;

}  // namespace

int ShowPrompt(PromptKind kind, const QString& text, int buttons) {
    return g_prompter->ask(kind, text, buttons);
}

void SetPrompter(Prompter* prompter) {
    g_prompter = prompter ? prompter : &g_default;
}

Prompter* CurrentPrompter() {
    return g_prompter;
}

const char* PromptKindName(PromptKind kind) {
    switch (kind) {
        case PromptKind::Information:
            return "Information";
        case PromptKind::Warning:
            return "Warning";
        case PromptKind::Confirmation:
            return "Confirmation";
        case PromptKind::Error:
            return "Error";
    }
    return "";
}
