// "Now" and "today" for the whole program, as day numbers (day 0 = 30
// December 1899, the fraction the time of day). Tests fix the clock.
#pragma once

double Now();
double Today();  // Now() without its time of day
int CurrentYear();

// Fixes the clock at a day number (with its time); a value below 0 lets it run again.
void SetFixedNow(double now);
// The day number the clock is fixed at; below 0 while it runs.
double FixedNow();
