#include "platform/DataFailures.h"

#include "data/Prompts.h"
#include "data/dbFiles.h"

void EndOnDataFailure(const Result& failure) {
    ShowPrompt(PromptKind::Error, "A data file could not be used:\n" + failure.message(), BtnOk);
    ProgramExit(1);
}

void ShowPackFailure(const Result& failure) {
    ShowPrompt(
        PromptKind::Warning,
        "The records marked deleted could not be removed; they stay hidden:\n" + failure.message(),
        BtnOk);
}
