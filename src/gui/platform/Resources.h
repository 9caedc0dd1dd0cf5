// The program's built-in resources (icons, help) live in a static library:
// they must be registered before the first window is made.
#pragma once

void InitResources();
