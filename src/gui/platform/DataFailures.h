// How the windows tell the user of a failure the core reported, and how the
// program ends on one: the core only returns failures (see core/Result.h).
#pragma once

#include <QString>

#include "core/Result.h"

class DataStore;

// "A data file could not be used:" and the reason, then the end of the
// program, as for any data file the program cannot use. A table that could
// not be opened is named first: "Unable to open file " + its file and
// "Program will now terminate.".
void EndOnDataFailure(const Result& failure);

// The records marked deleted could not be removed from some table; they stay
// marked (hidden from the lists) and the program goes on.
void ShowPackFailure(const Result& failure);

// The windows' open routines. Each opens its table of the books with
// its field and tag handles, its first tag selected, at the top. A table or
// tag that cannot be opened ends the program (EndOnDataFailure); false comes
// back if the program goes on.
bool OpenACC(DataStore& books);
bool OpenACCI(DataStore& books);
bool OpenFOLDER(DataStore& books);
bool OpenGSTEXP1(DataStore& books);
bool OpenGSTINC1(DataStore& books);
bool OpenZORN1(DataStore& books);

// What ends the program after the user was told; tests replace it. The
// default ends the process with the code.
void SetProgramExit(void (*exitFn)(int code));
void (*CurrentProgramExit())(int code);
void ProgramExit(int code);

// Makes the engine's unhandled errors (error4exitTest, code4exit) on these
// books tell the user, then end the program through ProgramExit.
void InstallDataFailureHandling(DataStore& books);

// Reads an amount typed in a box and lays it out in fmt (ReformatAmountText);
// text that is no number is refused with "'<text>' is not a valid floating
// point value.".
bool ReformatAmountEdit(const QString& text, const char* fmt, QString* result);
