// What a routine of the core reports: success, or a failure with the message
// that the user (through a window) or the command-line tool (on standard
// error, with a non-zero exit) is given. The core itself shows nothing and
// never ends the program.
#pragma once

#include <QString>
#include <utility>

class [[nodiscard]] Result {
  public:
    static Result ok() { return Result(); }
    static Result failure(QString message) { return Result(std::move(message)); }

    bool isOk() const { return !failed_; }
    explicit operator bool() const { return isOk(); }
    const QString& message() const { return message_; }

  private:
    Result() = default;
    explicit Result(QString message) : failed_(true), message_(std::move(message)) {}
    bool failed_ = false;
    QString message_;
};
