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
    // A table or tag that could not be opened: the file as the user is told
    // of it ("ACC.DBF", "AccTag.Ntx") and the engine's description.
    static Result openFailure(QString fileText, QString message) {
        Result r(std::move(message));
        r.unopenedFile_ = std::move(fileText);
        return r;
    }

    bool isOk() const { return !failed_; }
    explicit operator bool() const { return isOk(); }
    const QString& message() const { return message_; }
    // The file that could not be opened; empty for any other failure.
    const QString& unopenedFile() const { return unopenedFile_; }

  private:
    Result() = default;
    explicit Result(QString message) : failed_(true), message_(std::move(message)) {}
    bool failed_ = false;
    QString message_;
    QString unopenedFile_;
};
