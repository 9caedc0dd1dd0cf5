// The status line of the main window, as the long operations see it, and
// the user's wish to stop a long export or print.
#pragma once

#include <QString>

class StatusSink {
  public:
    virtual ~StatusSink() = default;
    virtual void showStatus(const QString& text) = 0;
    virtual void showProgress(int percent) = 0;
    // Whether the user has asked the job under way to stop (Cancel of its
    // progress window). By default never.
    virtual bool stopAsked() { return false; }
};

// Puts the text into the status line and clears the progress bar; an empty
// text clears the line.
void ShowStatus(const QString& text);
// Draws the progress bar at percent (0 clears it).
void ShowProgress(int percent);
// Whether the job under way is to stop. Only the jobs that leave nothing
// half done when they stop ask it: exports and printing, which then leave no
// file (or the old one) and send nothing.
bool StopAsked();

// Installs the sink (not owned); null: nothing is shown.
void SetStatusSink(StatusSink* sink);
StatusSink* CurrentStatusSink();
