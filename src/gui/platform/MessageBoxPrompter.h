// The prompts of the program as message boxes.
#pragma once

#include "core/seams/Prompts.h"

class MessageBoxPrompter : public Prompter {
  public:
    int ask(PromptKind kind, const QString& text, int buttons) override;
};
