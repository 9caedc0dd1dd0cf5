// The status line of the main window, as the long operations see it.
#pragma once

#include <QString>

class StatusSink {
  public:
    virtual ~StatusSink() = default;
    virtual void showStatus(const QString& text) = 0;
    virtual void showProgress(int percent) = 0;
};

// Puts the text into the status line and clears the progress bar; an empty
// text clears the line.
void ShowStatus(const QString& text);
// Draws the progress bar at percent (0 clears it).
void ShowProgress(int percent);

// Installs the sink (not owned); null: nothing is shown.
void SetStatusSink(StatusSink* sink);
StatusSink* CurrentStatusSink();
