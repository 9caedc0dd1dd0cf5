// Guards for the seams of the windows' platform: the dialogs and printer
// (Platform) and what ends the program (ProgramExit). See SeamGuards.h.
#pragma once

#include "SeamGuards.h"
#include "gui/platform/DataFailures.h"
#include "gui/platform/Platform.h"

namespace testsupport {

using PlatformGuard = SeamGuard<&InstalledPlatform, &SetPlatform>;
using ProgramExitGuard = SeamGuard<&CurrentProgramExit, &SetProgramExit>;

}  // namespace testsupport
