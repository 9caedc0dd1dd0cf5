// A long export or print the user may stop. While one lives, the job's
// status goes on to the main window's status line as before and, once the
// job has run for a second, also to a small window with a progress bar and
// Cancel; Cancel asks the job to stop (StopAsked, StatusLine.h), and the job
// then leaves no file, or the old one, and sends nothing.
#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <functional>

#include "core/seams/StatusLine.h"

class QProgressDialog;
class QWidget;

class JobProgress : public StatusSink {
  public:
    // title: the window's title ("Export Report").
    JobProgress(QWidget* parent, const QString& title);
    ~JobProgress() override;
    JobProgress(const JobProgress&) = delete;
    JobProgress& operator=(const JobProgress&) = delete;

    void showStatus(const QString& text) override;
    void showProgress(int percent) override;
    bool stopAsked() override;

    // Whether the user stopped the job.
    bool stopped() const { return stopped_; }

    // Tests: the window shows after this many milliseconds (1000), and is
    // handed to the hook when it shows.
    static int showAfterMs;
    static std::function<void(QProgressDialog*)> onShown;

  private:
    // Lets the window answer (Cancel) now and then.
    void answer();

    QWidget* parent_;
    QString title_;
    StatusSink* before_;
    QElapsedTimer running_;
    QElapsedTimer sinceEvents_;
    QPointer<QProgressDialog> window_;
    QString status_;
    bool stopped_ = false;
};
