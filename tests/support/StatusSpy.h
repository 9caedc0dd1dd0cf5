// Records what the program shows on the status line ("status:" + text,
// "progress:" + percent) and passes it on to the window.
#pragma once

#include <QString>
#include <QStringList>

#include "core/seams/StatusLine.h"

namespace testsupport {

class StatusSpy : public StatusSink {
  public:
    explicit StatusSpy(StatusSink* next) : next_(next) { SetStatusSink(this); }
    ~StatusSpy() override { SetStatusSink(next_); }
    StatusSpy(const StatusSpy&) = delete;
    StatusSpy& operator=(const StatusSpy&) = delete;
    void showStatus(const QString& text) override {
        calls << "status:" + text;
        next_->showStatus(text);
    }
    void showProgress(int percent) override {
        calls << "progress:" + QString::number(percent);
        next_->showProgress(percent);
    }
    QStringList calls;

  private:
    StatusSink* next_;
};

}  // namespace testsupport
