// How the windows tell the user of a failure the core reported: the core
// only returns it (see data/Result.h).
#pragma once

#include "data/Result.h"

// "A data file could not be used:" and the reason, then the end of the
// program, as for any data file the program cannot use.
void EndOnDataFailure(const Result& failure);

// The records marked deleted could not be removed from some table; they stay
// marked (hidden from the lists) and the program goes on.
void ShowPackFailure(const Result& failure);
