// One writer per data folder. The desktop program holds this lock from start
// to exit, and the command-line tool's writing commands for as long as they
// run, so that two programs never write the same books. The lock is a file
// in the folder held with an advisory lock: the system drops it when the
// process that held it ends, however it ends, so a lock left by a crashed
// program is simply taken over. The lock file is reached through the
// engine's file system, and never through a link.
#pragma once

#include <QString>
#include <memory>

#include "core/Result.h"
#include "xbase/FileSystem.h"

// What a second program on the same folder says before it ends.
extern const char* const kAlreadyRunningText;

class FolderLock {
  public:
    FolderLock() = default;
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Takes the lock on dir. Fails when another program holds it (the message
    // is kAlreadyRunningText) or it cannot be taken (the message says why: a lock
    // file that cannot be opened, a file system without locks). Only a
    // read-only file system that holds no lock file is not locked: nothing can
    // be written there anyway.
    Result acquire(const QString& dir);
    void release();
    bool held() const { return file_ != nullptr; }

  private:
    std::unique_ptr<xbase::File> file_;
};
