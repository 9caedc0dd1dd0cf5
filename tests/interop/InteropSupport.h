// Helpers shared by the interoperation tests.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "xbase/CodeBase.h"

namespace interop {

// An engine context working in one folder. Group files are not opened with a
// table: files from other tools come without one, so tags are opened one by one.
class Engine {
  public:
    explicit Engine(const std::string& dir) : c4_(code4initP()) {
        // An engine that wants to end the program fails the test instead.
        code4exitHandler(c4_, [](int code, const std::string& text) {
            ADD_FAILURE() << "engine asked to end the program: " << code << " " << text;
        });
        code4autoOpen(c4_, 0);
        code4directory(c4_, dir);
    }
    ~Engine() { code4initUndoP(c4_); }
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    CODE4* c4() const { return c4_; }

    // The pending error as "code: text" (cleared), for failure messages.
    std::string takeError() {
        const int code = code4errorCode(c4_, 0);
        return "engine error " + std::to_string(code) + ": " + code4errorText(c4_);
    }

  private:
    CODE4* c4_;
};

}  // namespace interop
