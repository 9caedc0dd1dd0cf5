// The one way into the books, for the desktop program and the command-line
// tool alike: the folder's lock, a put-back or a bulk change that a power cut
// stopped half way finished, what stands in the way refused, the engine
// started and the start-up repair. What the caller must then ask or tell the
// user comes back as values: the program asks and tells through its windows,
// the tool prints, each in its own words.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "core/Result.h"
#include "core/safety/FolderLock.h"
#include "core/store/PastCount.h"

class DataStore;

// Who opens the books, and so how far the opening goes.
enum class OpenFor {
    // The desktop program's start: what stands in the way is refused before
    // the engine starts, the tables' index files are all checked and made
    // again where they do not fit, and the engine stays started for the windows.
    Program,
    // A writing command of the command-line tool: what was cut short is
    // finished (the files writes left behind removed, the index files fitted
    // when tables were put back), what stands in the way of the command's
    // work is refused, and the engine is left released for the command.
    Command,
};

struct BooksOpening {
    // Ok when the books are open (Program) or ready for the command
    // (Command); else why not, in the words of the step that failed.
    Result result = Result::ok();
    // The lock could not be taken (result says why); nothing else was done.
    bool notLocked = false;
    // Program: the engine's own exit handler was called when it started; the
    // caller says nothing more.
    bool engineEnded = false;
    // Program: the caller's decision on records past the count ended the start.
    bool stopped = false;
    // A bulk change that never finished was rolled back; cutShort says so to the user.
    bool rolledBack = false;
    QString cutShort;
    // What RestorePoints holds that is no point of ours (RestorePointsLeftAlone).
    QStringList restorePointsLeftAlone;
    // Program: the tables whose header disagrees with their file (TableCountFaults).
    QStringList countFaults;
    // Program: the folder settings' lock lines that could not be read (UnreadLockLinesMessage).
    QString unreadLockLines;
};

// Opens the books of dir for the program or for a command. The lock is taken
// on dir unless the caller holds it already (the program takes it before its
// splash shows); it stays held by lock after the opening, also after a
// failure, until the caller releases it. writes: what the work writes beside
// the tables (of WritesBeside), refused where something else stands there.
// decidePastCount (Program only) is given the tables with records past their
// count once the engine has started and before the start-up repair, which
// would otherwise take them for a write of ours cut short; false from it ends
// the opening (stopped).
BooksOpening OpenBooks(
    DataStore& books, const QString& dir, FolderLock& lock, OpenFor use, unsigned writes,
    const std::function<bool(const std::vector<PastCount>&)>& decidePastCount = {});

// Whether dir holds the table alias (its .dbf); a file's name is matched in any case.
bool HoldsTable(const QString& dir, const char* alias);
// The first of the six tables that dir does not hold (its alias), or empty
// when all of them are there.
QString MissingTable(const QString& dir);
