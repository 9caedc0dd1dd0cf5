/*
 * Reports a job's progress for as long as the object lives. The constructor installs it as the
 * status sink, and it forwards every call to the sink that was there before. Once showAfterMs has
 * passed, the next progress report opens a window-modal progress dialog. answer() lets Cancel
 * through by processing events at most every 50 ms. The destructor puts the earlier sink back, so
 * nested instances must end in reverse order.
 */
#include "gui/platform/JobProgress.h"

#include <QCoreApplication>
#include <QProgressDialog>

int JobProgress::showAfterMs = 1000;
std::function<void(QProgressDialog*)> JobProgress::onShown;

JobProgress::JobProgress(QWidget* parent, const QString& title)
    : parent_(parent), title_(title), before_(CurrentStatusSink()) {
    running_.start();
    sinceEvents_.start();
    SetStatusSink(this);
}

JobProgress::~JobProgress() {
    SetStatusSink(before_);
    delete window_;
}

void JobProgress::showStatus(const QString& text) {
    if (before_) before_->showStatus(text);
    if (!text.isEmpty()) status_ = text;
    if (window_) window_->setLabelText(status_);
}

void JobProgress::showProgress(int percent) {
    if (before_) before_->showProgress(percent);
    // The dialog is only created here, so a job that reports status but no progress shows no
    // window.
    if (!window_ && running_.elapsed() >= showAfterMs) {
        window_ = new QProgressDialog(status_, "Cancel", 0, 100, parent_);
        window_->setObjectName("JobProgress");
        window_->setWindowTitle(title_);
        window_->setWindowModality(Qt::WindowModal);
        // With auto reset and auto close off, reaching 100 leaves the dialog up until the
        // destructor deletes it.
        window_->setAutoReset(false);
        window_->setAutoClose(false);
        window_->setMinimumDuration(0);
        window_->show();
        if (onShown) onShown(window_);
    }
    if (window_) window_->setValue(percent);
    answer();
}

bool JobProgress::stopAsked() {
    answer();
    return stopped_;
}

void JobProgress::answer() {
    if (!window_ || stopped_) return;
    // Often enough for Cancel to answer at once, seldom enough to cost
    // nothing.
    if (sinceEvents_.elapsed() >= 50) {
        sinceEvents_.restart();
        QCoreApplication::processEvents();
    }
    // window_ is a QPointer and is tested again, because the events just processed may have
    // destroyed the dialog.
    if (window_ && window_->wasCanceled()) stopped_ = true;
}
