// The program's built-in resources (icons, help) live in a static library:
// they must be registered before the first window is made.
#pragma once

void InitResources();

// The application's name and icon, set once before the first window. It
// sets no display name: the platform would add one to every window's
// caption, and the captions are the windows' own.
void ConfigureApplication();
