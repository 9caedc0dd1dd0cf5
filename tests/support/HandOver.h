// The record number a task window is handed when shown and gives back,
// reached as one variable: assigning hands a number in, reading gives back
// what the window holds.
#pragma once

#include "gui/platform/TaskWindows.h"

namespace testsupport {

class HandedOver {
  public:
    explicit HandedOver(RecordHandOver* window) : window_(window) {}
    HandedOver& operator=(long recNo) {
        window_->handOverIn(recNo);
        return *this;
    }
    operator long() const { return window_->handedOver(); }

  private:
    RecordHandOver* window_;
};

}  // namespace testsupport
