// Guards for the seams of the windows' platform; see SeamGuards.h. The
// dialogs and printer are put back by the fake platform itself
// (FakePlatform.h), what ends the program by this guard.
#pragma once

#include "SeamGuards.h"
#include "gui/platform/DataFailures.h"

namespace testsupport {

using ProgramExitGuard = SeamGuard<&CurrentProgramExit, &SetProgramExit>;

}  // namespace testsupport
