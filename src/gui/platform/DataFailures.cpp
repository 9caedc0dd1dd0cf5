/*
 * Helpers that turn failures reported by the core into prompts and end the program through one
 * replaceable exit hook. EndOnDataFailure names an unopened table or shows the error, then calls
 * ProgramExit. The Open helpers open a table and hand any failure to EndOnDataFailure. The
 * engine's exit handler goes through the same hook. ReformatAmountEdit reports text that does not
 * parse as a number.
 */
#include "gui/platform/DataFailures.h"

#include <cstdlib>

#include "core/conversions/DbUtil.h"
#include "core/seams/Prompts.h"
#include "core/store/DataStore.h"
#include "core/store/TableAccess.h"

namespace {

// The default hook ends the process. SetProgramExit swaps it, so a replaced hook can return and
// let callers carry on.
void (*g_exit)(int) = [](int code) { std::exit(code); };

// An empty detail shows nothing, so an unopened table without a reason gets only the one "Unable
// to open file" prompt.
void tellUnusable(const QString& detail) {
    if (!detail.isEmpty())
        ShowPrompt(PromptKind::Error, "A data file could not be used:\n" + detail, BtnOk);
}

// openOrEnd returns false only when the exit hook returns, which the default hook never does.
bool openOrEnd(DataStore& books, TableId id) {
    Result opened = books.open(id);
    if (opened) return true;
    EndOnDataFailure(opened);
    return false;
}

}  // namespace

void EndOnDataFailure(const Result& failure) {
    // For an unopened table the user sees two prompts: the file name and the end notice, then the
    // detail if there is any. Other failures get one error prompt.
    if (!failure.unopenedFile().isEmpty()) {
        ShowPrompt(
            PromptKind::Information,
            "Unable to open file " + failure.unopenedFile() + "\nProgram will now terminate.",
            BtnOk);
        tellUnusable(failure.message());
    } else {
        ShowPrompt(PromptKind::Error, "A data file could not be used:\n" + failure.message(),
                   BtnOk);
    }
    ProgramExit(1);
}

void ShowPackFailure(const Result& failure) {
    ShowPrompt(
        PromptKind::Warning,
        "The records marked deleted could not be removed; they stay hidden:\n" + failure.message(),
        BtnOk);
}

bool OpenACC(DataStore& books) {
    return openOrEnd(books, TableId::ExpenseAccounts);
}
bool OpenACCI(DataStore& books) {
    return openOrEnd(books, TableId::IncomeAccounts);
}
bool OpenFOLDER(DataStore& books) {
    return openOrEnd(books, TableId::Folders);
}
bool OpenGSTEXP1(DataStore& books) {
    return openOrEnd(books, TableId::Expenses);
}
bool OpenGSTINC1(DataStore& books) {
    return openOrEnd(books, TableId::Income);
}
bool OpenZORN1(DataStore& books) {
    return openOrEnd(books, TableId::ProgramSettings);
}

void SetProgramExit(void (*exitFn)(int)) {
    g_exit = exitFn;
}
void (*CurrentProgramExit())(int) {
    return g_exit;
}
void ProgramExit(int code) {
    g_exit(code);
}

void InstallDataFailureHandling(DataStore& books) {
    // When the engine supplies no text, EngineFailure(books) provides the reason shown.
    books.setEngineExitHandler([&books](int, const std::string& text) {
        tellUnusable(text.empty() ? EngineFailure(books) : QString::fromStdString(text));
        ProgramExit(1);
    });
}

// On a parse failure the text that ReformatAmountText refused is quoted in the error, and false
// tells the caller to keep the box.
bool ReformatAmountEdit(const QString& text, const char* fmt, QString* result) {
    QString refused;
    if (ReformatAmountText(text, fmt, result, &refused)) return true;
    ShowPrompt(PromptKind::Error, QString("'%1' is not a valid floating point value.").arg(refused),
               BtnOk);
    return false;
}
